# --import-pimlet while the stand-in game (named by VORRIN_FAKE_GAME) runs as
# the run's game name outside the launcher: refused, nothing changed.
include(${CMAKE_CURRENT_LIST_DIR}/import_pimlet_refused.cmake)

function(scenario_setup)
  pimlet_tree_setup()
  set(SCENARIO_WRAPPER bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/with_running_game.sh
    $ENV{VORRIN_FAKE_GAME} ${TREE}/elsewhere ${EMULATOR} -- PARENT_SCOPE)
endfunction()
