# Script (cmake -P): checks what the built program depends on and calls.
#   -D PROGRAM=<file> -D FORMAT=elf|pe -D OBJDUMP=<objdump> [-D READELF=<readelf>] [-D MAX_BYTES=<n>]
#   PE only: -D VERSION=<project version> -D AUTHORS=<copyright holders> -D DESCRIPTION=<text>
# ELF: libc.so.6 is the only needed library, and main calls printf, printf,
# then reads with getc/getchar. A fortified build's printf is __printf_chk,
# glibc's checking printf; a puts or fwrite in its place fails the check.
# PE: a 32-bit console image that imports from msvcrt.dll alone, printf and
# getchar among its imports, with a version resource that Windows can show.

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

  run(disassembly ${OBJDUMP} -d --no-show-raw-insn ${PROGRAM})
  string(REGEX MATCH "<main>:\n[^\n]*(\n[^\n]+)*" main "${disassembly}")
  string(REGEX MATCHALL "call[^<\n]*<[^>@]+" calls "${main}")
  list(TRANSFORM calls REPLACE ".*<" "")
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
