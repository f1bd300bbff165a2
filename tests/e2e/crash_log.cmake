# A crash verdict made at start-up from LAUNCHER_TEST_EXIT and a log in the tree.
function(scenario_setup)
  file(WRITE ${TREE}/crash.log "boot\nHOST EXCEPTION at (game.dll + 0x10)\n")
endfunction()

function(scenario_check)
endfunction()
