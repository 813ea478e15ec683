# Toolchain body shared by the static Linux toolchains (cmake/*-linux-musl.cmake): programs
# linked statically against musl with Debian's musl-dev for the target and the GNU cross
# compiler it names, run under qemu-user where this machine cannot run them itself.
# The including file sets CMAKE_SYSTEM_PROCESSOR, greeting_musl_gcc (musl-dev's compiler
# wrapper), greeting_binutils (the GNU triplet of its binutils) and greeting_qemu.
set(CMAKE_SYSTEM_NAME Linux)

# The wrapper runs the GNU compiler with musl's driver rules (a file in
# the compiler driver's own language), which give musl's headers, start
# files and libc in place of glibc's. It puts them last, where no rules of
# the project's could amend them, so the compiler is run here without it,
# through musl-static-pie-gcc beside this file: the compiler and the rules
# file the wrapper names, then the project's own (musl-static-pie.rules),
# which link -static-pie with musl's start files for a static PIE, found in
# the folder of musl's rules file (-B). It drives C++ sources as C++; the
# program needs nothing of the C++ runtime, which is built against glibc
# and is never linked. The project's rules file is named by that script,
# not here: CMake splits the arguments that follow its compiler at every
# space, and this file's folder may hold some.
find_program(GREETING_MUSL_GCC_${CMAKE_SYSTEM_PROCESSOR} ${greeting_musl_gcc})
if(NOT GREETING_MUSL_GCC_${CMAKE_SYSTEM_PROCESSOR})
  message(FATAL_ERROR
    "${greeting_musl_gcc} was not found: the ${CMAKE_SYSTEM_PROCESSOR} program is built with "
    "musl's driver rules, which it names. Install musl-dev for ${CMAKE_SYSTEM_PROCESSOR} and the GNU "
    "compiler it runs (cmake/${CMAKE_SYSTEM_PROCESSOR}-linux-musl.cmake names their packages).")
endif()
# What the wrapper runs, as the compiler tells it with -v (in English: the
# line naming the rules file is translated).
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
    ${GREETING_MUSL_GCC_${CMAKE_SYSTEM_PROCESSOR}} -v
  ERROR_VARIABLE greeting_musl_driver OUTPUT_QUIET)
string(REGEX MATCH "Reading specs from ([^\n]+)" greeting_musl_rules "${greeting_musl_driver}")
set(greeting_musl_rules "${CMAKE_MATCH_1}")
string(REGEX MATCH "COLLECT_GCC=([^\n]+)" greeting_gnu_gcc "${greeting_musl_driver}")
set(greeting_gnu_gcc "${CMAKE_MATCH_1}")
if(NOT EXISTS "${greeting_musl_rules}" OR greeting_gnu_gcc STREQUAL "")
  message(FATAL_ERROR "${greeting_musl_gcc} -v names no rules file and no compiler:\n"
    "${greeting_musl_driver}")
endif()
set(CMAKE_CXX_COMPILER ${CMAKE_CURRENT_LIST_DIR}/musl-static-pie-gcc ${greeting_gnu_gcc} ${greeting_musl_rules})
set(CMAKE_STRIP ${greeting_binutils}-strip)

# What greeting_add_program links statically, and the name its packages give the platform.
set(GREETING_STATIC ON)
set(GREETING_PLATFORM_NAME ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
# The program holds musl, whose licence asks that its notice go with every copy.
set(GREETING_RUNTIME_COPYRIGHT /usr/share/doc/musl/copyright)
# And the GNU compiler's start and end files (crtbeginS.o, crtendS.o), under
# its runtime library exception: the notice of the Debian package that holds
# them, which states the exception, goes with the program too.
execute_process(COMMAND ${greeting_gnu_gcc} -print-file-name=crtbeginS.o
  OUTPUT_VARIABLE greeting_gcc_start OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REAL_PATH "${greeting_gcc_start}" greeting_gcc_start)  # cmake-lint: disable=E1126
execute_process(COMMAND dpkg-query --search "${greeting_gcc_start}"
  OUTPUT_VARIABLE greeting_gcc_package RESULT_VARIABLE greeting_gcc_found OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE ":.*" "" greeting_gcc_package "${greeting_gcc_package}")
if(NOT greeting_gcc_found EQUAL 0 OR NOT EXISTS /usr/share/doc/${greeting_gcc_package}/copyright)
  message(FATAL_ERROR "no Debian package's notice found for ${greeting_gcc_start}, "
    "which the ${CMAKE_SYSTEM_PROCESSOR} program links")
endif()
set(GREETING_COMPILER_RUNTIME_COPYRIGHT /usr/share/doc/${greeting_gcc_package}/copyright)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# 32-bit x86 programs run on a 64-bit x86 kernel; any other foreign one under qemu-user.
if(CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL CMAKE_SYSTEM_PROCESSOR OR
   (CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "x86_64" AND CMAKE_SYSTEM_PROCESSOR STREQUAL "i686"))
  set(greeting_emulator_needed OFF)
else()
  set(greeting_emulator_needed ON)
  find_program(GREETING_QEMU_${CMAKE_SYSTEM_PROCESSOR} ${greeting_qemu})
  if(GREETING_QEMU_${CMAKE_SYSTEM_PROCESSOR})
    set(CMAKE_CROSSCOMPILING_EMULATOR ${GREETING_QEMU_${CMAKE_SYSTEM_PROCESSOR}})
  endif()
endif()
