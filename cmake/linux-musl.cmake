# Toolchain body shared by the static Linux toolchains (cmake/*-linux-musl.cmake): programs
# linked statically against musl with Debian's musl-dev for the target and the GNU cross
# compiler it names, run under qemu-user where this machine cannot run them itself.
# The including file sets CMAKE_SYSTEM_PROCESSOR, greeting_musl_gcc (musl-dev's compiler
# wrapper), greeting_binutils (the GNU triplet of its binutils) and greeting_qemu.
set(CMAKE_SYSTEM_NAME Linux)

# The wrapper runs the GNU compiler with musl's headers, start files and libc in
# place of glibc's. It drives C++ sources as C++; the program needs nothing of
# the C++ runtime, which is built against glibc and is never linked.
set(CMAKE_CXX_COMPILER ${greeting_musl_gcc})
set(CMAKE_STRIP ${greeting_binutils}-strip)

# What greeting_add_program links statically, and the name its packages give the platform.
set(GREETING_STATIC ON)
set(GREETING_PLATFORM_NAME ${CMAKE_SYSTEM_PROCESSOR}-linux-musl)
# The program holds musl, whose licence asks that its notice go with every copy.
set(GREETING_RUNTIME_COPYRIGHT /usr/share/doc/musl/copyright)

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
