# The bootstrap's download list is build configuration. File names and paths default to the
# runtime the launcher is made for; the two hosts and the five SHA-256 digests have no default
# here. A build without hosts is a working launcher whose bootstrap says it has no download
# address. The list is compiled into each launcher program from a generated header, so a test
# program can carry another list.

set(VORRIN_PYTHON_HOST "" CACHE STRING "Host (and port) of the Python download site, reached over TLS")
set(VORRIN_PACKAGE_HOST "" CACHE STRING "Host (and port) of the package index, reached over TLS")

set(VORRIN_PYTHON_FILE "python-3.13.16-embed-amd64.zip" CACHE STRING "Embeddable Python: file name")
set(VORRIN_PYTHON_PATH "/ftp/python/3.13.16/python-3.13.16-embed-amd64.zip" CACHE STRING
  "Embeddable Python: path on the Python download host")
set(VORRIN_PYTHON_SHA256 "" CACHE STRING "Embeddable Python: SHA-256")

set(vorrin_wheels ZSTANDARD PILLOW PYCRYPTODOME LZ4)
set(VORRIN_ZSTANDARD_FILE "zstandard-0.25.0-cp313-cp313-win_amd64.whl" CACHE STRING "Wheel 1: file name")
set(VORRIN_ZSTANDARD_PATH "/packages/d9/82/b9c06c870f3bd8767c201f1edbdf9e8dc34be5b0fbc5682c4f80fe948475/zstandard-0.25.0-cp313-cp313-win_amd64.whl" CACHE STRING "Wheel 1: path on the package index")
set(VORRIN_ZSTANDARD_SHA256 "" CACHE STRING "Wheel 1: SHA-256")
set(VORRIN_PILLOW_FILE "pillow-13.0.0-cp313-cp313-win_amd64.whl" CACHE STRING "Wheel 2: file name")
set(VORRIN_PILLOW_PATH "/packages/d7/ed/1b16fb66a37e1b9e41370b93b2c614c7da761a5b2a41dc333f7af4639962/pillow-13.0.0-cp313-cp313-win_amd64.whl" CACHE STRING "Wheel 2: path on the package index")
set(VORRIN_PILLOW_SHA256 "" CACHE STRING "Wheel 2: SHA-256")
set(VORRIN_PYCRYPTODOME_FILE "pycryptodome-4.1.0-cp39-abi3-win_amd64.whl" CACHE STRING "Wheel 3: file name")
set(VORRIN_PYCRYPTODOME_PATH "/packages/80/18/3f8c882d5f729310c99aa784a51b329d4791efd3c43374ed4ef6f57806a4/pycryptodome-4.1.0-cp39-abi3-win_amd64.whl" CACHE STRING "Wheel 3: path on the package index")
set(VORRIN_PYCRYPTODOME_SHA256 "" CACHE STRING "Wheel 3: SHA-256")
set(VORRIN_LZ4_FILE "lz4-4.4.5-cp313-cp313-win_amd64.whl" CACHE STRING "Wheel 4: file name")
set(VORRIN_LZ4_PATH "/packages/18/e0/f06028aea741bbecb2a7e9648f4643235279a770c7ffaf70bd4860c73661/lz4-4.4.5-cp313-cp313-win_amd64.whl" CACHE STRING "Wheel 4: path on the package index")
set(VORRIN_LZ4_SHA256 "" CACHE STRING "Wheel 4: SHA-256")

set(vorrin_download_template ${CMAKE_CURRENT_LIST_DIR}/download_list.h.in)
set(vorrin_download_source ${PROJECT_SOURCE_DIR}/src/install/built_in_downloads.cpp)

# Writes the header from the VORRIN_* variables visible in the caller's scope (the cache, or
# normal variables that shadow it). Every value lands in a C string, so each is checked first.
function(vorrin_write_download_header header)
  foreach(host VORRIN_PYTHON_HOST VORRIN_PACKAGE_HOST)
    if(NOT "${${host}}" MATCHES "^([A-Za-z0-9.-]+(:[0-9]+)?)?$")
      message(FATAL_ERROR "${host} must be a host name, optionally with :port: '${${host}}'")
    endif()
  endforeach()
  if(("${VORRIN_PYTHON_HOST}" STREQUAL "") AND NOT ("${VORRIN_PACKAGE_HOST}" STREQUAL ""))
    message(FATAL_ERROR "VORRIN_PACKAGE_HOST is set but VORRIN_PYTHON_HOST is not: set both or neither")
  endif()
  if(NOT ("${VORRIN_PYTHON_HOST}" STREQUAL "") AND ("${VORRIN_PACKAGE_HOST}" STREQUAL ""))
    message(FATAL_ERROR "VORRIN_PYTHON_HOST is set but VORRIN_PACKAGE_HOST is not: set both or neither")
  endif()
  foreach(item PYTHON ${vorrin_wheels})
    if(NOT "${VORRIN_${item}_FILE}" MATCHES "^[A-Za-z0-9_+-][A-Za-z0-9._+-]*$")
      message(FATAL_ERROR "VORRIN_${item}_FILE must be a plain file name: '${VORRIN_${item}_FILE}'")
    endif()
    if(NOT "${VORRIN_${item}_PATH}" MATCHES "^/[A-Za-z0-9._~/%+-]*$")
      message(FATAL_ERROR "VORRIN_${item}_PATH must be a URL path: '${VORRIN_${item}_PATH}'")
    endif()
    string(TOLOWER "${VORRIN_${item}_SHA256}" digest)
    if(NOT digest MATCHES "^([0-9a-f]+)?$")
      message(FATAL_ERROR "VORRIN_${item}_SHA256 must be hexadecimal: '${digest}'")
    endif()
    string(LENGTH "${digest}" digest_length)
    if(NOT ("${VORRIN_PYTHON_HOST}" STREQUAL "") AND NOT digest_length EQUAL 64)
      message(FATAL_ERROR "VORRIN_${item}_SHA256 needs the file's 64-digit SHA-256 when hosts are set")
    endif()
    set(VORRIN_${item}_SHA256 "${digest}")
  endforeach()
  configure_file(${vorrin_download_template} ${header} @ONLY)
endfunction()

# Adds the download list to a launcher program, from a header written into header_dir.
function(vorrin_add_download_list target header_dir)
  vorrin_write_download_header(${header_dir}/download_list_config.h)
  target_sources(${target} PRIVATE ${vorrin_download_source})
  target_include_directories(${target} PRIVATE ${header_dir})
endfunction()

# A launcher program built from the same sources with other hosts (and, when the build has none,
# placeholder digests), in bin/<target>/VorrinLauncher.exe. For end-to-end tests.
function(vorrin_launcher_variant target python_host package_host)
  set(VORRIN_PYTHON_HOST "${python_host}")
  set(VORRIN_PACKAGE_HOST "${package_host}")
  foreach(item PYTHON ${vorrin_wheels})
    string(LENGTH "${VORRIN_${item}_SHA256}" digest_length)
    if(NOT digest_length EQUAL 64)
      string(REPEAT "0" 64 VORRIN_${item}_SHA256)
    endif()
  endforeach()
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/shell/main.cpp)
  target_link_libraries(${target} PRIVATE vorrin_core)
  vorrin_add_download_list(${target} ${CMAKE_BINARY_DIR}/generated/${target})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME VorrinLauncher SUFFIX .exe
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin/${target})
  if(WIN32)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
endfunction()
