# DLLs planted beside the Windows programs are never loaded: DLLs of the names the launcher,
# SDL and the starters look for (marker DLLs that write "<name>.loaded" when loaded) lie beside
# each program and in its current folder. A plain program loads them (so the test can see
# planting at all); the launcher, a program with the launcher's entry that starts SDL's video
# and gamepads, and the starters never do. SDL3_DYNAMIC_API naming a marker DLL is ignored.
#   -DEMULATOR=<wine-run> -DOUT=<scratch folder> -DMARKER=<marker.dll> -DPROBE=<dll_probe.exe>
#   -DGUARDED=<dll_probe_guarded.exe> -DLAUNCHER=<VorrinLauncher.exe> -DFONT=<a .ttf>
#   -DSTARTERS=<VorrinPlay.exe;VorrinStart.exe> -DSTAND_IN=<stand_in_launcher.exe>
cmake_minimum_required(VERSION 3.25)
set(names hid.dll VERSION.dll WINMM.dll urlmon.dll dinput8.dll xinput1_4.dll xinput1_3.dll
  xinput9_1_0.dll dxgi.dll d3d11.dll d3d12.dll opengl32.dll dwmapi.dll uxtheme.dll
  SDL3.dll cfgmgr32.dll wintrust.dll)
file(REMOVE_RECURSE ${OUT})

function(plant folder)
  file(MAKE_DIRECTORY ${folder})
  foreach(name ${names})
    file(COPY_FILE ${MARKER} ${folder}/${name})
  endforeach()
endfunction()

function(loaded_markers out)
  file(GLOB_RECURSE found RELATIVE ${OUT} ${OUT}/*.loaded)
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(run what)
  cmake_parse_arguments(R "" "FOLDER" "COMMAND;ENV" ${ARGN})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${R_ENV} ${EMULATOR} ${R_COMMAND}
    WORKING_DIRECTORY ${R_FOLDER} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 120)
  set(code "${code}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The plain program takes the planted hid.dll from its own folder.
plant(${OUT}/plain)
file(COPY_FILE ${PROBE} ${OUT}/plain/dll_probe.exe)
run(plain FOLDER ${OUT}/plain COMMAND ${OUT}/plain/dll_probe.exe hid.dll)
if(NOT EXISTS ${OUT}/plain/hid.dll.loaded)
  message(FATAL_ERROR "a plain program did not load the planted hid.dll (${code}: ${out}): "
    "this test could not see planting")
endif()
file(REMOVE_RECURSE ${OUT}/plain)

# The launcher's entry: SDL's video and gamepads, then loads by name.
plant(${OUT}/guarded)
file(COPY_FILE ${GUARDED} ${OUT}/guarded/dll_probe_guarded.exe)
run(guarded FOLDER ${OUT}/guarded ENV SDL_VIDEO_DRIVER=dummy
  COMMAND ${OUT}/guarded/dll_probe_guarded.exe hid.dll VERSION.dll WINMM.dll urlmon.dll)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "the program with the launcher's entry failed (${code}): ${out}")
endif()

# The launcher itself: a picture of its home page, with SDL3_DYNAMIC_API naming a marker DLL.
set(work ${OUT}/top/build/work)
plant(${work})
plant(${OUT}/top)
plant(${OUT}/dynamic)
file(COPY_FILE ${LAUNCHER} ${work}/VorrinLauncher.exe)
file(MAKE_DIRECTORY ${work}/fonts)
file(COPY_FILE ${FONT} ${work}/fonts/launcher.ttf)
run(launcher FOLDER ${work} ENV SDL_VIDEO_DRIVER=dummy SDL3_DYNAMIC_API=${OUT}/dynamic/SDL3.dll
  COMMAND ${work}/VorrinLauncher.exe --shot out.bmp)
if(NOT code EQUAL 0 OR NOT EXISTS ${work}/out.bmp)
  message(FATAL_ERROR "the launcher did not make its picture (${code}): ${out}")
endif()

# The starters, starting a stand-in launcher that lies elsewhere.
set(elsewhere ${OUT}/elsewhere)
file(MAKE_DIRECTORY ${elsewhere}/work)
file(COPY_FILE ${STAND_IN} ${elsewhere}/work/VorrinLauncher.exe)
file(TO_NATIVE_PATH "${elsewhere}" elsewhere_native)
file(WRITE ${OUT}/top/build_location.txt "Z:${elsewhere}\n")
foreach(starter ${STARTERS})
  get_filename_component(name ${starter} NAME)
  file(COPY_FILE ${starter} ${OUT}/top/${name})
  file(REMOVE ${elsewhere}/work/launcher_record.txt)
  run(${name} FOLDER ${OUT}/top COMMAND ${OUT}/top/${name})
  # The starter does not wait for the launcher: wait for the stand-in's record, within a bound.
  foreach(i RANGE 200)
    if(EXISTS ${elsewhere}/work/launcher_record.txt)
      break()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 0.05)
  endforeach()
  if(NOT code EQUAL 0 OR NOT EXISTS ${elsewhere}/work/launcher_record.txt)
    message(FATAL_ERROR "${name} did not start the stand-in launcher (${code}): ${out}")
  endif()
endforeach()

loaded_markers(found)
if(found)
  message(FATAL_ERROR "planted DLLs were loaded: ${found}")
endif()
message(STATUS "no planted DLL was loaded")
