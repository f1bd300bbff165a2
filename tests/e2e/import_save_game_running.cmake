# --import while the stand-in game (named by VORRIN_FAKE_GAME) runs as the run's game name
# outside the launcher: refused, nothing backed up or changed.
set(build ${TREE}/port/build)

function(scenario_setup)
  foreach(name Map Pimlet Player)
    file(WRITE ${build}/userdata/save/${name}.sav "old ${name}")
    file(WRITE "${TREE}/my save/${name}.sav" "new ${name}")
  endforeach()
  set(SCENARIO_WRAPPER bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/with_running_game.sh
    $ENV{VORRIN_FAKE_GAME} ${TREE}/elsewhere ${EMULATOR} -- PARENT_SCOPE)
endfunction()

function(scenario_check)
  foreach(name Map Pimlet Player)
    file(READ ${build}/userdata/save/${name}.sav got)
    if(NOT got STREQUAL "old ${name}")
      message(FATAL_ERROR "${name}.sav holds [${got}]")
    endif()
  endforeach()
  if(EXISTS ${build}/saves)
    message(FATAL_ERROR "a backup was made")
  endif()
endfunction()
