# Mutants: copies of the program, each with one plausible fault, and the checks that each
# passes only where the case meant to catch that fault fails against it, so that a case that
# cannot fail shows up. The rows are table.cmake; each calls greeting_mutant, defined
# here once for every build that takes part:
#   - the Linux build makes its mutants and checks them;
#   - a Windows or static build's host checks the mutants of the cross build beside it
#     (CrossBuild.cmake), which includes this file to make them, with BUILD_TESTING off;
#   - the Windows host makes and checks the installer's mutants.
#
# greeting_mutant(name platform test find replace failure [LINK library...] [DYNAMIC]
#                 [FIXED_ADDRESS] [IN_SOURCE] [WINE kind...])
# `platform` is linux, static or windows, or a list of them ("linux;static;windows"), for
# the program rebuilt with `find` in src/greeting.cpp replaced by `replace` (an empty `find`
# changes nothing), linked with the LINK libraries besides (DYNAMIC: dynamically;
# FIXED_ADDRESS: at a fixed address, not as a static PIE); or `installer` for the Windows
# installer for all users, `installer_user` for the one for the current user, with `find`
# replaced in its fix-ups (platform/windows/installer-fixups.sql, installer-user-fixups.sql)
# or, with IN_SOURCE, in platform/windows/greeting.wxs. The check mutant.NAME passes only
# where `test` (a GoogleTest case, `footprint` or `hardening`) fails against it with a
# message matching `failure`. Where `test` is a list of cases, each must fail so, in a check
# of its own, mutant.NAME.CASE. A Windows case is checked on each kind of Windows
# (mutant.NAME[.CASE].KIND), or an installer's on the WINE kinds alone.

if(WIN32 OR GREETING_WINDOWS_TOOLCHAIN)
  set(greeting_mutant_platform windows)
elseif(GREETING_STATIC OR GREETING_STATIC_TOOLCHAIN)
  set(greeting_mutant_platform static)
else()
  set(greeting_mutant_platform linux)
endif()
# Where the mutants are made (the Linux build, or a cross build for its host's tests) and
# where they are checked (the Linux build, or the host); the host reads the cross build's
# from the folder that this file's includer has there.
set(greeting_mutant_makes OFF)
set(greeting_mutant_checks ${BUILD_TESTING})
if(NOT BUILD_TESTING OR TARGET greeting)
  set(greeting_mutant_makes ON)
endif()
if(BUILD_TESTING AND NOT TARGET greeting)
  file(RELATIVE_PATH greeting_mutant_folder ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
  set(greeting_mutant_built ${greeting_cross_dir}/${greeting_mutant_folder})
endif()

# greeting_mutant_text(out name file find replace): `file` with `find` replaced by
# `replace` (an empty `find`: unchanged), written as mutants/NAME.EXT in this build; sets
# `out` to its path. A `find` that does not occur stops the configuration.
function(greeting_mutant_text out name file find replace)
  file(READ ${file} text)
  set(mutant "${text}")
  if(NOT find STREQUAL "")
    string(REPLACE "${find}" "${replace}" mutant "${text}")
  endif()
  if(NOT find STREQUAL "" AND mutant STREQUAL text)
    file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR} ${file})
    message(FATAL_ERROR "mutant ${name}: '${find}' does not occur in ${shown}")
  endif()
  get_filename_component(extension ${file} LAST_EXT)
  set(written ${CMAKE_CURRENT_BINARY_DIR}/mutants/${name}${extension})
  file(CONFIGURE OUTPUT ${written} CONTENT "${mutant}" @ONLY)  # cmake-lint: disable=E1126
  set(${out} ${written} PARENT_SCOPE)
endfunction()

# greeting_mutant_program(name find replace [LINK library...] [DYNAMIC] [FIXED_ADDRESS]):
# the executable mutant_NAME, built from src/greeting.cpp with `find` replaced by `replace`,
# as greeting_add_program builds the program.
function(greeting_mutant_program name find replace)
  cmake_parse_arguments(PARSE_ARGV 3 arg "DYNAMIC;FIXED_ADDRESS;IN_SOURCE" "" "LINK;WINE")
  greeting_mutant_text(source ${name} ${PROJECT_SOURCE_DIR}/src/greeting.cpp "${find}" "${replace}")
  if(arg_DYNAMIC)
    # For greeting_add_program, in this function alone: the option, shadowed.
    set(GREETING_STATIC OFF)  # cmake-lint: disable=C0103
  endif()
  if(arg_FIXED_ADDRESS)
    set(GREETING_FIXED_ADDRESS ON)  # cmake-lint: disable=C0103
  endif()
  greeting_add_program(mutant_${name} ${source})
  target_link_libraries(mutant_${name} PRIVATE ${arg_LINK})
endfunction()

# greeting_mutant_installer(name scope find replace [IN_SOURCE]): the installer
# mutant_NAME.msi for `scope` (machine or user), built as the real one is, with the fault in
# its fix-ups or in greeting.wxs; sets `msi` to its path for the caller.
function(greeting_mutant_installer name scope find replace)
  cmake_parse_arguments(PARSE_ARGV 4 arg "IN_SOURCE" "" "WINE")
  if(scope STREQUAL "machine")
    set(fixups ${greeting_installer_fixups})
  else()
    set(fixups ${greeting_installer_user_fixups})
  endif()
  set(faulty ${fixups})
  if(arg_IN_SOURCE)
    set(faulty ${greeting_installer_source})
  endif()
  greeting_mutant_text(mutated ${name} ${faulty} "${find}" "${replace}")
  set(source "")
  if(arg_IN_SOURCE)
    set(source SOURCE ${mutated})
  else()
    set(fixups ${mutated})
  endif()
  set(msi ${greeting_installer_dir}/test/mutant_${name}.msi)
  greeting_add_installer(mutant_${name} ${msi} ${PROJECT_VERSION} ${scope} ${fixups} ${source} ALL)
  add_dependencies(greeting_tests mutant_${name})
  set(msi ${msi} PARENT_SCOPE)
endfunction()

# greeting_mutant_cases(name tests failure argument... [SUFFIX suffix] [PROPERTIES ...]):
# mutant.NAME, or mutant.NAME.CASE for each case where `tests` lists several, with `suffix`
# after it (.KIND under Wine), passing only where the case fails with `failure` when the
# harness is given the arguments (the command that starts the mutant, or its installer);
# PROPERTIES replace greeting_test_properties.
function(greeting_mutant_cases name tests failure)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "SUFFIX" "PROPERTIES")
  set(properties ${greeting_test_properties})
  if(arg_PROPERTIES)
    set(properties ${arg_PROPERTIES})
  endif()
  list(LENGTH tests count)
  foreach(test IN LISTS tests)
    set(check mutant.${name}${arg_SUFFIX})
    if(count GREATER 1)
      set(check mutant.${name}.${test}${arg_SUFFIX})
    endif()
    add_test(NAME ${check} COMMAND greeting_tests --gtest_filter=${test} ${arg_UNPARSED_ARGUMENTS})
    set_tests_properties(${check} PROPERTIES ${properties}
      PASS_REGULAR_EXPRESSION "${failure}.*\\[  FAILED  \\] ${test}")
  endforeach()
endfunction()

# greeting_mutant(): a row of table.cmake, as the header above says.
function(greeting_mutant name platform test find replace failure)
  cmake_parse_arguments(PARSE_ARGV 6 arg "DYNAMIC;FIXED_ADDRESS;IN_SOURCE" "" "LINK;WINE")
  set(kinds ${greeting_wine_kinds})
  if(arg_WINE)
    set(kinds ${arg_WINE})
  endif()
  if(platform MATCHES "^installer(_user)?$")
    # Made and checked by the Windows host alone, which builds the installers.
    if(NOT (greeting_mutant_checks AND GREETING_WINDOWS_TOOLCHAIN))
      return()
    endif()
    set(scope machine)
    if(platform STREQUAL "installer_user")
      set(scope user)
    endif()
    greeting_mutant_installer(${name} ${scope} "${find}" "${replace}" ${ARGN})
    foreach(kind IN LISTS kinds)
      greeting_mutant_cases(${name} "${test}" "${failure}" ${msi}
        SUFFIX .${kind} PROPERTIES ${greeting_installer_test_properties_${kind}} LABELS ${kind})
    endforeach()
    return()
  endif()
  # A sanitized build has no footprint check, and so no use for its mutants.
  if(NOT greeting_mutant_platform IN_LIST platform
     OR (test MATCHES "^(footprint|hardening)$" AND GREETING_SANITIZE))
    return()
  endif()

  if(greeting_mutant_makes)
    greeting_mutant_program(${name} "${find}" "${replace}" ${ARGN})
  endif()
  if(NOT greeting_mutant_checks)
    return()
  endif()
  if(TARGET mutant_${name})
    add_dependencies(greeting_tests mutant_${name})
    set(program $<TARGET_FILE:mutant_${name}>)
    set(object $<TARGET_OBJECTS:mutant_${name}>)
  else()
    set(program ${greeting_mutant_built}/mutant_${name})
    if(greeting_mutant_platform STREQUAL "windows")
      string(APPEND program .exe)
    endif()
    set(object ${greeting_mutant_built}/CMakeFiles/mutant_${name}.dir/mutants/${name}.cpp.o)
  endif()

  if(test MATCHES "^(footprint|hardening)$")
    greeting_add_binary_check(mutant.${name} ${test} ${program} ${object})
    set_tests_properties(mutant.${name} PROPERTIES PASS_REGULAR_EXPRESSION "${failure}")
  elseif(greeting_mutant_platform STREQUAL "windows")
    # In the kind's mutants' lane, beside its cases.
    foreach(kind IN LISTS kinds)
      set(lane ${kind}-mutants)
      greeting_mutant_cases(${name} "${test}" "${failure}" ${greeting_emulator_command_${lane}} ${program}
        SUFFIX .${kind} PROPERTIES ${greeting_test_properties_${lane}} LABELS ${kind})
    endforeach()
  else()
    greeting_mutant_cases(${name} "${test}" "${failure}" ${greeting_emulator_command} ${program})
  endif()
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/table.cmake)
