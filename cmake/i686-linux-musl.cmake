# Toolchain: 32-bit x86 Linux, static, against musl (Debian: musl-dev:i386 g++-i686-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(greeting_musl_gcc i386-linux-musl-gcc)
set(greeting_binutils i686-linux-gnu)
set(greeting_qemu qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
