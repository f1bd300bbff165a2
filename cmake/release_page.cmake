# The project's release page: the launcher's PLAY opens it and the starters name it, so it is
# an https address or nothing (a development build). Anything else, such as a bare host or a
# file:// program, stops the configure. package.cmake applies the same rule.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(VORRIN_RELEASE_PAGE "" CACHE STRING
    "Address (https://...) of the releases page that PLAY opens and the starters name")
endif()

# Sets <out> to the reason the address is refused, or to "" when it may be used.
function(vorrin_release_page_problem page out)
  set(problem "")
  if(NOT "${page}" STREQUAL "")
    # A host, then only the characters of an address: no blank, quote, backslash, semicolon or
    # angle bracket, which the launcher's and the starters' texts could not hold as they are.
    if(NOT "${page}" MATCHES "^https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?(/[A-Za-z0-9._~!$&'()*+,=:@%/?#-]*)?$")
      set(problem "VORRIN_RELEASE_PAGE must be an https:// address (https://host/path), not '${page}'")
    endif()
  endif()
  set(${out} "${problem}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE)
  vorrin_release_page_problem("${VORRIN_RELEASE_PAGE}" vorrin_page_problem)
  if(vorrin_page_problem)
    message(FATAL_ERROR "${vorrin_page_problem}")
  endif()
endif()
