# The package of this build, made as the vorrin_package target makes it, unpacks into exactly
# the installation a player needs: the starters at the top, the launcher and its font with the
# font's licence in build/work, and the licence of every library the programs carry in
# build/work/licences.
#   -DSOURCE=<repository> -DBUILD=<build folder> -DOUT=<scratch folder> -DEXE=<.exe or empty>
#   -DFONT=<the font file> -DFONT_LICENSE=<its licence> -DPYTHON=<python3>
# The test build has no download addresses: it is packed as a development build.
set(zip ${OUT}/package.zip)
set(unpacked ${OUT}/unpacked)
execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD=${BUILD} -DSTAGING=${OUT}/staging -DZIP=${zip}
  -DSOURCE=${SOURCE} -DPYTHON=${PYTHON} -DDEVELOPMENT=ON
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
# Each licence with a phrase that only the right text holds: the thread library (winpthreads) and
# the C++ runtime's exception that the Windows program links statically, the libraries' names.
set(licences "SDL3|Sam Lantinga" "SDL3-parts|src/hidapi" "stb|Upstream-Name: stb")
if(EXE)
  list(APPEND licences "mingw-w64-runtime-and-winpthreads|mingw-w64-libraries/winpthreads"
    "gcc-runtime-libstdc++-libgcc|GCC RUNTIME LIBRARY EXCEPTION")
else()
  list(APPEND licences "gcc-runtime-libstdc++-libgcc|GCC RUNTIME LIBRARY EXCEPTION"
    "libcurl|Upstream-Name: curl" "openssl|Upstream-Name: OpenSSL"
    "openssl-apache-2.0|Apache License")
endif()
set(expected VorrinPlay${EXE} VorrinStart${EXE} build/work/VorrinLauncher.exe
  build/work/fonts/launcher-font-licence.txt build/work/fonts/launcher.ttf)
foreach(pair ${licences})
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(APPEND expected build/work/licences/${name}.txt)
endforeach()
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
foreach(pair ${licences})
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 phrase)
  file(READ ${unpacked}/build/work/licences/${name}.txt text)
  string(FIND "${text}" "${phrase}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "build/work/licences/${name}.txt does not hold \"${phrase}\"")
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
