# Script (cmake -P): starts or stops a virtual X display for the console-window case.
#   -D ACTION=start -D XVFB=<Xvfb> -D DIR=<dir>
#     starts Xvfb on the first display number no other server uses, and
#     writes that display (":N") to DIR/display for the cases to read.
#   -D ACTION=stop -D DIR=<dir>: stops that Xvfb.
# The server picks its own number (-displayfd), so that two test runs, or a
# desktop already on :0, never collide.
set(number_file ${DIR}/number)
set(pid_file ${DIR}/xvfb.pid)
set(display_file ${DIR}/display)
set(log_file ${DIR}/xvfb.log)
# The server stays up until the fixture that stops it, or until its watcher
# (FixtureWatcher.cmake) does, once ctest has gone.
include(${CMAKE_CURRENT_LIST_DIR}/FixtureWatcher.cmake)
set(watcher_file ${DIR}/watcher)

function(stop_server)
  if(EXISTS ${pid_file})
    file(READ ${pid_file} pid)
    string(STRIP "${pid}" pid)
    # Only if it is still this file's server, whose output is our log: an
    # interrupted run leaves the number of a process that has gone, and the
    # number is soon another's (in a later run's PID namespace, often one of
    # that run's own, such as the Wine fixture's server as it starts). The
    # shell's own kill (no procps needed); then wait until the server has
    # gone, so that nothing of the run outlives it.
    execute_process(COMMAND sh -c "[ /proc/\"$0\"/fd/1 -ef \"$1\" ] && kill \"$0\" && for i in $(seq 100); do kill -0 \"$0\" || exit 0; sleep 0.1; done"
        ${pid} ${log_file}
      OUTPUT_QUIET ERROR_QUIET)
    file(REMOVE ${pid_file})
  endif()
  file(REMOVE ${number_file} ${display_file})
endfunction()

fixture_watcher_end(${watcher_file})
stop_server()  # one left over from an interrupted run
if(ACTION STREQUAL "stop")
  file(REMOVE ${watcher_file})
  return()
endif()

file(MAKE_DIRECTORY ${DIR})
# In the background, with every stream away from CTest, which would otherwise
# wait for the server to end.
execute_process(
  COMMAND sh -c "\"$0\" -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>\"$1\" </dev/null >\"$2\" 2>&1 & echo $! >\"$3\""
    ${XVFB} ${number_file} ${log_file} ${pid_file}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not start ${XVFB}")
endif()
fixture_watcher_start(${watcher_file} -D ACTION=stop -D DIR=${DIR})

# The number is written once the server listens.
foreach(attempt RANGE 300)
  file(STRINGS ${number_file} number REGEX "^[0-9]+$")
  if(NOT number STREQUAL "")  # display 0 is a number too
    file(WRITE ${display_file} ":${number}")
    message(STATUS "virtual display :${number}")
    return()
  endif()
  execute_process(COMMAND sleep 0.1)
endforeach()
file(READ ${log_file} log)
fixture_watcher_end(${watcher_file})
stop_server()
message(FATAL_ERROR "Xvfb did not start within 30 seconds:\n${log}")
