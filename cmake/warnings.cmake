# Flags every target of ours shares: warnings (as errors, so that none creeps in), the sanitizers of the debug build, and on
# Windows a self-contained program (no MinGW runtime DLL beside it).
add_library(vorrin_build_flags INTERFACE)
set(VORRIN_WIN32_SECURITY_LINK_FLAGS -Wl,--dynamicbase -Wl,--high-entropy-va -Wl,--nxcompat)
target_compile_options(vorrin_build_flags INTERFACE -Wall -Wextra -Wno-missing-field-initializers
  -Werror)
if(VORRIN_SANITIZE)
  target_compile_options(vorrin_build_flags INTERFACE -fsanitize=address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vorrin_build_flags INTERFACE -fsanitize=address,undefined)
endif()
# ThreadSanitizer (the linux-tsan preset): the reader threads and the chooser callbacks against
# the main thread. It cannot share a program with AddressSanitizer.
option(VORRIN_TSAN "Build with ThreadSanitizer" OFF)
if(VORRIN_TSAN)
  if(VORRIN_SANITIZE)
    message(FATAL_ERROR "VORRIN_TSAN and VORRIN_SANITIZE exclude each other")
  endif()
  # -O1, as ThreadSanitizer advises: its checks slow -O0 code much more.
  target_compile_options(vorrin_build_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer
    -O1)
  target_link_options(vorrin_build_flags INTERFACE -fsanitize=thread)
endif()
if(WIN32)
  target_compile_definitions(vorrin_build_flags INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
    NOMINMAX _WIN32_WINNT=0x0A00)
  # ASLR with 64-bit addresses and DEP: binutils' defaults, written out so none is lost.
  target_link_options(vorrin_build_flags INTERFACE -static -static-libgcc -static-libstdc++
    ${VORRIN_WIN32_SECURITY_LINK_FLAGS})
endif()
include(${CMAKE_CURRENT_LIST_DIR}/hardening.cmake)
