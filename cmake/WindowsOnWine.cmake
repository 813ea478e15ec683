# Host side of the Windows build: greeting.exe is built through the toolchain
# file GREETING_WINDOWS_TOOLCHAIN as an external project (CrossBuild.cmake),
# and the host's tests start it under the toolchain's emulator, Wine.
#
# Sets, for the caller:
#   greeting_program        path of the cross-built program
#   greeting_wine_kinds     the kinds of Windows the cases run on, each in Wine
#                           prefixes of its own (win32, ...); the first is `run`'s
#   greeting_emulator_command_KIND  what starts a Windows program here: Wine in
#                           that kind's own prefix; the program's path follows
#   greeting_run_command    the first kind's command with the program
#   greeting_test_command   the same, for the test harness, with the platform's
#                           GREETING_TEST_LINE_END, GREETING_TEST_END_OF_INPUT_KEYS,
#                           GREETING_TEST_EMULATED and GREETING_TEST_READ_SYSCALL
#   greeting_test_properties_KIND  CTest properties for every case run in that
#                           kind's prefix, where each case is given the command
#                           greeting_emulator_command_KIND and the program
#   greeting_test_dependencies  the targets the tests start: greeting.exe and the installers
#   greeting_test_desktop   ON: the console-window case is built, with the
#                           GREETING_TEST_* paths of its display and tools
#   greeting_installer      path of the Windows installer for all users (target
#                           `installer`, which builds the per-user one too)
#   greeting_user_installer  path of the Windows installer for the current user
#   greeting_add_installer()  builds another installer, as the tests need
# The cases start and install what this build makes, or, where the cache
# variables GREETING_TEST_PROGRAM, GREETING_TEST_INSTALLER and
# GREETING_TEST_USER_INSTALLER name them, another greeting.exe and its two
# installers of the same source and version (a signed release's, which
# tests/signing/wine.py tests so), and the upgrade cases' higher version is
# built from that greeting.exe.

include(${CMAKE_CURRENT_LIST_DIR}/CrossBuild.cmake)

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
# the same loader) runs under WoW64.
set(greeting_wine_kinds win32 win64)
# The programs of Windows itself (cmd, reg, msiexec, start) are started by
# the loader of the system's own kind, greeting_system_wine_KIND: on 64-bit
# Windows the 64-bit ones, which see the files and the registry as they are,
# not as a 32-bit program's are redirected.
set(greeting_system_wine_win32 ${greeting_emulator})
set(greeting_system_wine_win64 ${GREETING_WINE64})
foreach(kind IN LISTS greeting_wine_kinds)
  set(greeting_wine_prefix_${kind} ${PROJECT_BINARY_DIR}/${kind}/prefix)
  set(greeting_emulator_command_${kind} env WINEPREFIX=${greeting_wine_prefix_${kind}}
    WINEARCH=${kind} WINEDEBUG=-all ${greeting_emulator})
endforeach()
list(GET greeting_wine_kinds 0 first_kind)
if(greeting_emulator)
  set(greeting_run_command ${greeting_emulator_command_${first_kind}} ${greeting_program})
else()
  set(greeting_run_command ${CMAKE_COMMAND} -E echo "Wine is needed to run greeting.exe here"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()
set(GREETING_TEST_PROGRAM "" CACHE FILEPATH
  "greeting.exe for the cases to start and the upgrade installers to hold, in place of the build's")
set(GREETING_TEST_INSTALLER "" CACHE FILEPATH
  "The installer for all users that the installer cases install, in place of the build's")
set(GREETING_TEST_USER_INSTALLER "" CACHE FILEPATH
  "The installer for the current user that the installer cases install, in place of the build's")
set(greeting_tested_program ${greeting_program})
if(GREETING_TEST_PROGRAM)
  set(greeting_tested_program ${GREETING_TEST_PROGRAM})
endif()
set(greeting_test_command ${greeting_run_command})
if(greeting_emulator)
  set(greeting_test_command ${greeting_emulator_command_${first_kind}} ${greeting_tested_program})
endif()
set(greeting_test_dependencies greeting_cross installer installer_upgrade installer_user_upgrade)
set(GREETING_TEST_LINE_END "\\r\\n")
set(GREETING_TEST_END_OF_INPUT_KEYS "\\x1a\\r")  # Ctrl-Z, then Enter
set(GREETING_TEST_EMULATED true)
# Wine reads the program's input through descriptors its server hands it, not
# descriptor 0: no syscall shows the wait.
set(GREETING_TEST_READ_SYSCALL kNotShown)
# Wine copes badly with programs started in parallel: one case at a time in
# each prefix. The harness reads the kind from GREETING_TEST_WINE.
foreach(kind IN LISTS greeting_wine_kinds)
  set(greeting_test_properties_${kind} FIXTURES_REQUIRED wine_${kind} RESOURCE_LOCK wine_${kind}
    ENVIRONMENT GREETING_TEST_WINE=${kind})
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
  GREETING_MSIINFO msiinfo msitools GREETING_FAKETIME faketime faketime)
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
      -D MSIINFO=${GREETING_MSIINFO} -D FAKETIME=${GREETING_FAKETIME} -P ${script}
    DEPENDS ${script} ${source} ${fixups} ${files}
    COMMENT "Building the installer ${output}"
    VERBATIM)
  add_custom_target(${target} ${all} DEPENDS ${output})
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

if(NOT BUILD_TESTING)
  return()
endif()

# A Windows user starts the program from the desktop, in a console window of
# its own: that case needs a virtual X display, a way to find the window and
# press a key in it, a screenshot and OCR to read the screenshot.
function(greeting_require_tool variable program package)
  find_program(${variable} ${program})
  if(NOT ${variable})
    message(FATAL_ERROR
      "${program} was not found: the console-window case needs it. Install it (Debian: "
      "apt-get install ${package}) or configure with -DBUILD_TESTING=OFF.")
  endif()
endfunction()
greeting_require_tool(GREETING_XVFB Xvfb xvfb)
greeting_require_tool(GREETING_XDOTOOL xdotool xdotool)
greeting_require_tool(GREETING_IMPORT import imagemagick)
greeting_require_tool(GREETING_CONVERT convert imagemagick)
greeting_require_tool(GREETING_TESSERACT tesseract tesseract-ocr)
execute_process(COMMAND ${GREETING_TESSERACT} --list-langs OUTPUT_VARIABLE languages ERROR_QUIET)
if(NOT languages MATCHES "\neng\n")
  message(FATAL_ERROR
    "tesseract has no English data: the console-window case reads English. Install it "
    "(Debian: apt-get install tesseract-ocr-eng) or configure with -DBUILD_TESTING=OFF.")
endif()
set(greeting_test_desktop ON)

# Each kind's fixtures, in the order they start: the display, then Wine, which
# must know the display from its first program on (the desktop that draws every
# window is started then); stopped in the reverse order after the last case.
# Each kind has a display of its own, on which only its cases draw, one at a
# time: the two kinds' cases run side by side.
set(display_script ${CMAKE_CURRENT_LIST_DIR}/VirtualDisplay.cmake)
find_program(GREETING_WINESERVER wineserver HINTS ${wine_dir} REQUIRED)
set(wine_script ${CMAKE_CURRENT_LIST_DIR}/WinePrefix.cmake)
# One face for the console window on every machine, whatever else is
# installed. The default is fonts-dejavu-core's, which tools/packages.list installs.
set(GREETING_TEST_CONSOLE_FACE "DejaVu Sans Mono" CACHE STRING
  "Font face of the console window in the console-window case")
# GREETING_TEST_WINE_KINDS: what the harness knows of each kind
# (harness/wine_config.hpp.in).
set(GREETING_TEST_WINE_KINDS "")
foreach(kind IN LISTS greeting_wine_kinds)
  set(dir ${PROJECT_BINARY_DIR}/${kind})
  set(display_dir ${dir}/display)
  set(display_file ${display_dir}/display)
  add_test(NAME display_start.${kind}
    COMMAND ${CMAKE_COMMAND} -D ACTION=start -D XVFB=${GREETING_XVFB} -D DIR=${display_dir}
      -P ${display_script})
  add_test(NAME display_stop.${kind}
    COMMAND ${CMAKE_COMMAND} -D ACTION=stop -D DIR=${display_dir} -P ${display_script})
  set_tests_properties(display_start.${kind} PROPERTIES
    FIXTURES_SETUP display_${kind} TIMEOUT 60 LABELS ${kind})
  set_tests_properties(display_stop.${kind} PROPERTIES
    FIXTURES_CLEANUP display_${kind} LABELS ${kind})

  set(wine_args -D PREFIX=${greeting_wine_prefix_${kind}} -D ARCH=${kind}
    -D EMULATOR=${greeting_emulator} -D WINESERVER=${GREETING_WINESERVER}
    -D DISPLAY_FILE=${display_file})
  add_test(NAME wine_start.${kind} COMMAND ${CMAKE_COMMAND} -D ACTION=start ${wine_args}
    -D "CONSOLE_FACE=${GREETING_TEST_CONSOLE_FACE}" -P ${wine_script})
  add_test(NAME wine_stop.${kind}
    COMMAND ${CMAKE_COMMAND} -D ACTION=stop ${wine_args} -P ${wine_script})
  set_tests_properties(wine_start.${kind} PROPERTIES FIXTURES_SETUP wine_${kind}
    FIXTURES_REQUIRED display_${kind} RESOURCE_LOCK wine_${kind} TIMEOUT 300 LABELS ${kind})
  set_tests_properties(wine_stop.${kind} PROPERTIES FIXTURES_CLEANUP wine_${kind}
    FIXTURES_REQUIRED display_${kind} RESOURCE_LOCK wine_${kind} LABELS ${kind})

  # The installer cases install, upgrade and remove greeting: each in a fresh
  # prefix of its own, a copy of one of the kind's that a fixture makes and no
  # program ever runs in, so that nothing one case leaves is seen by another.
  set(template ${dir}/installer-template)
  add_test(NAME wine_installer_template.${kind} COMMAND ${CMAKE_COMMAND} -D ACTION=template
    -D PREFIX=${template} -D ARCH=${kind} -D EMULATOR=${greeting_emulator}
    -D WINESERVER=${GREETING_WINESERVER} -D "CONSOLE_FACE=${GREETING_TEST_CONSOLE_FACE}"
    -P ${wine_script})
  # One of the kind's `wine` fixture's setups, so that the cases need nothing
  # more than the other Wine cases do, the display among it.
  set_tests_properties(wine_installer_template.${kind} PROPERTIES
    FIXTURES_SETUP wine_${kind} RESOURCE_LOCK wine_${kind} TIMEOUT 300 LABELS ${kind})
  # A case in a prefix of its own may run beside the cases in the shared one;
  # those that draw on the display may not (they would find each other's
  # windows and take each other's keys), and use the shared one's properties.
  set(greeting_installer_test_properties_${kind} FIXTURES_REQUIRED wine_${kind}
    RESOURCE_LOCK installer_${kind} ENVIRONMENT GREETING_TEST_WINE=${kind})

  string(APPEND GREETING_TEST_WINE_KINDS "\n    {\"${kind}\", R\"(${greeting_system_wine_${kind}})\", "
    "R\"(${display_file})\", R\"(${dir}/screenshots)\", R\"(${template})\", "
    "R\"(${dir}/installer-cases)\", R\"(${dir}/installer-logs)\"},")
endforeach()

# The upgrade and the downgrade need a second build of each installer, the
# same but for a higher version.
math(EXPR upgrade_patch "${PROJECT_VERSION_PATCH} + 1")
set(GREETING_TEST_UPGRADE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${upgrade_patch})
greeting_windows_files(${GREETING_TEST_UPGRADE_VERSION})
set(greeting_upgrade_installer ${greeting_installer_dir}/test/${greeting_msi_name})
greeting_add_installer(installer_upgrade ${greeting_upgrade_installer}
  ${GREETING_TEST_UPGRADE_VERSION} machine ${greeting_installer_fixups} PROGRAM ${greeting_tested_program} ALL)
set(greeting_user_upgrade_installer ${greeting_installer_dir}/test/${greeting_user_msi_name})
greeting_add_installer(installer_user_upgrade ${greeting_user_upgrade_installer}
  ${GREETING_TEST_UPGRADE_VERSION} user ${greeting_installer_user_fixups} PROGRAM ${greeting_tested_program} ALL)
# The installers the cases install: the build's, or those the cache names.
set(greeting_tested_installer ${greeting_installer})
if(GREETING_TEST_INSTALLER)
  set(greeting_tested_installer ${GREETING_TEST_INSTALLER})
endif()
set(greeting_tested_user_installer ${greeting_user_installer})
if(GREETING_TEST_USER_INSTALLER)
  set(greeting_tested_user_installer ${GREETING_TEST_USER_INSTALLER})
endif()
