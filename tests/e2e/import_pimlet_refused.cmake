# --import-pimlet that is refused (the line says why): the save and its journal are as they
# were and nothing is backed up.
include(${CMAKE_CURRENT_LIST_DIR}/pimlet_tree.cmake)

function(scenario_setup)
  pimlet_tree_setup()
endfunction()

function(scenario_check)
  expect_original_save(${build}/userdata)
  if(EXISTS ${build}/saves OR EXISTS ${build}/userdata/save/Ugc)
    message(FATAL_ERROR "a backup or face paint was written")
  endif()
endfunction()
