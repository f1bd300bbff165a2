# Flags every target of ours shares: warnings (as errors, so that none creeps in), the sanitizers of the debug build, and on
# Windows a self-contained program (no MinGW runtime DLL beside it).
add_library(vorrin_build_flags INTERFACE)
target_compile_options(vorrin_build_flags INTERFACE -Wall -Wextra -Wno-missing-field-initializers
  -Werror)
if(VORRIN_SANITIZE)
  target_compile_options(vorrin_build_flags INTERFACE -fsanitize=address,undefined
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vorrin_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(WIN32)
  target_compile_definitions(vorrin_build_flags INTERFACE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
    NOMINMAX _WIN32_WINNT=0x0A00)
  target_link_options(vorrin_build_flags INTERFACE -static -static-libgcc -static-libstdc++)
endif()
