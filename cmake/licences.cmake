# The licence texts of everything the shipped programs carry, installed beside the launcher as
# build/work/licences/<name>.txt, with the project's own licence (LICENSE) as VorrinLauncher.txt.
# Windows links SDL 3, the MinGW-w64 runtime (its C runtime and the winpthreads thread library)
# and GCC's libstdc++ (with fast_float inside), libgcc and libssp statically; Linux links SDL 3
# statically, the C library's start files, and the C++ runtime, libcurl and OpenSSL from the
# system. Both carry stb's code. The texts that Debian's record of SDL's parts refers to under
# /usr/share/common-licenses, which a Windows user does not have, are shipped too. The font's
# licence stays beside the font (build/work/fonts). package.layout checks the list against
# the programs' link maps.
set(vorrin_sdl_root "${VORRIN_DEPS}/sdl3")
file(GLOB vorrin_sdl_debian_copyright "${vorrin_sdl_root}/src/*/debian/copyright")
if(NOT vorrin_sdl_debian_copyright)
  message(FATAL_ERROR "SDL's source with its debian/copyright is missing under "
    "${vorrin_sdl_root}/src: run scripts/setup-deps")
endif()
list(GET vorrin_sdl_debian_copyright 0 vorrin_sdl_debian_copyright)
set(vorrin_licence_defaults
  "VorrinLauncher|${PROJECT_SOURCE_DIR}/LICENSE"
  "SDL3|${vorrin_sdl_root}/${vorrin_sdl_build}/share/licenses/SDL3/LICENSE.txt"
  # SDL bundles code of others (hidapi among them); Debian's record names every part.
  "SDL3-parts|${vorrin_sdl_debian_copyright}"
  "stb|/usr/share/doc/libstb-dev/copyright")
file(STRINGS "${vorrin_sdl_debian_copyright}" vorrin_common_refs
  REGEX "/usr/share/common-licenses/")
string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]"
  vorrin_common_refs "${vorrin_common_refs}")
list(TRANSFORM vorrin_common_refs REPLACE "^/usr/share/common-licenses/" "")
list(APPEND vorrin_common_refs Apache-2.0)
list(REMOVE_DUPLICATES vorrin_common_refs)
list(SORT vorrin_common_refs)
foreach(name ${vorrin_common_refs})
  list(APPEND vorrin_licence_defaults "${name}|/usr/share/common-licenses/${name}")
endforeach()
if(WIN32)
  list(APPEND vorrin_licence_defaults
    "mingw-w64-runtime-and-winpthreads|/usr/share/doc/mingw-w64-x86-64-dev/copyright"
    "gcc-runtime-libstdc++-libgcc|/usr/share/doc/gcc-mingw-w64-base/copyright"
    "fast_float|${PROJECT_SOURCE_DIR}/cmake/licences/fast_float.txt")
else()
  # Debian renamed some of these packages (libssl3t64, libcurl4t64): the first that exists.
  function(vorrin_first_doc out)
    foreach(package ${ARGN})
      if(EXISTS /usr/share/doc/${package}/copyright)
        set(${out} /usr/share/doc/${package}/copyright PARENT_SCOPE)
        return()
      endif()
    endforeach()
    list(GET ARGN 0 first)
    set(${out} /usr/share/doc/${first}/copyright PARENT_SCOPE)
  endfunction()
  string(REGEX MATCH "^[0-9]+" gcc_major "${CMAKE_CXX_COMPILER_VERSION}")
  vorrin_first_doc(gcc_copyright gcc-${gcc_major}-base libstdc++6)
  vorrin_first_doc(curl_copyright libcurl4t64 libcurl4)
  vorrin_first_doc(ssl_copyright libssl3t64 libssl3)
  list(APPEND vorrin_licence_defaults
    "gcc-runtime-libstdc++-libgcc|${gcc_copyright}"
    "libcurl|${curl_copyright}"
    "openssl|${ssl_copyright}"
    "openssl-apache-2.0|/usr/share/common-licenses/Apache-2.0"
    # crt1.o, crti.o, crtn.o and libc_nonshared.a, linked into every program.
    "glibc|/usr/share/doc/libc6/copyright")
endif()
set(VORRIN_LICENCES ${vorrin_licence_defaults})

foreach(pair ${VORRIN_LICENCES})
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 name)
  list(GET pair 1 file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "The licence text for ${name} is missing: ${file}")
  endif()
  install(FILES "${file}" DESTINATION build/work/licences RENAME ${name}.txt)
endforeach()

# What the Linux build needs of the system, at the top of the installation.
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/DEPENDS-linux.txt DESTINATION . RENAME DEPENDS.txt)
endif()
