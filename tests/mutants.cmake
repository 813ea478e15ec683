# The mutants, one plausible fault each, and the case each must make fail.
#   greeting_mutant(name platform test find replace failure)
# The program is rebuilt for `platform` (linux or windows) with `find` in
# src/greeting.cpp replaced by `replace`; the check passes only when `test`
# fails against it with a message matching `failure`. Whoever includes this
# defines greeting_mutant: the builds make the programs, the tests run them.

greeting_mutant(no_sigpipe_guard linux Output/UnwritableOutput.StillWaitsAndEndsWithZero/BrokenPipe
  "(void)signal(SIGPIPE, SIG_IGN);" ""
  "program killed by signal 13")
greeting_mutant(fully_buffered_output linux
  Keys/Terminal.GreetingShownWhileWaitingThenTheKeysEndIt/Enter
  "(void)signal(SIGPIPE, SIG_IGN);"
  "(void)signal(SIGPIPE, SIG_IGN); (void)setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);"
  "screen before any key was pressed: expected")

# A console window that closes at once, and one that shows nothing.
greeting_mutant(no_wait windows ConsoleWindow.ShowsTheGreetingUntilReturnIsPressed
  "(void)getchar();" ""
  "(no console window titled .* was seen|program ended without a key pressed)")
greeting_mutant(no_output windows ConsoleWindow.ShowsTheGreetingUntilReturnIsPressed
  "printf(" "(void)sizeof("
  "the console window does not read \"Greetings,\"")
