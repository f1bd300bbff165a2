# Unattended installs (--auto-install) with the stand-in interpreter as port/deps/python/python.exe
# and scenario files in place of the installer scripts. The case (VORRIN_E2E_CASE) picks the
# scenarios, the standard output expected and the calls the interpreter must have recorded.
set(case "$ENV{VORRIN_E2E_CASE}")
set(port ${TREE}/port)
set(scripts ${port}/scripts)

# The launcher names its scripts by its own folders: under Wine a Windows path through Z:.
if(EMULATOR)
  string(REPLACE "/" "\\" native_port "Z:${port}")
  set(sep "\\")
else()
  set(native_port "${port}")
  set(sep "/")
endif()
set(import_call "-c\timport zstandard, PIL, Crypto, lz4\n")
set(find_call "-u\t${native_port}${sep}scripts${sep}find_inputs.py\t--json\n")
set(install_call "-u\t${native_port}${sep}scripts${sep}install.py\t--no-gui\t--progress-json")
set(built "file build/work/vorrin_native.exe x\nfile build/work/vorrin_game.dll x\n")
set(found [=[out {"best": {"base": "/found/game.pkg", "prod_keys": "/found/prod.keys", "firmware": "/found/firmware", "dump": "/found/dump"}}
]=])

macro(scenario_setup)
  if(NOT case STREQUAL "bootstrap_without_hosts")
    file(MAKE_DIRECTORY ${port}/deps/python)
    file(COPY_FILE "$ENV{VORRIN_FAKE_PYTHON}" ${port}/deps/python/python.exe)
  endif()
  set(expected_calls "")
  if(case STREQUAL "success")
    file(WRITE ${scripts}/find_inputs.scenario "${found}out not echoed\n")
    file(WRITE ${scripts}/install.scenario [=[
out Checking your files
out ##vesk {"ev":"plan","steps":[{"id":"check","title":"Checking","est_s":2}]}
out ##vesk {"ev":"step","id":"check","state":"start"}
]=] "${built}" [=[
out ##vesk {"ev":"done","ok":true}
]=])
    set(expected_out [=[Checking your files
##vesk {"ev":"plan","steps":[{"id":"check","title":"Checking","est_s":2}]}
##vesk {"ev":"step","id":"check","state":"start"}
##vesk {"ev":"done","ok":true}
INSTALLED
]=])
    set(expected_calls "${import_call}${find_call}${install_call}\t--dump\t$ENV{VORRIN_E2E_DUMP}\t--firmware\t/found/firmware\n")
  elseif(case STREQUAL "relative_dump")
    file(WRITE ${scripts}/find_inputs.scenario "out {}\n")
    file(WRITE ${scripts}/install.scenario "${built}")
    if(EMULATOR)
      string(REPLACE "/" "\\" whole_dump "Z:${TREE}/games/My dump")
    else()
      set(whole_dump "${TREE}/games/My dump")
    endif()
    set(expected_out "INSTALLED\n")
    set(expected_calls "${import_call}${find_call}${install_call}\t--dump\t${whole_dump}\n")
  elseif(case STREQUAL "search_fails")
    file(WRITE ${scripts}/find_inputs.scenario "${found}err Traceback: no luck\nexit 1\n")
    set(expected_out "FAILED: Looking for your game files failed. \n")
    set(expected_calls "${import_call}${find_call}")
  elseif(case STREQUAL "plan_errors")
    # An unknown step, an estimate under a second, two errors (the second empty), a "done" that
    # is not ok and has no msg: the headline falls back, the detail is the last plain line.
    file(WRITE ${scripts}/find_inputs.scenario "out {}\n")
    file(WRITE ${scripts}/install.scenario [=[
out ##vesk {"ev":"plan","steps":[{"id":"a","title":"Short","est_s":0.5}]}
out ##vesk {"ev":"step","id":"unknown","state":"start"}
out   Copying romfs
out ##vesk {"ev":"error","msg":"First","hint":"h1"}
out ##vesk {"ev":"error"}
out ##vesk {"ev":"done","ok":false}
exit 1
]=])
    set(expected_out [=[##vesk {"ev":"plan","steps":[{"id":"a","title":"Short","est_s":0.5}]}
##vesk {"ev":"step","id":"unknown","state":"start"}
  Copying romfs
##vesk {"ev":"error","msg":"First","hint":"h1"}
##vesk {"ev":"error"}
##vesk {"ev":"done","ok":false}
FAILED: The install stopped with an error. Copying romfs
]=])
    set(expected_calls "${import_call}${find_call}${install_call}\t--dump\t$ENV{VORRIN_E2E_DUMP}\n")
  elseif(case STREQUAL "error_event")
    file(WRITE ${scripts}/find_inputs.scenario "out {}\n")
    file(WRITE ${scripts}/install.scenario [=[
out ##vesk {"ev":"error","msg":"The keys do not fit this game.","hint":"Choose the prod.keys of your console."}
exit 1
]=])
    set(expected_out [=[##vesk {"ev":"error","msg":"The keys do not fit this game.","hint":"Choose the prod.keys of your console."}
FAILED: The keys do not fit this game. Choose the prod.keys of your console.
]=])
  elseif(case STREQUAL "exit_0_without_build")
    file(WRITE ${scripts}/find_inputs.scenario "out {}\n")
    file(WRITE ${scripts}/install.scenario "out Done\n")
    set(expected_out "Done\nFAILED: The install stopped with an error. Done\n")
  elseif(case STREQUAL "bad_output")
    # A flood of junk from the search, then progress lines that are cut, empty, not JSON or
    # 1 MB long; the install still ends well.
    file(WRITE ${scripts}/find_inputs.scenario "burst 10485760 100\n")
    string(REPEAT "m" 1048576 long)
    file(WRITE ${scripts}/install.scenario [=[
out ##vesk {"ev":"plan","ste
out ##vesk 
out ##vesk not json
out ##vesk {"ev":"error","msg":"]=] "${long}" [=["}
out ##vesk {"ev":"error"}
]=] "${built}")
  elseif(case STREQUAL "bootstrap_without_hosts")
    set(no_hosts "This launcher was built without download addresses, so it cannot fetch the installer's Python.")
    set(expected_out "${no_hosts}\nFAILED: The installer could not set up its Python (it needs the internet the first time). ${no_hosts}\n")
  else()
    message(FATAL_ERROR "unknown case '${case}'")
  endif()
endmacro()

macro(scenario_check)
  if(DEFINED expected_out AND NOT out STREQUAL expected_out)
    message(FATAL_ERROR "standard output was [${out}], expected [${expected_out}]\nstderr: ${err}")
  endif()
  if(case STREQUAL "bad_output")
    if(NOT out MATCHES "\nINSTALLED\n$")
      string(LENGTH "${out}" length)
      message(FATAL_ERROR "the output (${length} bytes) does not end with INSTALLED\nstderr: ${err}")
    endif()
  endif()
  if(NOT expected_calls STREQUAL "")
    file(READ ${port}/deps/python/fake_python_calls.txt calls)
    if(NOT calls STREQUAL expected_calls)
      message(FATAL_ERROR "the interpreter was called with [${calls}], expected [${expected_calls}]")
    endif()
  endif()
  if(case MATCHES "^(success|bad_output)$" AND NOT EXISTS ${work}/vorrin_native.exe)
    message(FATAL_ERROR "the install left no vorrin_native.exe")
  endif()
endmacro()
