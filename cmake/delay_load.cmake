# Windows: the DLLs the launcher imports that are not among Windows' known DLLs (those always
# come from System32) are delay-loaded: their import libraries are replaced by delay-import
# libraries of the same names, found first on the link line. They are then loaded on first use
# by MinGW-w64's delay-load helper, through LoadLibrary, after the launcher has limited DLL
# loads to System32 (src/platform/entry_win32.cpp); at load time the folder of the program,
# where anyone may have dropped a VERSION.dll, would come first. binutils here cannot set the
# dependent-load flag that would say the same for load-time imports.
set(VORRIN_DELAY_LOADED_DLLS urlmon VERSION WINMM CACHE STRING
  "DLLs the Windows launcher delay-loads (its imports outside the known DLLs)")
set(vorrin_delay_dir ${CMAKE_BINARY_DIR}/delay-import)
file(MAKE_DIRECTORY ${vorrin_delay_dir})
foreach(dll ${VORRIN_DELAY_LOADED_DLLS})
  string(TOLOWER ${dll} lib)
  find_file(vorrin_import_${lib} lib${lib}.a PATHS ${CMAKE_FIND_ROOT_PATH}/lib NO_DEFAULT_PATH
    REQUIRED)
  set(out ${vorrin_delay_dir}/lib${lib}.a)
  if(NOT EXISTS ${out} OR ${vorrin_import_${lib}} IS_NEWER_THAN ${out})
    # The functions the import library names, as the export list of a delay-import library.
    execute_process(COMMAND ${CMAKE_NM} --defined-only ${vorrin_import_${lib}}
      OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${CMAKE_NM} cannot read ${vorrin_import_${lib}}")
    endif()
    string(REGEX MATCHALL "[ \t]I __imp_[A-Za-z0-9_@?$]+" names "${symbols}")
    list(TRANSFORM names REPLACE "^[ \t]I __imp_" "")
    list(REMOVE_DUPLICATES names)
    list(SORT names)
    list(JOIN names "\n  " exports)
    file(WRITE ${vorrin_delay_dir}/${lib}.def "LIBRARY ${dll}.dll\nEXPORTS\n  ${exports}\n")
    execute_process(COMMAND ${CMAKE_DLLTOOL} --input-def ${vorrin_delay_dir}/${lib}.def
      --dllname ${dll}.dll --output-delaylib ${out}
      RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${CMAKE_DLLTOOL} could not make ${out}: ${err}")
    endif()
  endif()
endforeach()
add_library(vorrin_delay_load INTERFACE)
target_link_directories(vorrin_delay_load BEFORE INTERFACE ${vorrin_delay_dir})
