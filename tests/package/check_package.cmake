# The package of this build, made as the vorrin_package target makes it, unpacks into exactly
# the installation a player needs: the starters at the top, the launcher and its font with the
# font's licence in build/work, and the licence of every library the programs carry in
# build/work/licences (checked against the programs' link maps); on Linux, DEPENDS.txt names
# every library the programs need of the system. No shipped program holds a path of the
# builder.
#   -DSOURCE=<repository> -DBUILD=<build folder> -DOUT=<scratch folder> -DEXE=<.exe or empty>
#   -DFONT=<the font file> -DFONT_LICENSE=<its licence> -DPYTHON=<python3>
#   -DMAPS=<the link maps' folder> -DDEPS=<the dependency cache> -DBUILDER_HOME=<$HOME>
#   -DREADELF=<readelf, Linux> -DSANITIZED=<1 for a sanitizer build>
cmake_minimum_required(VERSION 3.25)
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
# The texts SDL3-parts names under /usr/share/common-licenses ship whole beside it.
set(licences "VorrinLauncher|Copyright (C) 2027 the VorrinLauncher developers"
  "SDL3|Sam Lantinga" "SDL3-parts|src/hidapi" "stb|Upstream-Name: stb"
  "Apache-2.0|Apache License" "CC0-1.0|CC0 1.0 Universal"
  "GPL-3|GNU GENERAL PUBLIC LICENSE" "LGPL-2.1|GNU LESSER GENERAL PUBLIC LICENSE")
if(EXE)
  list(APPEND licences "mingw-w64-runtime-and-winpthreads|mingw-w64-libraries/winpthreads"
    "gcc-runtime-libstdc++-libgcc|GCC RUNTIME LIBRARY EXCEPTION"
    "fast_float|Copyright (c) 2021 The fast_float authors")
else()
  list(APPEND licences "gcc-runtime-libstdc++-libgcc|GCC RUNTIME LIBRARY EXCEPTION"
    "libcurl|Upstream-Name: curl" "openssl|Upstream-Name: OpenSSL"
    "openssl-apache-2.0|Apache License" "glibc|GNU C Library")
endif()
set(expected VorrinPlay${EXE} VorrinStart${EXE} build/work/VorrinLauncher.exe
  build/work/fonts/launcher-font-licence.txt build/work/fonts/launcher.ttf)
if(NOT EXE)
  list(APPEND expected DEPENDS.txt)
endif()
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

set(programs VorrinPlay${EXE} VorrinStart${EXE} build/work/VorrinLauncher.exe)
set(map_names VorrinPlay VorrinStart VorrinLauncher)

# Every library whose code a program holds (its link map: the archive members and objects the
# linker took) has its licence in the package. A library this table does not know fails, so a
# new one cannot come in without its text.
#   path of the archive or object (regular expression) ~ licences ("," between) ~ only members
set(components
  "^libvorrin_[a-z_]+\\.a$~VorrinLauncher~"
  "/libSDL3\\.a$~SDL3,SDL3-parts~"
  "/libstdc\\+\\+\\.a$~fast_float~^floating_from_chars"
  "/libstdc\\+\\+\\.a$~gcc-runtime-libstdc++-libgcc~"
  "/gcc/x86_64[^/]*/[0-9][^/]*/(libgcc|libgcc_eh|libssp|libssp_nonshared|libsupc\\+\\+)\\.a$~gcc-runtime-libstdc++-libgcc~"
  "/gcc/x86_64[^/]*/[0-9][^/]*/[^/]+\\.o$~gcc-runtime-libstdc++-libgcc~"
  "^/usr/x86_64-w64-mingw32/lib/[^/]+\\.[ao]$~mingw-w64-runtime-and-winpthreads~"
  "/delay-import/lib[a-z0-9_]+\\.a$~mingw-w64-runtime-and-winpthreads~"
  "^/usr/lib/x86_64-linux-gnu/(crt1|Scrt1|crti|crtn)\\.o$~glibc~"
  "^/usr/lib/x86_64-linux-gnu/libc_nonshared\\.a$~glibc~")
set(unlicensed "")
foreach(map_name ${map_names})
  file(STRINGS ${MAPS}/${map_name}.map lines REGEX "^(LOAD [^ ]+\\.o(bj)?|[^ ]+\\.a\\([^)]+\\))")
  set(parts "")
  foreach(line ${lines})
    if(line MATCHES "^LOAD (.+)$")
      set(path "${CMAKE_MATCH_1}")
      # The program's own objects, named from the build folder.
      if(NOT IS_ABSOLUTE "${path}")
        continue()
      endif()
      list(APPEND parts "${path}|")
    elseif(line MATCHES "^([^ ]+\\.a)\\(([^)]+)\\)")
      list(APPEND parts "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES parts)
  foreach(part ${parts})
    string(REPLACE "|" ";" part "${part}")
    list(GET part 0 path)
    cmake_path(NORMAL_PATH path)
    list(LENGTH part n)
    set(member "")
    if(n GREATER 1)
      list(GET part 1 member)
    endif()
    get_filename_component(archive_name "${path}" NAME)
    set(known FALSE)
    foreach(row ${components})
      string(REPLACE "~" ";" row "${row}")
      list(GET row 0 pattern)
      list(GET row 1 needs)
      list(GET row 2 member_pattern)
      if(NOT (path MATCHES "${pattern}" OR archive_name MATCHES "${pattern}"))
        continue()
      endif()
      if(member_pattern AND NOT member MATCHES "${member_pattern}")
        continue()
      endif()
      set(known TRUE)
      string(REPLACE "," ";" needs "${needs}")
      foreach(need ${needs})
        if(NOT EXISTS ${unpacked}/build/work/licences/${need}.txt)
          list(APPEND unlicensed "${map_name} holds ${path}(${member}) without licences/${need}.txt")
        endif()
      endforeach()
    endforeach()
    if(NOT known)
      list(APPEND unlicensed "${map_name} holds ${path}(${member}), which no licence covers")
    endif()
  endforeach()
endforeach()
if(unlicensed)
  list(REMOVE_DUPLICATES unlicensed)
  list(JOIN unlicensed "\n  " text)
  message(FATAL_ERROR "code without its licence in the package:\n  ${text}")
endif()

# No path of the builder in a shipped program: the build and source folders, the dependency
# cache (also as its real path) and the home folder would tell who built it and make every
# builder's zip differ. A sanitizer build is never shipped, and its checks name each source by
# the path the compiler was given, which no prefix map reaches: the release builds are checked
# (scripts/test runs this test on linux-release too).
if(SANITIZED)
  message(STATUS "a sanitizer build: its programs are not checked for the builder's paths")
  set(programs_to_check "")
else()
  set(programs_to_check ${programs})
endif()
file(REAL_PATH "${DEPS}" deps_real)
set(builder_paths "${BUILD}" "${SOURCE}" "${DEPS}" "${deps_real}")
if(NOT "${BUILDER_HOME}" STREQUAL "" AND NOT "${BUILDER_HOME}" STREQUAL "/")
  list(APPEND builder_paths "${BUILDER_HOME}")
endif()
list(REMOVE_DUPLICATES builder_paths)
foreach(program ${programs_to_check})
  file(STRINGS ${unpacked}/${program} texts)
  foreach(builder_path ${builder_paths})
    string(FIND "${texts}" "${builder_path}/" at)
    if(NOT at EQUAL -1)
      string(SUBSTRING "${texts}" ${at} 120 seen)
      message(FATAL_ERROR "${program} holds the builder's path ${builder_path}: ${seen}")
    endif()
  endforeach()
endforeach()

# The Linux programs need nothing of the system that DEPENDS.txt does not name (the sanitizer
# builds' own run-time libraries aside).
if(NOT EXE)
  file(READ ${unpacked}/DEPENDS.txt depends)
  foreach(program ${programs})
    execute_process(COMMAND ${READELF} -d ${unpacked}/${program} OUTPUT_VARIABLE dynamic
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${READELF} -d ${program} failed")
    endif()
    string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]+\\]" needed "${dynamic}")
    foreach(entry ${needed})
      string(REGEX REPLACE ".*\\[(.+)\\]" "\\1" soname "${entry}")
      if(soname MATCHES "^lib(a|ub|t)san\\.so")
        continue()
      endif()
      string(FIND "${depends}" " ${soname}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "${program} needs ${soname}, which DEPENDS.txt does not name")
      endif()
    endforeach()
  endforeach()
endif()
message(STATUS "the package unpacks into [${found}]")
