# A fixture's watcher (included by cmake -P scripts): stops what the fixture started once ctest has gone.
# What a fixture starts for the cases (a server) its cleanup fixture stops
# after the last case, which a run ended before its end (Ctrl-C to ctest, or
# ctest killed) never runs. The watcher, in a session of its own, out of
# reach of the terminal's Ctrl-C, runs the script's stop once the process that
# started the script (ctest) has gone, or once it is ended itself (SIGTERM, as
# an interrupted suite ends its tests' processes).
#
# fixture_watcher_start(FILE ARG...): starts the watcher of the calling
#   script, which then runs `cmake ARG... -D WATCHER=FILE -P <script>`; its
#   pid is kept in FILE.
# fixture_watcher_end(FILE): ends the watcher FILE names, without its stop.
#   The script's stop and start end it first, so that no watcher left from
#   a run stops a later run's server; run by the watcher (WATCHER defined),
#   it does nothing.
function(fixture_watcher_end file)
  if(DEFINED WATCHER OR NOT EXISTS ${file})
    return()
  endif()
  # Only that watcher: its command line names the file; the number may be
  # another process's, after a run that ended before it could remove it.
  execute_process(COMMAND sh -c [=[
      pid=$(cat "$0") || exit 0
      tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF "WATCHER=$0" || exit 0
      kill -KILL "-$pid"
      for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || exit 0; sleep 0.1; done
    ]=] ${file})
  file(REMOVE ${file})
endfunction()

function(fixture_watcher_start file)
  # The script's parent is ctest: the parent of the shell's parent (the
  # fourth field of /proc/PID/stat, after the name in parentheses).
  execute_process(COMMAND sh -c [=[
      file=$0
      ctest=$(sed 's/.*) //' "/proc/$PPID/stat" | cut -d' ' -f2)
      setsid sh -c 'trap : TERM HUP
        tail --pid="$0" -f /dev/null & wait $!
        trap "" TERM HUP INT
        kill $! 2>/dev/null
        exec "$@"' "$ctest" "$@" </dev/null >/dev/null 2>&1 &
      echo $! >"$file"
    ]=] ${file} ${CMAKE_COMMAND} ${ARGN} -D WATCHER=${file} -P ${CMAKE_SCRIPT_MODE_FILE}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not start the watcher of ${CMAKE_SCRIPT_MODE_FILE} (${result})")
  endif()
endfunction()
