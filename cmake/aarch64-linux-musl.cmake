# Toolchain: 64-bit Arm Linux, static, against musl (Debian: musl-dev:arm64 g++-aarch64-linux-gnu).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(greeting_musl_gcc aarch64-linux-musl-gcc)
set(greeting_binutils aarch64-linux-gnu)
set(greeting_qemu qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-musl.cmake)
