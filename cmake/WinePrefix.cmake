# Script (cmake -P): creates the Wine prefix PREFIX with EMULATOR, once.
if(EXISTS ${PREFIX}/system.reg)
  return()
endif()
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
execute_process(COMMAND ${EMULATOR} wineboot --init
  RESULT_VARIABLE result
  OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/system.reg)
  message(FATAL_ERROR "wineboot could not create the Wine prefix ${PREFIX} (${result})")
endif()
