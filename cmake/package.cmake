# Lays out an installation from a build folder and packs it into a zip whose top is the
# installation's top (the starters), ready to unpack into the folder a player chooses.
#   cmake -DBUILD=<build folder> -DSTAGING=<empty folder to fill> -DZIP=<zip file> -P package.cmake
foreach(name BUILD STAGING ZIP)
  if(NOT ${name})
    message(FATAL_ERROR "package.cmake needs -D${name}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${STAGING})
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${STAGING} --strip
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed (${status})")
endif()

# Files only (unpacking makes the folders), in a fixed order, all dated by the release rather
# than by when they were built.
file(GLOB_RECURSE entries RELATIVE ${STAGING} LIST_DIRECTORIES false ${STAGING}/*)
list(SORT entries)
get_filename_component(zip_dir ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${zip_dir})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip "--mtime=2026-01-01 00:00:00 UTC"
  -- ${entries}
  WORKING_DIRECTORY ${STAGING} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${ZIP} (${status})")
endif()
message(STATUS "package: ${ZIP}")
