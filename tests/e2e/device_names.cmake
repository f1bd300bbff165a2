# Names Windows keeps for devices (CON, NUL, aux.txt, com1.dat, LPT1, CON.vkp) in the player's
# folders, made here on the host. VORRIN_E2E_CASE:
#   import  --import of a save whose Ugc holds them: each arrives with its bytes, and the
#           backup holds the save it replaced with the same names;
#   pimlet  --import-pimlet of CON.vkp: read like any other avatar file.
include(${CMAKE_CURRENT_LIST_DIR}/pimlet_tree.cmake)
set(device_names CON NUL aux.txt com1.dat LPT1 Con.dat)

function(scenario_setup)
  pimlet_tree_setup()
  foreach(name ${device_names})
    file(WRITE ${build}/userdata/save/Ugc/${name} "old ${name}")
    file(WRITE "${TREE}/dev save/Ugc/${name}" "new ${name}")
  endforeach()
  foreach(name Map Pimlet Player)
    file(WRITE "${TREE}/dev save/${name}.sav" "new ${name}")
  endforeach()
  file(COPY_FILE ${TREE}/Pimlets/Juniper.vkp ${TREE}/Pimlets/CON.vkp)
endfunction()

function(scenario_check)
  file(GLOB backups LIST_DIRECTORIES true ${build}/saves/backup_*_before_*)
  list(LENGTH backups count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one backup, found [${backups}]")
  endif()
  expect_original_save(${backups})
  foreach(name ${device_names})
    expect_file(${backups}/save/Ugc/${name} "old ${name}")
  endforeach()
  if("$ENV{VORRIN_E2E_CASE}" STREQUAL "import")
    foreach(name ${device_names})
      expect_file(${build}/userdata/save/Ugc/${name} "new ${name}")
    endforeach()
  else()
    expect_same_file(${build}/userdata/save/Ugc/UgcFacePaint000.canvas.zs
      ${pimlet_files}/expected/canvas.zs)
    foreach(name ${device_names})
      expect_file(${build}/userdata/save/Ugc/${name} "old ${name}")
    endforeach()
  endif()
endfunction()
