# Host side of a static Linux build: the program linked statically against musl through the
# toolchain file GREETING_STATIC_TOOLCHAIN (cmake/*-linux-musl.cmake), which needs nothing of
# the system it runs on, not even a loader; the host's tests start it, under qemu-user where
# this machine cannot run it itself.
#
# Sets, for the caller:
#   greeting_program        path of the static program, stripped: what is shipped and
#                           tested (target greeting_static)
#   greeting_program_object the object file its main was compiled to
#   greeting_cross_dir      the folder of its build, and of its mutants
#   greeting_platform_name  what its packages call the platform (x86_64-linux-musl)
#   greeting_strip          the strip of its binutils, for the package
#   greeting_runtime_copyright  the notice of the C runtime linked into it, for the package
#   greeting_compiler_runtime_copyright  and that of the compiler's parts linked into it
#   greeting_emulator_command  what starts it here (empty where it runs natively)
#   greeting_run_command, greeting_test_command (with GREETING_TEST_*, the read
#                           syscall's number among them)
#   greeting_test_dependencies  the target the tests start: greeting_static
include(${CMAKE_CURRENT_LIST_DIR}/CrossBuild.cmake)

greeting_toolchain_settings(${GREETING_STATIC_TOOLCHAIN}
  CMAKE_CROSSCOMPILING_EMULATOR greeting_emulator greeting_emulator_needed greeting_emulator_needed
  greeting_qemu greeting_qemu GREETING_PLATFORM_NAME greeting_platform_name CMAKE_STRIP greeting_strip
  CMAKE_CXX_COMPILER greeting_static_compiler
  GREETING_RUNTIME_COPYRIGHT greeting_runtime_copyright
  GREETING_COMPILER_RUNTIME_COPYRIGHT greeting_compiler_runtime_copyright)
if(greeting_emulator_needed AND NOT greeting_emulator AND BUILD_TESTING)
  message(FATAL_ERROR
    "${greeting_qemu} was not found: the tests run the ${greeting_platform_name} program under "
    "it. Install it (Debian: apt-get install qemu-user-static) or configure with "
    "-DBUILD_TESTING=OFF to build the program alone.")
endif()

set(greeting_cross_dir ${PROJECT_BINARY_DIR}/static)
set(built ${greeting_cross_dir}/greeting)
# Where CMake puts the object of a source of the project's own tree.
set(greeting_program_object ${greeting_cross_dir}/CMakeFiles/greeting.dir/src/greeting.cpp.o)
greeting_cross_build(greeting_cross ${GREETING_STATIC_TOOLCHAIN} ${greeting_cross_dir} ${built})
# Its symbols and debug information hold most of its bytes, and musl's: the
# tarball's program has none, and the tests run that very file.
set(greeting_program ${PROJECT_BINARY_DIR}/greeting)
add_custom_command(OUTPUT ${greeting_program}
  COMMAND ${greeting_strip} -o ${greeting_program} ${built}
  DEPENDS greeting_cross ${built}
  COMMENT "Stripping the ${greeting_platform_name} program"
  VERBATIM)
add_custom_target(greeting_static ALL DEPENDS ${greeting_program} COMMENT "The static program, stripped")

set(greeting_emulator_command ${greeting_emulator})
set(greeting_run_command ${greeting_emulator_command} ${greeting_program})
set(greeting_test_command ${greeting_run_command})
set(greeting_test_dependencies greeting_static)
set(GREETING_TEST_LINE_END "\\n")
set(GREETING_TEST_END_OF_INPUT_KEYS "\\x04")  # Ctrl-D
if(greeting_emulator)
  set(GREETING_TEST_EMULATED true)
  # The emulator, a program of this machine, makes the program's reads its own.
  set(GREETING_TEST_READ_SYSCALL kHarnessOwn)
else()
  set(GREETING_TEST_EMULATED false)
  # The kernel shows a program run natively with its own kind's numbers, a
  # 32-bit one's on a 64-bit kernel too: read's, as the target's headers name it.
  set(syscall_source ${CMAKE_CURRENT_BINARY_DIR}/read_syscall.c)
  file(WRITE ${syscall_source} "#include <sys/syscall.h>\nSYS_read\n")
  execute_process(COMMAND ${greeting_static_compiler} -E -P ${syscall_source}
    OUTPUT_VARIABLE preprocessed RESULT_VARIABLE rc ERROR_VARIABLE errors)
  string(REGEX MATCH "[0-9]+[ \t\n]*$" GREETING_TEST_READ_SYSCALL "${preprocessed}")
  string(STRIP "${GREETING_TEST_READ_SYSCALL}" GREETING_TEST_READ_SYSCALL)
  if(NOT rc EQUAL 0 OR GREETING_TEST_READ_SYSCALL STREQUAL "")
    message(FATAL_ERROR "${greeting_static_compiler} names no SYS_read in <sys/syscall.h>: ${errors}")
  endif()
endif()
