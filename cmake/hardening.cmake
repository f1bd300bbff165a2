# The hardening flags of scripts/hardening-flags for every target of ours. Linux: Debian's
# hardening flags and control-flow protection. Windows: the stack protector (libssp, linked
# statically like the rest of the runtime) and _FORTIFY_SOURCE. Under a sanitizer,
# _FORTIFY_SOURCE goes: its checked copies of the C library's functions stand between the
# sanitizer and the accesses it watches.
option(VORRIN_HARDEN "Build with the hardening flags of scripts/hardening-flags" ON)
if(VORRIN_HARDEN)
  if(WIN32)
    set(kinds win64-compile win64-link)
  else()
    set(kinds compile link)
  endif()
  foreach(kind ${kinds})
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/hardening-flags ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "scripts/hardening-flags ${kind} failed (dpkg-dev missing?)")
    endif()
    string(REGEX REPLACE "^win64-" "" kind "${kind}")
    string(REPLACE "\n" ";" vorrin_hardening_${kind} "${flags}")
  endforeach()
  if(VORRIN_SANITIZE OR VORRIN_TSAN)
    list(FILTER vorrin_hardening_compile EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
  endif()
  target_compile_options(vorrin_build_flags INTERFACE
    "$<$<COMPILE_LANGUAGE:C,CXX>:${vorrin_hardening_compile}>")
  target_link_options(vorrin_build_flags INTERFACE ${vorrin_hardening_link})
endif()
