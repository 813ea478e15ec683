# Flags for the project's own targets, as INTERFACE libraries to link against.
#   greeting_warnings    warnings (-Werror comes from CMAKE_COMPILE_WARNING_AS_ERROR)
#   greeting_shipped     hardening and reproducibility, for the program itself
#   greeting_sanitizers  AddressSanitizer and UBSan when GREETING_SANITIZE is on

option(GREETING_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(greeting_warnings INTERFACE)
target_compile_options(greeting_warnings INTERFACE -Wall -Wextra -Wpedantic)

add_library(greeting_shipped INTERFACE)
# No build folder in the output: two builds of one commit in different
# folders give the same bytes.
target_compile_options(greeting_shipped INTERFACE
  -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
  -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
if(WIN32)
  target_link_options(greeting_shipped INTERFACE
    LINKER:--dynamicbase      # relocatable: ASLR
    LINKER:--nxcompat         # data is not executable: DEP
    LINKER:--no-insert-timestamp)
else()
  # As a distribution hardens a program. None of it adds a library: the
  # checks call into libc, and the rest is in how the image is linked.
  target_compile_options(greeting_shipped INTERFACE
    -fstack-protector-strong
    -fstack-clash-protection
    $<$<STREQUAL:${CMAKE_SYSTEM_PROCESSOR},x86_64>:-fcf-protection>)
  if(NOT GREETING_SANITIZE)
    # Fortified libc calls in optimised builds. For this program that turns
    # printf into __printf_chk, glibc's checking printf; it stays a
    # formatted print of the same text, never puts or fwrite.
    target_compile_definitions(greeting_shipped INTERFACE
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
  endif()
  target_link_options(greeting_shipped INTERFACE
    LINKER:-z,relro LINKER:-z,now  # full RELRO
    LINKER:-z,noexecstack)
endif()

add_library(greeting_sanitizers INTERFACE)
if(GREETING_SANITIZE)
  set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(greeting_sanitizers INTERFACE ${sanitize})
  target_link_options(greeting_sanitizers INTERFACE ${sanitize})
endif()
