# Script (cmake -P): checks what the built program depends on and calls.
#   -D PROGRAM=<file> -D FORMAT=elf|pe -D PYTHON=<python3 with the format's reader>
#   [-D MAX_BYTES=<n>]
#   ELF only: -D OBJECT=<the object file main was compiled to> [-D LINKAGE=static]
#   PE only: -D VERSION=<project version> -D AUTHORS=<copyright holders> -D DESCRIPTION=<text>
# The files are read by footprint.py, beside this script, with readers of
# their formats (pyelftools for ELF, pefile for PE), not from a print-out of
# binutils, whose layout changes between its versions.
# ELF: libc.so.6 is the only needed library (LINKAGE=static: none, and no
# program interpreter either), and main calls printf, printf, then reads with
# getc/getchar. A fortified build's printf is __printf_chk,
# glibc's checking printf; a puts or fwrite in its place fails the check.
# It holds on every architecture: main's calls are read from the relocations
# of its object file, where each architecture names every call's target in
# relocations of its own call types, even where the disassembly cannot (MIPS
# calls through a register).
# PE: a 32-bit console image that imports from msvcrt.dll alone, printf and
# getchar among its imports, with a version resource that Windows can show.
#
# -D CHECK=hardening checks instead that PROGRAM is hardened as a distribution
# ships it: ELF a position-independent executable (ET_DYN, flagged PIE, as
# the linker flags a static PIE too), full RELRO (a RELRO segment, bound now),
# a stack that is not executable, and fortified libc calls (__printf_chk;
# LINKAGE=static: none, as they are glibc's and musl has no such calls); PE
# relocatable for ASLR (DYNAMIC_BASE and its .reloc section) and data not
# executable (NX_COMPAT).
cmake_policy(VERSION 3.25)

# read(out what file): what footprint.py reads out of `file`, as JSON.
function(read out what file)
  execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/footprint.py ${what} ${file}
    OUTPUT_VARIABLE text RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "reading ${file} failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# json_list(out json key...): the strings of the array at `key...`, as a list.
function(json_list out json)
  string(JSON count LENGTH "${json}" ${ARGN})
  set(items "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})  # cmake-lint: disable=E1120
      string(JSON item GET "${json}" ${ARGN} ${i})
      list(APPEND items "${item}")
    endforeach()
  endif()
  set(${out} "${items}" PARENT_SCOPE)
endfunction()

# expect_equal(what actual expected): fails, naming `what`, where the two differ.
function(expect_equal what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    message(SEND_ERROR "${what}: expected '${expected}', found '${actual}'")
  endif()
endfunction()

# expect_in(what list item...): every item is in the list.
function(expect_in what list)
  foreach(item IN LISTS ARGN)
    if(NOT item IN_LIST list)
      message(SEND_ERROR "${what}: no ${item} in '${list}'")
    endif()
  endforeach()
endfunction()

if(CHECK STREQUAL "hardening" AND FORMAT STREQUAL "elf")
  read(program hardening ${PROGRAM})
  string(JSON type GET "${program}" type)
  string(JSON stack GET "${program}" stack)
  json_list(segments "${program}" segments)
  json_list(flags "${program}" flags)
  json_list(flags_1 "${program}" flags_1)
  json_list(imports "${program}" imports)
  expect_equal("position-independent executable: type" "${type}" "ET_DYN")
  expect_in("position-independent executable: DT_FLAGS_1" "${flags_1}" PIE)
  expect_in("RELRO: segments" "${segments}" PT_GNU_RELRO)
  if(NOT "BIND_NOW" IN_LIST flags AND NOT "NOW" IN_LIST flags_1)
    message(SEND_ERROR "full RELRO: not bound now (DT_FLAGS '${flags}', DT_FLAGS_1 '${flags_1}')")
  endif()
  expect_equal("non-executable stack: PT_GNU_STACK" "${stack}" "RW")
  if(NOT LINKAGE STREQUAL "static")
    expect_in("fortified libc calls (_FORTIFY_SOURCE): imports" "${imports}" __printf_chk)
  endif()
  message(STATUS "${PROGRAM}: ${type}, DT_FLAGS '${flags}', DT_FLAGS_1 '${flags_1}', stack ${stack}")
  return()
elseif(CHECK STREQUAL "hardening" AND FORMAT STREQUAL "pe")
  read(image pe ${PROGRAM})
  json_list(characteristics "${image}" dll_characteristics)
  json_list(sections "${image}" sections)
  expect_in("ASLR: DLL characteristics" "${characteristics}" IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE)
  expect_in("relocations kept for ASLR: sections" "${sections}" .reloc)
  expect_in("DEP: DLL characteristics" "${characteristics}" IMAGE_DLLCHARACTERISTICS_NX_COMPAT)
  message(STATUS "${PROGRAM}: '${characteristics}', sections '${sections}'")
  return()
endif()

if(FORMAT STREQUAL "elf")
  read(dynamic needed ${PROGRAM})
  json_list(needed "${dynamic}" needed)
  string(JSON interpreter GET "${dynamic}" interpreter)
  if(LINKAGE STREQUAL "static")
    expect_equal("needed libraries" "${needed}" "")
    expect_equal("program interpreter" "${interpreter}" "")
  else()
    expect_equal("needed libraries" "${needed}" "libc.so.6")
  endif()
  message(STATUS "needed libraries: '${needed}', program interpreter: '${interpreter}'")

  # main's calls: the targets of its relocations of the call types of the
  # object's architecture (footprint.py has the table).
  read(object calls ${OBJECT})
  string(JSON machine GET "${object}" machine)
  json_list(calls "${object}" calls)
  message(STATUS "calls made by main (${machine}): ${calls}")
  # The compiler's own helpers, which main calls but the program does not.
  set(compiler_helpers
    "__x86\\.get_pc_thunk\\..*")  # i386: reads the program counter, to find the GOT
  foreach(helper IN LISTS compiler_helpers)
    list(FILTER calls EXCLUDE REGEX "^${helper}$")
  endforeach()
  list(FILTER calls EXCLUDE REGEX "^signal$")  # the one platform adaptation
  list(TRANSFORM calls REPLACE "^__printf_chk$" "printf")
  list(TRANSFORM calls REPLACE "^(_IO_getc|getchar)$" "getc")
  expect_equal("calls made by main" "${calls}" "printf;printf;getc")
elseif(FORMAT STREQUAL "pe")
  read(image pe ${PROGRAM})
  foreach(field machine optional_header subsystem)
    string(JSON ${field} GET "${image}" ${field})
  endforeach()
  expect_equal("machine" "${machine}" "IMAGE_FILE_MACHINE_I386")
  expect_equal("optional header" "${optional_header}" "PE32")
  expect_equal("subsystem" "${subsystem}" "IMAGE_SUBSYSTEM_WINDOWS_CUI")

  string(JSON dll_count LENGTH "${image}" imports)
  set(dlls "")
  set(from_msvcrt "")
  if(dll_count GREATER 0)
    math(EXPR last "${dll_count} - 1")
    foreach(i RANGE ${last})  # cmake-lint: disable=E1120
      string(JSON dll GET "${image}" imports ${i} dll)
      list(APPEND dlls "${dll}")
      if(dll STREQUAL "msvcrt.dll")
        json_list(functions "${image}" imports ${i} functions)
        list(APPEND from_msvcrt ${functions})
      endif()
    endforeach()
  endif()
  expect_equal("imported libraries" "${dlls}" "msvcrt.dll")
  message(STATUS "imported from msvcrt.dll: ${from_msvcrt}")
  foreach(function printf getchar)
    if(NOT function IN_LIST from_msvcrt)
      message(SEND_ERROR "${function} is not imported from msvcrt.dll")
    endif()
  endforeach()

  # The version strings, read from the image's version resource.
  foreach(entry
      "FileVersion=${VERSION}" "ProductVersion=${VERSION}" "FileDescription=${DESCRIPTION}"
      "ProductName=greeting" "OriginalFilename=greeting.exe" "CompanyName=${AUTHORS}"
      "LegalCopyright=Copyright \\(c\\) [0-9]+ ${AUTHORS}")
    string(REGEX MATCH "^[^=]+" name "${entry}")
    string(REGEX REPLACE "^[^=]+=" "" expected "${entry}")
    string(JSON value ERROR_VARIABLE missing GET "${image}" version ${name})
    if(missing)
      set(value "")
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
