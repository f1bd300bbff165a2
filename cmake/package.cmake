# Lays out an installation from a build folder and packs it into a zip whose top is the
# installation's top (the starters), ready to unpack into the folder a player chooses.
#   cmake -DBUILD=<build folder> -DSTAGING=<empty folder to fill> -DZIP=<zip file>
#         -DSOURCE=<repository> -DPYTHON=<python3>
#         "-DPYTHON_HOST=..." "-DPACKAGE_HOST=..." "-DRELEASE_PAGE=..."   (the build's own)
#         [-DDEVELOPMENT=ON]   packs a build without them, for the tests of the package
#         -P package.cmake
# The zip is the same, byte for byte, for the same build: its dates come from SOURCE_DATE_EPOCH,
# else from the time of the source's last commit, else (no .git) from a fixed date.
foreach(name BUILD STAGING ZIP SOURCE PYTHON)
  if(NOT ${name})
    message(FATAL_ERROR "package.cmake needs -D${name}=...")
  endif()
endforeach()

# Whatever happens below, no zip of an earlier run stays at the package path to be taken for
# this build's.
file(REMOVE ${ZIP})

# A launcher without download addresses cannot install anything, and without the release page
# neither it nor the starters can send the player anywhere: such a build is for development.
include(${CMAKE_CURRENT_LIST_DIR}/release_page.cmake)
vorrin_release_page_problem("${RELEASE_PAGE}" page_problem)
if(page_problem)
  message(FATAL_ERROR "Not packing ${BUILD}: ${page_problem}.")
endif()
set(missing "")
if("${PYTHON_HOST}" STREQUAL "" OR "${PACKAGE_HOST}" STREQUAL "")
  list(APPEND missing "no download addresses (configure with -DVORRIN_PYTHON_HOST=<host> -DVORRIN_PACKAGE_HOST=<host> and the five -DVORRIN_*_SHA256 digests)")
endif()
if("${RELEASE_PAGE}" STREQUAL "")
  list(APPEND missing "no release page (configure with -DVORRIN_RELEASE_PAGE=<address>)")
endif()
if(missing AND NOT DEVELOPMENT)
  list(JOIN missing " and " missing_text)
  message(FATAL_ERROR "Not packing ${BUILD}: this build has ${missing_text}. "
    "Its launcher could not install the game. A development build works without them; a "
    "package needs them.")
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
elseif(EXISTS ${SOURCE}/.git)
  execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR "${epoch}" STREQUAL "")
    message(FATAL_ERROR "Not packing ${BUILD}: git cannot read the last commit of ${SOURCE}; "
      "set SOURCE_DATE_EPOCH to the release's time (seconds since 1970).")
  endif()
else()
  # A tree without git (a source archive): a fixed date, 2025-01-01 00:00:00 UTC.
  set(epoch 1735689600)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be seconds since 1970: '${epoch}'")
endif()
# binutils' strip dates a Windows program by this too (and the packer fixes the stamp anyway).
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")

file(REMOVE_RECURSE ${STAGING})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${STAGING} --strip
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} failed (${status})")
endif()

get_filename_component(zip_dir ${ZIP} DIRECTORY)
file(MAKE_DIRECTORY ${zip_dir})
execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/pack_zip.py ${STAGING} ${ZIP} ${epoch}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE ${ZIP})
  message(FATAL_ERROR "could not write ${ZIP} (${status})")
endif()
message(STATUS "package: ${ZIP}")
