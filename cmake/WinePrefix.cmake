# Script (cmake -P): starts or stops Wine for the tests, in the prefix PREFIX.
#   -D ACTION=start -D PREFIX=<dir> -D ARCH=<win32|win64> -D EMULATOR=<wine>
#      -D WINESERVER=<wineserver> [-D DISPLAY_FILE=<file holding an X display>]
#      [-D CONSOLE_FACE=<font face>]
#     starts a wineserver that stays up until stopped, and creates the prefix
#     (32-bit Windows, or 64-bit: ARCH) or brings it up to date. Windows are
#     drawn on the display DISPLAY_FILE names; without one, Wine draws none.
#     Console windows use CONSOLE_FACE, which must be a font installed for Wine.
#   -D ACTION=stop ...: stops that wineserver and every process in the prefix.
#   -D ACTION=template ...: as start, and then stops the server:
#     a prefix that is only ever copied, each copy a fresh prefix for a case
#     (the installer's, which change the system); the server's stop writes the
#     registry out, so that the copies have all of it.
# A run ended at any point leaves a prefix the next one can use: a server it
# left is stopped and waited for, and a prefix it left half made is made anew.
# A wineserver that lives only as long as its clients shuts down a few seconds
# after the last one ends, and a program started during that shutdown fails:
# one server for the whole run keeps the cases apart from that race. A run
# ended before its end (Ctrl-C to ctest) never reaches the fixture that stops
# it: a watcher stops it when the ctest that started this script has gone.
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
# Named, never left to Wine: where its 64-bit loader is installed beside the
# 32-bit one, a prefix made without WINEARCH is 64-bit.
if(NOT ACTION STREQUAL "stop" AND NOT ARCH MATCHES "^win(32|64)$")
  message(FATAL_ERROR "ARCH must be win32 or win64, not '${ARCH}'")
endif()
set(ENV{WINEARCH} ${ARCH})
if(ACTION STREQUAL "template")
  # Wine's menu builder would copy the prefix's Start menu into the desktop's
  # own, outside the prefix.
  set(ENV{WINEDLLOVERRIDES} winemenubuilder.exe=d)
endif()
unset(ENV{DISPLAY})
if(DEFINED DISPLAY_FILE AND ACTION STREQUAL "start")
  file(READ ${DISPLAY_FILE} display)
  set(ENV{DISPLAY} ${display})
endif()

# Runs a Wine command with its standard streams on /dev/null. The server and
# the services it starts stay in the background; holding this script's output
# they would keep whatever reads it (CTest) waiting for them to end.
function(wine result_var)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  set(${result_var} ${result} PARENT_SCOPE)
endfunction()

# Stops the prefix's server and waits until it has gone: `wineserver -k` may
# return before it has (at once after it kills one that ignored its SIGINT),
# and a server started while the old one runs finds it and refuses to start
# (status 2). The wait has a limit: a server that -k cannot reach, another
# run's outside this run's PID namespace (whose processes -k cannot see),
# would be waited for forever.
function(stop_server)
  if(NOT EXISTS ${PREFIX})
    return()  # never made, so never served
  endif()
  wine(result ${WINESERVER} -k)
  execute_process(COMMAND ${WINESERVER} -w TIMEOUT 30 RESULT_VARIABLE result
    INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the Wine server of ${PREFIX} was still running 30 seconds after "
      "wineserver -k (${result}): another run uses the prefix, from outside this run's PID "
      "namespace, where -k cannot reach its server")
  endif()
endfunction()

# Debian's Wine keeps the server's socket in a folder it makes under TMPDIR
# (or /tmp), wine-XXXXXX, named in the prefix's file `wineserver` (which
# copies of the prefix share), and never removes it: removed here once the
# server has gone (the next server makes it again).
function(remove_server_dir)
  if(NOT EXISTS ${PREFIX}/wineserver)
    return()
  endif()
  file(READ ${PREFIX}/wineserver name)
  set(tmp /tmp)
  if(DEFINED ENV{TMPDIR})
    set(tmp "$ENV{TMPDIR}")
  endif()
  if(name MATCHES "^wine-[A-Za-z0-9]+$" AND IS_DIRECTORY "${tmp}/${name}")
    file(REMOVE_RECURSE "${tmp}/${name}")
  endif()
endfunction()

# Its watcher (FixtureWatcher.cmake) runs this script's stop.
include(${CMAKE_CURRENT_LIST_DIR}/FixtureWatcher.cmake)
set(watcher_file ${PREFIX}.watcher)

# Written once this script has made the prefix whole, and removed while it
# works on it: a prefix without it was left half made by a run ended in the
# middle, which wineboot would take for whole (it marks a prefix up to date
# before it makes it so).
set(whole ${PREFIX}/.greeting-whole)

if(ACTION STREQUAL "stop")
  fixture_watcher_end(${watcher_file})
  stop_server()
  remove_server_dir()
  file(REMOVE ${watcher_file})
  return()
endif()

# A server left over from an earlier run would keep its own persistence and
# make a new one refuse to start: begin from none.
fixture_watcher_end(${watcher_file})
stop_server()
remove_server_dir()
if(EXISTS ${PREFIX} AND NOT EXISTS ${whole})
  message(STATUS "${PREFIX} was not left whole: making it anew")
  file(REMOVE_RECURSE ${PREFIX})
endif()
file(REMOVE ${whole})
file(MAKE_DIRECTORY ${PREFIX})
wine(result ${WINESERVER} -p)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wineserver -p failed (${result})")
endif()
fixture_watcher_start(${watcher_file} -D ACTION=stop -D PREFIX=${PREFIX} -D WINESERVER=${WINESERVER})
# Creates the prefix the first time; later, brings it up to date (quickly), so
# that no case's program is the one to finish a prefix left half made.
wine(result ${EMULATOR} wineboot --init)
if(NOT result EQUAL 0 OR NOT EXISTS ${PREFIX}/drive_c)
  message(FATAL_ERROR "wineboot could not create the Wine prefix ${PREFIX} (${result})")
endif()

# Left to itself, Wine's console takes one of the machine's monospace faces,
# and which one depends on the fonts installed: a console window's picture,
# and so what OCR reads from it, would differ between machines.
if(DEFINED CONSOLE_FACE)
  # A face Wine does not have would quietly be replaced by another one.
  wine(result ${EMULATOR} reg query "HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
    /v "${CONSOLE_FACE} (TrueType)")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "Wine has no font \"${CONSOLE_FACE}\" for the console window. "
      "Install it (Debian: apt-get install fonts-dejavu-core, for DejaVu Sans Mono) "
      "or configure with -DGREETING_TEST_CONSOLE_FACE=<an installed monospace face>.")
  endif()
  wine(result ${EMULATOR} reg add "HKCU\\Console" /v FaceName /t REG_SZ /d "${CONSOLE_FACE}" /f)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not set the console's face to \"${CONSOLE_FACE}\" (${result})")
  endif()
endif()

# The template's server stops here. Its watcher stays: the cases' copies of
# the template share its server folder, which its stop removes once ctest has
# gone.
if(ACTION STREQUAL "template")
  stop_server()
endif()
file(TOUCH ${whole})
