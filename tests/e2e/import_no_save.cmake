# --import of a folder without a save: the line says so and nothing is backed up or changed.
set(build ${TREE}/port/build)

function(scenario_setup)
  file(WRITE ${build}/userdata/save/Map.sav "old map")
  file(MAKE_DIRECTORY ${TREE}/empty)
  file(WRITE ${TREE}/empty/sub/Map.sav "a lone map")
endfunction()

function(scenario_check)
  file(READ ${build}/userdata/save/Map.sav got)
  if(NOT got STREQUAL "old map" OR EXISTS ${build}/saves)
    message(FATAL_ERROR "the save was changed or backed up")
  endif()
endfunction()
