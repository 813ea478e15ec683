# Script (cmake -P): checks what the built program depends on and calls.
#   -D PROGRAM=<file> -D FORMAT=elf|pe -D OBJDUMP=<objdump> [-D MAX_BYTES=<n>]
#   ELF only: -D READELF=<readelf> -D OBJECT=<the object file main was compiled to>
#   PE only: -D VERSION=<project version> -D AUTHORS=<copyright holders> -D DESCRIPTION=<text>
# ELF: libc.so.6 is the only needed library, and main calls printf, printf,
# then reads with getc/getchar. A fortified build's printf is __printf_chk,
# glibc's checking printf; a puts or fwrite in its place fails the check.
# It holds on every architecture: main's calls are read from the relocations
# of its object file, where each architecture names every call's target in
# relocations of its own call types, even where the disassembly cannot (MIPS
# calls through a register).
# PE: a 32-bit console image that imports from msvcrt.dll alone, printf and
# getchar among its imports, with a version resource that Windows can show.
cmake_policy(VERSION 3.25)

function(run out)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(expect_equal what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "${what}: expected '${expected}', found '${actual}'")
  endif()
endfunction()

if(FORMAT STREQUAL "elf")
  run(dynamic ${READELF} -d ${PROGRAM})
  string(REGEX MATCHALL "\\(NEEDED\\)[^[]*\\[[^]]*\\]" needed "${dynamic}")
  list(TRANSFORM needed REPLACE ".*\\[(.*)\\]" "\\1")
  expect_equal("needed libraries" "${needed}" "libc.so.6")

  # The relocation types by which each architecture calls a function, or
  # jumps to it in a tail call.
  set(call_types
    R_X86_64_PLT32                   # x86-64, through the PLT
    R_386_PLT32 R_386_PC32           # i386: through the PLT; directly
    R_AARCH64_CALL26 R_AARCH64_JUMP26
    R_ARM_CALL R_ARM_JUMP24 R_ARM_THM_CALL R_ARM_THM_JUMP24  # armel, armhf
    R_MIPS_JALR                      # mips64el: the jalr through $t9 that makes the call
    R_PPC64_REL24 R_PPC64_REL24_NOTOC
    R_390_PLT32DBL                   # s390x
    R_RISCV_CALL_PLT)
  # The compiler's own helpers, which main calls but the program does not.
  set(compiler_helpers
    "__x86\\.get_pc_thunk\\..*")  # i386: reads the program counter, to find the GOT
  run(disassembly ${OBJDUMP} -dr --no-show-raw-insn ${OBJECT})
  string(REGEX MATCH "<main>:\n[^\n]*(\n[^\n]+)*" main "${disassembly}")
  if(main STREQUAL "")
    message(FATAL_ERROR "no main in ${OBJECT}")
  endif()
  string(REGEX MATCHALL "R_[A-Z0-9_]+[ \t]+[A-Za-z_.$][A-Za-z0-9_.$@]*" relocations "${main}")
  set(calls "")
  foreach(relocation IN LISTS relocations)
    string(REGEX REPLACE "[ \t].*" "" type "${relocation}")
    string(REGEX REPLACE ".*[ \t]" "" target "${relocation}")
    if(type IN_LIST call_types)
      list(APPEND calls "${target}")
    endif()
  endforeach()
  foreach(helper IN LISTS compiler_helpers)
    list(FILTER calls EXCLUDE REGEX "^${helper}$")
  endforeach()
  list(FILTER calls EXCLUDE REGEX "^signal$")  # the one platform adaptation
  list(TRANSFORM calls REPLACE "^__printf_chk$" "printf")
  list(TRANSFORM calls REPLACE "^(_IO_getc|getchar)$" "getc")
  expect_equal("calls made by main" "${calls}" "printf;printf;getc")
elseif(FORMAT STREQUAL "pe")
  run(headers ${OBJDUMP} -p ${PROGRAM})
  foreach(needle "file format pei-i386" "(Windows CUI)")
    string(FIND "${headers}" "${needle}" at)
    if(at EQUAL -1)
      message(SEND_ERROR "'${needle}' not in the image's headers")
    endif()
  endforeach()
  string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${headers}")
  list(TRANSFORM dlls REPLACE "DLL Name: " "")
  expect_equal("imported libraries" "${dlls}" "msvcrt.dll")
  foreach(function printf getchar)
    if(NOT headers MATCHES "\n\t[0-9a-f]+\t +[0-9]+  ${function}\n")
      message(SEND_ERROR "${function} is not imported from msvcrt.dll")
    endif()
  endforeach()

  # The version strings, read back from the image: each name is stored as
  # UTF-16 text, followed by its value.
  file(STRINGS ${PROGRAM} texts ENCODING UTF-16LE)
  foreach(entry
      "FileVersion=${VERSION}" "ProductVersion=${VERSION}" "FileDescription=${DESCRIPTION}"
      "ProductName=greeting" "OriginalFilename=greeting.exe" "CompanyName=${AUTHORS}"
      "LegalCopyright=Copyright \\(c\\) [0-9]+ ${AUTHORS}")
    string(REGEX MATCH "^[^=]+" name "${entry}")
    string(REGEX REPLACE "^[^=]+=" "" expected "${entry}")
    list(FIND texts "${name}" at)
    set(value "")
    if(at GREATER -1)
      math(EXPR at "${at} + 1")
      list(GET texts ${at} value)
    endif()
    if(NOT value MATCHES "^${expected}$")
      message(SEND_ERROR "version resource: ${name} is '${value}', expected '${expected}'")
    else()
      message(STATUS "${name}: ${value}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "FORMAT must be elf or pe")
endif()

if(DEFINED MAX_BYTES)
  file(SIZE ${PROGRAM} bytes)
  if(bytes GREATER MAX_BYTES)
    message(SEND_ERROR "${PROGRAM} is ${bytes} bytes, more than ${MAX_BYTES}")
  endif()
  message(STATUS "${PROGRAM}: ${bytes} bytes")
endif()
