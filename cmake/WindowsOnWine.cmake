# Host side of the Windows build: greeting.exe is built through the toolchain
# file GREETING_WINDOWS_TOOLCHAIN as an external project, and the host's tests
# start it under the toolchain's emulator, Wine. A toolchain file makes every
# target of its configuration a Windows one, and the test harness must stay a
# host program (it needs posix_spawn, and GoogleTest is installed for the host).
#
# Sets, for the caller:
#   greeting_program        path of the cross-built program
#   greeting_run_command    command that starts it here (emulator first)
#   greeting_test_command   the same, for the test harness, with the platform's
#                           GREETING_TEST_LINE_END and GREETING_TEST_EMULATED
#   greeting_test_properties  CTest properties for every case run that way

include(ExternalProject)

# The toolchain's CMAKE_CROSSCOMPILING_EMULATOR, read without letting the rest
# of the toolchain file touch this host configuration: a function's variables
# end with it.
function(greeting_toolchain_emulator toolchain out_var)
  include(${toolchain})
  set(${out_var} "${CMAKE_CROSSCOMPILING_EMULATOR}" PARENT_SCOPE)
endfunction()

greeting_toolchain_emulator(${GREETING_WINDOWS_TOOLCHAIN} greeting_emulator)
if(NOT greeting_emulator AND BUILD_TESTING)
  message(FATAL_ERROR
    "Wine was not found: the tests run greeting.exe under it. Install it (Debian: "
    "dpkg --add-architecture i386; apt-get update; apt-get install wine wine32:i386) "
    "or configure with -DBUILD_TESTING=OFF to build greeting.exe alone.")
endif()

set(greeting_cross_dir ${PROJECT_BINARY_DIR}/windows)
set(greeting_program ${greeting_cross_dir}/greeting.exe)

ExternalProject_Add(greeting_cross
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${greeting_cross_dir}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${GREETING_WINDOWS_TOOLCHAIN}
    -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
    -DCMAKE_COMPILE_WARNING_AS_ERROR=${CMAKE_COMPILE_WARNING_AS_ERROR}
    -DBUILD_TESTING=OFF
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${greeting_program}
  INSTALL_COMMAND ""
  USES_TERMINAL_CONFIGURE ON
  USES_TERMINAL_BUILD ON)

# Wine keeps its state in a prefix: one inside the build folder, never the
# user's own, with Wine's diagnostics kept off the program's standard error.
set(greeting_wine_prefix ${PROJECT_BINARY_DIR}/wineprefix)
if(greeting_emulator)
  set(greeting_run_command
    env WINEPREFIX=${greeting_wine_prefix} WINEDEBUG=-all ${greeting_emulator} ${greeting_program})
else()
  set(greeting_run_command ${CMAKE_COMMAND} -E echo "Wine is needed to run greeting.exe here"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
set(greeting_test_command ${greeting_run_command})
set(GREETING_TEST_LINE_END "\\r\\n")
set(GREETING_TEST_EMULATED true)
# Wine copes badly with programs started in parallel: one case at a time.
set(greeting_test_properties FIXTURES_REQUIRED wine RESOURCE_LOCK wine)

if(BUILD_TESTING)
  # Wine is started, and its prefix created once, before the first case by a
  # fixture every case requires, and stopped after the last.
  get_filename_component(wine_dir ${greeting_emulator} DIRECTORY)
  find_program(GREETING_WINESERVER wineserver HINTS ${wine_dir} REQUIRED)
  set(wine_args -D PREFIX=${greeting_wine_prefix} -D EMULATOR=${greeting_emulator}
    -D WINESERVER=${GREETING_WINESERVER})
  set(wine_script ${CMAKE_CURRENT_LIST_DIR}/WinePrefix.cmake)
  add_test(NAME wine_start COMMAND ${CMAKE_COMMAND} -D ACTION=start ${wine_args} -P ${wine_script})
  add_test(NAME wine_stop COMMAND ${CMAKE_COMMAND} -D ACTION=stop ${wine_args} -P ${wine_script})
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine RESOURCE_LOCK wine TIMEOUT 300)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine RESOURCE_LOCK wine)
endif()
