# Host side of the Windows build: greeting.exe is built through the toolchain
# file GREETING_WINDOWS_TOOLCHAIN as an external project (CrossBuild.cmake),
# and the host's tests start it under the toolchain's emulator, Wine.
#
# Sets, for the caller:
#   greeting_program        path of the cross-built program
#   greeting_wine_kinds     the kinds of Windows the cases run on, each in Wine
#                           prefixes of its own (win32, ...); the first is `run`'s
#   greeting_wine_lanes     where the cases of each kind run one at a time:
#                           the kind's own (KIND), its mutants' (KIND-mutants)
#                           and its installers' on the display (KIND-desktop),
#                           each with a prefix and a display of its own;
#                           greeting_wine_kind_LANE is the lane's kind, and
#                           greeting_wine_lanes_KIND the kind's lanes
#   greeting_emulator_command_LANE  what starts a Windows program here: Wine in
#                           that lane's own prefix; the program's path follows
#   greeting_run_command    the first kind's command with the program
#   greeting_test_command   the same, for the test harness, with the platform's
#                           GREETING_TEST_LINE_END, GREETING_TEST_END_OF_INPUT_KEYS,
#                           GREETING_TEST_EMULATED and GREETING_TEST_READ_SYSCALL
#   greeting_test_properties_LANE  CTest properties for every case run in that
#                           lane's prefix, where each case is given the command
#                           greeting_emulator_command_LANE and the program
#   greeting_test_dependencies  the targets the tests start: greeting.exe and the installers
#                           (tests/windows.cmake adds the upgrade cases' own)
#   greeting_system_wine_KIND  the loader of that kind's own programs (cmd, reg, msiexec)
#   greeting_installer      path of the Windows installer for all users (target
#                           `installer`, which builds the per-user one too)
#   greeting_user_installer  path of the Windows installer for the current user
#   greeting_add_installer()  builds another installer, as the tests need
#   greeting_tested()       what a case takes: the build's file or the cache's
# The cases start and install what this build makes, or, where the cache
# variables GREETING_TEST_PROGRAM, GREETING_TEST_INSTALLER and
# GREETING_TEST_USER_INSTALLER name them, another greeting.exe and its two
# installers of the same source and version (a signed release's, which
# tests/signing/wine.py tests so), and the upgrade cases' higher version is
# built from that greeting.exe. The cases' fixtures, and the installers
# they install, are tests/windows.cmake's.

include(${CMAKE_CURRENT_LIST_DIR}/CrossBuild.cmake)

# greeting_tested(VAR CACHE_VARIABLE BUILDS "doc"): sets VAR to the file the
# cache variable names, or where it names none to BUILDS, the build's own.
function(greeting_tested var cache_variable builds doc)
  set(${cache_variable} "" CACHE FILEPATH "${doc}")
  if(${cache_variable})
    set(${var} ${${cache_variable}} PARENT_SCOPE)
  else()
    set(${var} ${builds} PARENT_SCOPE)
  endif()
endfunction()

greeting_toolchain_settings(${GREETING_WINDOWS_TOOLCHAIN} CMAKE_CROSSCOMPILING_EMULATOR greeting_emulator)
if(NOT greeting_emulator AND BUILD_TESTING)
  message(FATAL_ERROR
    "Wine was not found: the tests run greeting.exe under it. Install it (Debian: "
    "dpkg --add-architecture i386; apt-get update; apt-get install wine wine32:i386) "
    "or configure with -DBUILD_TESTING=OFF to build greeting.exe alone.")
endif()
# On 64-bit Windows the 32-bit program runs under WoW64, which Wine does
# with its 64-bit loader beside the 32-bit one; Debian's wine64 puts it in
# /usr/lib/wine, off the PATH.
if(greeting_emulator)
  get_filename_component(wine_dir ${greeting_emulator} DIRECTORY)
  find_program(GREETING_WINE64 wine64 HINTS ${wine_dir} PATHS /usr/lib/wine)
endif()
if(NOT GREETING_WINE64 AND BUILD_TESTING)
  message(FATAL_ERROR
    "Wine's 64-bit loader, wine64, was not found: the tests run greeting.exe on 64-bit "
    "Windows too, under WoW64. Install it (Debian: apt-get install wine64) "
    "or configure with -DBUILD_TESTING=OFF to build greeting.exe alone.")
endif()

set(greeting_cross_dir ${PROJECT_BINARY_DIR}/windows)
set(greeting_program ${greeting_cross_dir}/greeting.exe)

greeting_cross_build(greeting_cross ${GREETING_WINDOWS_TOOLCHAIN} ${greeting_cross_dir} ${greeting_program})

# Wine keeps its state in a prefix: one for each kind of Windows inside the
# build folder (KIND/prefix), never the user's own, with Wine's diagnostics
# kept off the program's standard error. win32 is 32-bit Windows; win64 is
# 64-bit Windows, which nearly every user has, where the program (started by
# the same loader) runs under WoW64. Wine reads the program's Unix path in
# the character set of the locale it is given, and a case that gives the
# program no environment at all would give it none: UTF-8 always, so that a
# path beyond ASCII opens whatever the environment.
set(greeting_wine_kinds win32 win64)
# The programs of Windows itself (cmd, reg, msiexec, start) are started by
# the loader of the system's own kind, greeting_system_wine_KIND: on 64-bit
# Windows the 64-bit ones, which see the files and the registry as they are,
# not as a 32-bit program's are redirected.
set(greeting_system_wine_win32 ${greeting_emulator})
set(greeting_system_wine_win64 ${GREETING_WINE64})
# The mutants that the display shows (a console window that stays blank waits
# out the case's whole limit) and the installer cases on the display run
# beside the kind's other cases, each in a lane of their own: a prefix costs
# a copy of the kind's template, a few megabytes.
set(greeting_wine_lanes "")
foreach(kind IN LISTS greeting_wine_kinds)
  set(greeting_wine_lanes_${kind} ${kind} ${kind}-mutants ${kind}-desktop)
  list(APPEND greeting_wine_lanes ${greeting_wine_lanes_${kind}})
  set(greeting_wine_dir_${kind} ${PROJECT_BINARY_DIR}/${kind})
  foreach(lane mutants desktop)
    set(greeting_wine_dir_${kind}-${lane} ${PROJECT_BINARY_DIR}/${kind}/${lane})
  endforeach()
  foreach(lane IN LISTS greeting_wine_lanes_${kind})
    set(greeting_wine_kind_${lane} ${kind})
  endforeach()
endforeach()
foreach(lane IN LISTS greeting_wine_lanes)
  set(greeting_wine_prefix_${lane} ${greeting_wine_dir_${lane}}/prefix)
  set(greeting_emulator_command_${lane} env WINEPREFIX=${greeting_wine_prefix_${lane}}
    WINEARCH=${greeting_wine_kind_${lane}} WINEDEBUG=-all LC_ALL=C.UTF-8 ${greeting_emulator})
endforeach()
list(GET greeting_wine_kinds 0 first_kind)
if(greeting_emulator)
  set(greeting_run_command ${greeting_emulator_command_${first_kind}} ${greeting_program})
else()
  set(greeting_run_command ${CMAKE_COMMAND} -E echo "Wine is needed to run greeting.exe here"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
greeting_tested(greeting_tested_program GREETING_TEST_PROGRAM ${greeting_program}
  "greeting.exe for the cases to start and the upgrade installers to hold, in place of the build's")
set(greeting_test_command ${greeting_run_command})
if(greeting_emulator)
  set(greeting_test_command ${greeting_emulator_command_${first_kind}} ${greeting_tested_program})
endif()
set(greeting_test_dependencies greeting_cross installer)
set(GREETING_TEST_LINE_END "\\r\\n")
set(GREETING_TEST_END_OF_INPUT_KEYS "\\x1a\\r")  # Ctrl-Z, then Enter
set(GREETING_TEST_EMULATED true)
# Wine reads the program's input through descriptors its server hands it, not
# descriptor 0: no syscall shows the wait.
set(GREETING_TEST_READ_SYSCALL kNotShown)
# Wine copes badly with programs started in parallel: one case at a time in
# each prefix. The harness reads the lane from GREETING_TEST_WINE.
foreach(lane IN LISTS greeting_wine_lanes)
  set(greeting_test_properties_${lane} FIXTURES_REQUIRED wine_${lane} RESOURCE_LOCK wine_${lane}
    ENVIRONMENT GREETING_TEST_WINE=${lane})
endforeach()

# The Windows installers, greeting-VERSION-win32.msi for all users and
# greeting-VERSION-win32-user.msi for the current user alone: the same greeting.exe,
# README.txt and LICENSE.txt as the zip, from one source by
# platform/windows/installer.cmake, each with its fix-ups; tools/release builds
# both through the target `installer`. The tests install them, so with them
# they are built by default and their tools must be there. Two packages, not
# one for both scopes (ALLUSERS=2 and MSIINSTALLPERUSER): Wine's msiexec
# ignores MSIINSTALLPERUSER and installs such a package for all users, so its
# per-user install could not be tested here.
set(greeting_installer_tools
  GREETING_WIXL wixl wixl GREETING_MSIBUILD msibuild msitools
  GREETING_MSIINFO msiinfo msitools GREETING_FAKETIME faketime faketime GREETING_AWK awk mawk)
# Without the tests, a missing tool fails only the target `installer`.
set(greeting_installer_missing "")
while(greeting_installer_tools)
  list(POP_FRONT greeting_installer_tools variable program package)
  find_program(${variable} ${program})
  if(NOT ${variable} AND BUILD_TESTING)
    message(FATAL_ERROR
      "${program} was not found: the Windows installer, which the tests install, is built "
      "with it. Install it (Debian: apt-get install ${package}) or configure with "
      "-DBUILD_TESTING=OFF.")
  elseif(NOT ${variable})
    string(APPEND greeting_installer_missing
      "${program} was not found: the Windows installer is built with it. "
      "Install it (Debian: apt-get install ${package}). ")
  endif()
endwhile()
set(greeting_installer_dir ${PROJECT_BINARY_DIR}/installer)
include(${CMAKE_CURRENT_LIST_DIR}/WindowsFiles.cmake)
greeting_windows_files(${PROJECT_VERSION})
set(greeting_installer ${greeting_installer_dir}/${greeting_msi_name})
set(greeting_user_installer ${greeting_installer_dir}/${greeting_user_msi_name})
set(greeting_installer_source ${PROJECT_SOURCE_DIR}/platform/windows/greeting.wxs)
set(greeting_installer_fixups ${PROJECT_SOURCE_DIR}/platform/windows/installer-fixups.sql)
set(greeting_installer_user_fixups ${PROJECT_SOURCE_DIR}/platform/windows/installer-user-fixups.sql)
set(greeting_installer_documents ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt)
set(greeting_installer_files ${greeting_program} ${greeting_installer_documents})

# greeting_add_installer(target output version scope fixups [SOURCE wxs] [PROGRAM exe] [ALL]):
# the target that builds the installer `output` for `version` and `scope` (machine:
# all users; user: the current user), with the fix-ups file `fixups`, from
# greeting.wxs or another source `wxs`, holding the build's greeting.exe or another `exe`.
function(greeting_add_installer target output version scope fixups)
  cmake_parse_arguments(PARSE_ARGV 5 arg "ALL" "SOURCE;PROGRAM" "")
  set(source ${greeting_installer_source})
  if(arg_SOURCE)
    set(source ${arg_SOURCE})
  endif()
  set(files ${greeting_installer_files})
  if(arg_PROGRAM)
    set(files ${arg_PROGRAM} ${greeting_installer_documents})
  endif()
  set(all "")
  if(arg_ALL)
    set(all ALL)
  endif()
  set(script ${PROJECT_SOURCE_DIR}/platform/windows/installer.cmake)
  set(reader ${PROJECT_SOURCE_DIR}/platform/windows/msi-columns.awk)
  set(missing "")
  if(greeting_installer_missing)
    set(missing COMMAND ${CMAKE_COMMAND} -E echo "${greeting_installer_missing}" COMMAND ${CMAKE_COMMAND} -E false)
  endif()
  add_custom_command(OUTPUT ${output} ${missing}
    COMMAND ${CMAKE_COMMAND} -D OUTPUT=${output} -D WORK=${greeting_installer_dir}/work/${target}
      -D VERSION=${version} -D SCOPE=${scope}
      -D MANUFACTURER=${greeting_authors} -D DESCRIPTION=${PROJECT_DESCRIPTION}
      -D SOURCE=${source} -D FIXUPS=${fixups}
      "-D FILES=${files}"
      -D WIXL=${GREETING_WIXL} -D MSIBUILD=${GREETING_MSIBUILD}
      -D MSIINFO=${GREETING_MSIINFO} -D FAKETIME=${GREETING_FAKETIME} -D AWK=${GREETING_AWK}
      -P ${script}
    DEPENDS ${script} ${reader} ${source} ${fixups} ${files}
    COMMENT "Building the installer ${output}"
    VERBATIM)
  add_custom_target(${target} ${all} DEPENDS ${output} COMMENT "The installer ${output}")
  add_dependencies(${target} greeting_cross)
endfunction()
set(greeting_installer_all "")
if(BUILD_TESTING)
  set(greeting_installer_all ALL)
endif()
greeting_add_installer(installer_user ${greeting_user_installer} ${PROJECT_VERSION} user
  ${greeting_installer_user_fixups} ${greeting_installer_all})
greeting_add_installer(installer ${greeting_installer} ${PROJECT_VERSION} machine
  ${greeting_installer_fixups} ${greeting_installer_all})
add_dependencies(installer installer_user)
