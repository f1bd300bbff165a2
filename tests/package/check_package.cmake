# The package of this build, made as the vorrin_package target makes it, unpacks into exactly
# the installation a player needs: the starters at the top, the launcher and its font with the
# font's licence in build/work.
#   -DSOURCE=<repository> -DBUILD=<build folder> -DOUT=<scratch folder> -DEXE=<.exe or empty>
#   -DFONT=<the font file> -DFONT_LICENSE=<its licence>
set(zip ${OUT}/package.zip)
set(unpacked ${OUT}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${BUILD} -DSTAGING=${OUT}/staging -DZIP=${zip}
  -P ${SOURCE}/cmake/package.cmake RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "packaging failed (${status})")
endif()
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${unpacked}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the zip does not unpack (${status})")
endif()

file(GLOB_RECURSE found RELATIVE ${unpacked} LIST_DIRECTORIES false ${unpacked}/*)
list(SORT found)
set(expected VorrinPlay${EXE} VorrinStart${EXE} build/work/VorrinLauncher.exe
  build/work/fonts/launcher-font-licence.txt build/work/fonts/launcher.ttf)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "the zip holds [${found}], expected [${expected}]")
endif()
foreach(pair "build/work/fonts/launcher.ttf|${FONT}"
    "build/work/fonts/launcher-font-licence.txt|${FONT_LICENSE}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 original)
  file(SHA256 ${unpacked}/${name} got)
  file(SHA256 ${original} want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${name} is not a copy of ${original}")
  endif()
endforeach()
# On Linux the programs keep the right to run (the zip holds their modes).
if(NOT EXE)
  foreach(name VorrinPlay VorrinStart build/work/VorrinLauncher.exe)
    execute_process(COMMAND test -x ${unpacked}/${name} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${name} lost its execute permission in the zip")
    endif()
  endforeach()
endif()
message(STATUS "the package unpacks into [${found}]")
