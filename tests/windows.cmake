# The Windows cases' fixtures and installers, included by tests/CMakeLists.txt
# in the Windows build (cmake/WindowsOnWine.cmake builds greeting.exe and its
# installers, and names each kind of Windows's Wine prefix).
#
# Sets, for the cases:
#   GREETING_XVFB, GREETING_XDOTOOL, GREETING_IMPORT, GREETING_CONVERT,
#   GREETING_TESSERACT, GREETING_WINESERVER  the console-window and installer
#                           cases' tools
#   greeting_installer_test_properties_KIND  CTest properties of an installer
#                           case of that kind, in a prefix of its own
#   GREETING_TEST_WINE_KINDS  each kind's row of harness/wine_config.hpp.in
#   greeting_tested_installer, greeting_tested_user_installer  the installers
#                           the cases install (the cache's GREETING_TEST_INSTALLER
#                           and GREETING_TEST_USER_INSTALLER, or the build's)
#   greeting_upgrade_installer, greeting_user_upgrade_installer  the same at
#                           GREETING_TEST_UPGRADE_VERSION, one patch higher,
#                           whose targets greeting_test_dependencies gains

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

# Each kind's fixtures, in the order they start: the display, then Wine, which
# must know the display from its first program on (the desktop that draws every
# window is started then); stopped in the reverse order after the last case.
# Each kind has a display of its own, on which only its cases draw, one at a
# time: the two kinds' cases run side by side.
set(display_script ${CMAKE_CURRENT_LIST_DIR}/fixtures/display.cmake)
find_program(GREETING_WINESERVER wineserver HINTS ${wine_dir} REQUIRED)
set(wine_script ${CMAKE_CURRENT_LIST_DIR}/fixtures/wine_prefix.cmake)
# One face for the console window on every machine, whatever else is
# installed. The default is fonts-dejavu-core's, which tools/packages.list installs.
set(GREETING_TEST_CONSOLE_FACE "DejaVu Sans Mono" CACHE STRING
  "Font face of the console window in the console-window case")
# Where the Wine prefixes' templates and the DLLs they share are kept: one
# store for every build of a clone (the suite hands GREETING_WINE_STORE to
# its tests), or the build's own.
set(store $ENV{GREETING_WINE_STORE})
if(NOT store)
  set(store ${PROJECT_BINARY_DIR}/wine-store)
endif()
set(GREETING_TEST_WINE_STORE ${store} CACHE PATH
  "Where the Wine prefixes' templates and their shared DLLs are kept")
# GREETING_TEST_WINE_KINDS: what the harness knows of each lane and its kind
# (harness/wine_config.hpp.in).
set(GREETING_TEST_WINE_KINDS "")
set(kind_template ${CMAKE_CURRENT_SOURCE_DIR}/harness/wine_kind.hpp.in)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kind_template})
file(READ ${kind_template} kind_row)
foreach(kind IN LISTS greeting_wine_kinds)
  # Every prefix of the kind is a copy of its template, in the store that
  # the suite's builds share (GREETING_WINE_STORE), which a fixture makes
  # where it is not there yet, and another checks once the cases of all
  # the kind's lanes have run.
  set(store_args -D STORE=${GREETING_TEST_WINE_STORE} -D ARCH=${kind} -D EMULATOR=${greeting_emulator}
    -D WINESERVER=${GREETING_WINESERVER})
  add_test(NAME wine_template.${kind} COMMAND ${CMAKE_COMMAND} -D ACTION=template ${store_args}
    -D "CONSOLE_FACE=${GREETING_TEST_CONSOLE_FACE}" -P ${wine_script})
  add_test(NAME wine_check.${kind}
    COMMAND ${CMAKE_COMMAND} -D ACTION=check ${store_args} -P ${wine_script})
  # One of each lane's `wine` fixture's setups, so that the cases need nothing
  # more than the other Wine cases do, the display among it.
  list(TRANSFORM greeting_wine_lanes_${kind} PREPEND wine_ OUTPUT_VARIABLE fixtures)
  set_tests_properties(wine_template.${kind} PROPERTIES
    FIXTURES_SETUP "${fixtures}" TIMEOUT 900 LABELS ${kind})
  set_tests_properties(wine_check.${kind} PROPERTIES
    FIXTURES_CLEANUP "${fixtures}" TIMEOUT 300 LABELS ${kind})

  # The installer cases install, upgrade and remove greeting: each in a fresh
  # prefix of its own, a copy of the template, so that nothing one case
  # leaves is seen by another.
  # A case in a prefix of its own may run beside the cases in the shared one;
  # those that draw on the display may not (they would find each other's
  # windows and take each other's keys), and use the shared one's properties.
  set(greeting_installer_test_properties_${kind} FIXTURES_REQUIRED wine_${kind}
    RESOURCE_LOCK installer_${kind} ENVIRONMENT GREETING_TEST_WINE=${kind})
endforeach()

# Each lane's display, and its prefix with its server.
foreach(lane IN LISTS greeting_wine_lanes)
  set(kind ${greeting_wine_kind_${lane}})
  set(dir ${greeting_wine_dir_${lane}})
  set(display_dir ${dir}/display)
  set(display_file ${display_dir}/display)
  add_test(NAME display_start.${lane}
    COMMAND ${CMAKE_COMMAND} -D ACTION=start -D XVFB=${GREETING_XVFB} -D DIR=${display_dir}
      -P ${display_script})
  add_test(NAME display_stop.${lane}
    COMMAND ${CMAKE_COMMAND} -D ACTION=stop -D DIR=${display_dir} -P ${display_script})
  set_tests_properties(display_start.${lane} PROPERTIES
    FIXTURES_SETUP display_${lane} TIMEOUT 60 LABELS ${kind})
  set_tests_properties(display_stop.${lane} PROPERTIES
    FIXTURES_CLEANUP display_${lane} LABELS ${kind})

  set(wine_args -D PREFIX=${greeting_wine_prefix_${lane}} -D STORE=${GREETING_TEST_WINE_STORE}
    -D ARCH=${kind} -D EMULATOR=${greeting_emulator} -D WINESERVER=${GREETING_WINESERVER})
  add_test(NAME wine_start.${lane} COMMAND ${CMAKE_COMMAND} -D ACTION=start ${wine_args}
    -D DISPLAY_FILE=${display_file} -P ${wine_script})
  add_test(NAME wine_stop.${lane}
    COMMAND ${CMAKE_COMMAND} -D ACTION=stop ${wine_args} -P ${wine_script})
  set_tests_properties(wine_start.${lane} PROPERTIES FIXTURES_SETUP wine_${lane}
    FIXTURES_REQUIRED display_${lane} DEPENDS wine_template.${kind} RESOURCE_LOCK wine_${lane}
    TIMEOUT 300 LABELS ${kind})
  set_tests_properties(wine_stop.${lane} PROPERTIES FIXTURES_CLEANUP wine_${lane}
    FIXTURES_REQUIRED display_${lane} RESOURCE_LOCK wine_${lane} LABELS ${kind})

  # The lane's row of the harness's table (harness/wine_kind.hpp.in).
  set(system_wine ${greeting_system_wine_${kind}})
  set(template ${GREETING_TEST_WINE_STORE}/${kind})
  string(CONFIGURE "${kind_row}" row @ONLY)
  string(APPEND GREETING_TEST_WINE_KINDS "${row}")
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
list(APPEND greeting_test_dependencies installer_upgrade installer_user_upgrade)
# The installers the cases install: the build's, or those the cache names.
greeting_tested(greeting_tested_installer GREETING_TEST_INSTALLER ${greeting_installer}
  "The installer for all users that the installer cases install, in place of the build's")
greeting_tested(greeting_tested_user_installer GREETING_TEST_USER_INSTALLER ${greeting_user_installer}
  "The installer for the current user that the installer cases install, in place of the build's")
