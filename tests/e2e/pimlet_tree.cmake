# The installation tree of the --import-pimlet runs: the save of tools/demo/make_pimlet_files.py
# (residents in slots 0-3, 5 and 6) with a save journal beside it, and the avatar files in
# <tree>/Pimlets and <tree>/bad.
set(build ${TREE}/port/build)
set(pimlet_files ${FILES_FROM}/pimlet)

function(pimlet_tree_setup)
  file(COPY ${pimlet_files}/save DESTINATION ${build}/userdata)
  file(WRITE ${build}/userdata/save.journal.1 "journal")
  file(COPY ${pimlet_files}/Pimlets ${pimlet_files}/bad DESTINATION ${TREE})
endfunction()

function(expect_same_file path expected)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "missing ${path}")
  endif()
  file(SHA256 ${path} got)
  file(SHA256 ${expected} want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${path} differs from ${expected}")
  endif()
endfunction()

# The save as the tree began with it, in `folder` (userdata or a backup of it).
function(expect_original_save folder)
  foreach(name Map Pimlet Player)
    expect_same_file(${folder}/save/${name}.sav ${pimlet_files}/save/${name}.sav)
  endforeach()
  file(READ ${folder}/save.journal.1 journal)
  if(NOT journal STREQUAL "journal")
    message(FATAL_ERROR "${folder}/save.journal.1 holds [${journal}]")
  endif()
endfunction()
