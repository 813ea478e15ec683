# Toolchain: 64-bit x86 Linux, static, against musl (Debian: musl-dev).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(greeting_musl_gcc x86_64-linux-musl-gcc)
set(greeting_binutils x86_64-linux-gnu)
set(greeting_qemu qemu-x86_64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
