# Two package runs of one build give the same zip, byte for byte: the second under another umask
# and into another staging folder. The entries and the Windows programs' PE time stamps (which
# the linker and strip set to the time they ran) carry the time of the source's last commit, or
# SOURCE_DATE_EPOCH when it is set; a tree without .git (a source archive) packs with the fixed
# date 2025-01-01 00:00:00 UTC.
#   -DSOURCE=<repository> -DBUILD=<build folder> -DOUT=<scratch folder> -DPYTHON=<python3>
#   -DEXE=<.exe or empty>
cmake_minimum_required(VERSION 3.25)
set(no_git_time 1735689600)
if(EXISTS ${SOURCE}/.git)
  execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct OUTPUT_VARIABLE commit_time
    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git cannot read the last commit of ${SOURCE}")
  endif()
else()
  set(commit_time ${no_git_time})
endif()
# A tree without .git of its own, though inside this checkout: git would find the checkout's.
set(plain_tree ${OUT}/plain-tree)
# run | umask | SOURCE_DATE_EPOCH ("-": unset) | source tree | the dates expected
set(runs "commit|022|-|${SOURCE}|${commit_time}" "commit_again|077|-|${SOURCE}|${commit_time}"
  "epoch|022|1767225600|${SOURCE}|1767225600" "no_git|022|-|${plain_tree}|${no_git_time}"
  "no_git_epoch|022|1767225600|${plain_tree}|1767225600")
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${plain_tree})

# Little-endian 32-bit number at `offset` of a file.
function(read_u32 file offset out)
  file(READ ${file} hex OFFSET ${offset} LIMIT 4 HEX)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" hex "${hex}")
  math(EXPR value "0x${hex}" OUTPUT_FORMAT DECIMAL)
  set(${out} ${value} PARENT_SCOPE)
endfunction()

foreach(row ${runs})
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 run)
  list(GET row 1 umask)
  list(GET row 2 epoch)
  list(GET row 3 tree)
  list(GET row 4 expected)
  if(epoch STREQUAL "-")
    set(epoch_env --unset=SOURCE_DATE_EPOCH)
  else()
    set(epoch_env SOURCE_DATE_EPOCH=${epoch})
  endif()
  execute_process(COMMAND sh -c "umask ${umask} && exec \"$0\" \"$@\""
    ${CMAKE_COMMAND} -E env ${epoch_env}
    ${CMAKE_COMMAND} -DBUILD=${BUILD} -DSTAGING=${OUT}/staging-${run} -DZIP=${OUT}/${run}.zip
    -DSOURCE=${tree} -DPYTHON=${PYTHON} -DDEVELOPMENT=ON -P ${SOURCE}/cmake/package.cmake
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the package run ${run} failed (${status})")
  endif()
  file(SHA256 ${OUT}/${run}.zip digest_${run})
  file(REMOVE_RECURSE ${OUT}/staging-${run})

  # Unpacking sets each file's time from its entry (a zone-less time: read as UTC).
  set(unpacked ${OUT}/unpacked-${run})
  file(MAKE_DIRECTORY ${unpacked})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CMAKE_COMMAND} -E tar xf
    ${OUT}/${run}.zip WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the zip of ${run} does not unpack (${status})")
  endif()
  # Zip times count in steps of two seconds.
  math(EXPR expected_zip "${expected} / 2 * 2")
  file(GLOB_RECURSE entries RELATIVE ${unpacked} LIST_DIRECTORIES false ${unpacked}/*)
  foreach(entry ${entries})
    file(TIMESTAMP ${unpacked}/${entry} stamp "%s" UTC)
    if(NOT stamp EQUAL expected_zip)
      message(FATAL_ERROR "${run}: ${entry} is dated ${stamp}, not ${expected_zip}")
    endif()
  endforeach()
  if(EXE)
    foreach(program VorrinPlay.exe VorrinStart.exe build/work/VorrinLauncher.exe)
      read_u32(${unpacked}/${program} 60 pe)
      math(EXPR at "${pe} + 8")
      read_u32(${unpacked}/${program} ${at} pe_stamp)
      if(NOT pe_stamp EQUAL expected)
        message(FATAL_ERROR "${run}: ${program} has the PE time stamp ${pe_stamp}, not ${expected}")
      endif()
    endforeach()
  endif()
endforeach()
if(NOT digest_commit STREQUAL digest_commit_again)
  message(FATAL_ERROR "two package runs of one build differ: ${digest_commit} and ${digest_commit_again}")
endif()
message(STATUS "two package runs gave ${digest_commit}")
