# Runs the launcher as a user would: copied into <tree>/port/build/work/, started from <tree>
# (another current folder than its own), with the given arguments ("|" between them).
# Checks the exit code, the whole standard output when given, and a BMP picture when named.
set(work ${TREE}/port/build/work)
file(REMOVE_RECURSE ${TREE})
file(MAKE_DIRECTORY ${work})
file(COPY ${LAUNCHER} DESTINATION ${work})
get_filename_component(exe_name ${LAUNCHER} NAME)
string(REPLACE "|" ";" args "${ARGS}")

# A scenario script (named by VORRIN_E2E_SCENARIO) prepares the tree before the run and checks
# it afterwards.
set(SCENARIO "$ENV{VORRIN_E2E_SCENARIO}")
if(SCENARIO)
  include(${SCENARIO})
  scenario_setup()
endif()

set(command ${work}/${exe_name} ${args})
if(EMULATOR)
  set(command ${EMULATOR} ${command})
endif()
execute_process(COMMAND ${command} WORKING_DIRECTORY ${TREE}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 90)

if(NOT "${code}" STREQUAL "${EXPECT_CODE}")
  message(FATAL_ERROR "exit code ${code}, expected ${EXPECT_CODE}\nstdout: ${out}\nstderr: ${err}")
endif()
if(DEFINED EXPECT_OUTPUT AND NOT EXPECT_OUTPUT STREQUAL "")
  string(REPLACE "\\n" "\n" expected "${EXPECT_OUTPUT}")
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "standard output was [${out}], expected [${expected}]\nstderr: ${err}")
  endif()
endif()
if(EXPECT_BMP)
  set(bmp ${TREE}/${EXPECT_BMP})
  if(NOT EXISTS ${bmp})
    message(FATAL_ERROR "no picture at ${bmp}")
  endif()
  file(READ ${bmp} header LIMIT 26 HEX)
  # "BM", then the width and height at offsets 18 and 22 (little-endian): 1600 x 900.
  string(SUBSTRING "${header}" 0 4 magic)
  string(SUBSTRING "${header}" 36 8 width)
  string(SUBSTRING "${header}" 44 8 height)
  if(NOT magic STREQUAL "424d" OR NOT width STREQUAL "40060000")
    message(FATAL_ERROR "${bmp} is not a 1600-pixel-wide BMP picture: ${header}")
  endif()
  if(NOT height STREQUAL "84030000" AND NOT height STREQUAL "7cfcffff")
    message(FATAL_ERROR "${bmp} is not 900 pixels high: ${header}")
  endif()
endif()
if(SCENARIO)
  scenario_check()
endif()
