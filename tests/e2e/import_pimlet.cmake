# --import-pimlet of Juniper.vkp (version 3, with face paint) over a resident: the save is
# changed, the face paint files are written, the journal is gone, and the
# "before_pimlet_import" backup holds the save as it was.
include(${CMAKE_CURRENT_LIST_DIR}/pimlet_tree.cmake)

function(scenario_setup)
  pimlet_tree_setup()
endfunction()

function(scenario_check)
  file(GLOB backups LIST_DIRECTORIES true ${build}/saves/backup_*_before_pimlet_import)
  list(LENGTH backups count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one before_pimlet_import backup, found [${backups}]")
  endif()
  expect_original_save(${backups})
  if(EXISTS ${build}/userdata/save.journal.1)
    message(FATAL_ERROR "the save journal is still there")
  endif()
  expect_same_file(${build}/userdata/save/Map.sav ${pimlet_files}/save/Map.sav)
  file(SHA256 ${build}/userdata/save/Pimlet.sav now)
  file(SHA256 ${pimlet_files}/save/Pimlet.sav before)
  if(now STREQUAL before)
    message(FATAL_ERROR "Pimlet.sav was not changed")
  endif()
  expect_same_file(${build}/userdata/save/Ugc/UgcFacePaint000.canvas.zs
    ${pimlet_files}/expected/canvas.zs)
  expect_same_file(${build}/userdata/save/Ugc/UgcFacePaint000.ugctex.zs
    ${pimlet_files}/expected/ugctex.zs)
endfunction()
