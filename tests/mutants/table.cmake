# The mutants, one plausible fault each, and the cases each must make fail: one row each,
# greeting_mutant(name platform test find replace failure [options]), which
# greeting_mutant.cmake, beside this file, describes. A row's texts, the
# program's and the failure's, stay on their lines, however long.
# cmake-lint: disable=C0301

greeting_mutant(no_sigpipe_guard linux Output/UnwritableOutput.StillWaitsAndEndsWithZero/BrokenPipe
  "(void)signal(SIGPIPE, SIG_IGN);" ""
  "program killed by signal 13")
greeting_mutant(fully_buffered_output linux
  Keys/Terminal.GreetingShownWhileWaitingThenTheKeysEndIt/Enter
  "(void)signal(SIGPIPE, SIG_IGN);"
  "(void)signal(SIGPIPE, SIG_IGN); (void)setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);"
  "screen before any key was pressed: expected")

# A program that says more once the key is pressed, which the terminal must show.
greeting_mutant(line_after_the_key "linux;static" Keys/TerminalBytes.TheLineThenOnlyTheTerminalsEcho/Enter
  "(void)getchar();" "(void)getchar();\n    printf(\" Farewell! \\n\");"
  "terminal after \"\\\\r\" .1 bytes.: expected .* got .*Farewell!.*the screen at the end: row 1")

# A program that never waits, ending at once whatever its output: every
# case that waits for it must see it end without input, where the kernel
# shows the wait, under qemu-user and, by the clock, under Wine.
greeting_mutant(never_waits "linux;static;windows"
  "Waiting.HoldsUntilOneCharacterArrives;Output/UnwritableOutput.StillWaitsAndEndsWithZero/Closed;Output/UnwritableOutput.StillWaitsAndEndsWithZero/DeviceFull;Output/UnwritableOutput.StillWaitsAndEndsWithZero/BrokenPipe"
  "(void)getchar();" ""
  "program ended without input")

# A program that gives the wait up of itself a second after its start: the
# one long hold sees it end.
greeting_mutant(gives_up_waiting "linux;static;windows" Waiting.HoldsUntilOneCharacterArrives
  "int main()\n{"
  "#ifdef _WIN32\n#include <process.h>\n#include <stdlib.h>\n#include <time.h>\nstatic void give_up(void*)\n{\n    const clock_t start = clock();\n    while (clock() - start < CLOCKS_PER_SEC) {\n    }\n    _exit(0);\n}\n#else\n#include <unistd.h>\n#endif\nint main()\n{\n#ifdef _WIN32\n    (void)_beginthread(give_up, 0, nullptr);\n#else\n    (void)alarm(1);\n#endif"
  "program ended without input")

# One that reads a whole line where one character ends the wait, one that
# takes no notice of the end of its input and reads on (seen waiting for
# more where the kernel shows its reads, at the limit elsewhere), and one
# that greets only once the key is pressed.
greeting_mutant(line_read "linux;static" Waiting.TakesTheFirstOfSeveralWithoutWaitingForEndOfInput
  "(void)getchar();" "char line[80];\n    if (fgets(line, sizeof line, stdin) == nullptr) return 0;"
  "program (was still waiting for input|did not end in time)")
greeting_mutant(end_of_input_ignored "linux;static"
  Keys/Terminal.GreetingShownWhileWaitingThenTheKeysEndIt/EndOfInput
  "(void)getchar();" "while (getchar() == EOF) clearerr(stdin);"
  "after .*: program (was still waiting for input|did not end in time)")
greeting_mutant(greeting_after_the_key "linux;static"
  Keys/Terminal.GreetingShownWhileWaitingThenTheKeysEndIt/Enter
  "int main()\n{" "int main()\n{\n    (void)getchar();\n#undef getchar\n#define getchar() 0"
  "screen before any key was pressed: expected")

# One that writes to standard error, and one that ends with status 1.
greeting_mutant(standard_error "linux;static;windows" Input/OutputBytes.ExactlyTheGreetingLine/EndOfInput
  "printf(\" Tavnido! \\n\");" "printf(\" Tavnido! \\n\");\n    (void)fputs(\"greeted\\n\", stderr);"
  "standard error: expected \"\" .0 bytes., got \"greeted")
greeting_mutant(status_one "linux;static;windows" Input/OutputBytes.ExactlyTheGreetingLine/EndOfInput
  "return 0;" "return 1;"
  "program exited with status 1")

# A program that turns off the terminal's canonical mode and leaves it so.
greeting_mutant(terminal_left_raw "linux;static"
  Keys/Terminal.GreetingShownWhileWaitingThenTheKeysEndIt/Enter
  "int main()\n{"
  "#include <termios.h>\nint main()\n{\n    termios settings{};\n    if (tcgetattr(0, &settings) == 0) {\n        settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);\n        (void)tcsetattr(0, TCSANOW, &settings);\n    }"
  "terminal settings after the program: c_lflag ICANON cleared")

# What a person at the terminal would notice, though the terminal is left as
# it was found: one that ends on any key (its terminal's canonical mode off
# for the wait alone; on Windows, msvcrt's _getch at a console); one that
# throws away the keys typed before it started; one that writes a line feed
# of its own after Ctrl-D (after Ctrl-Z and Enter on Windows, where the
# console's screen shows it, and what the C runtime makes of those keys
# differs between Windows and Wine); one that leaves its input non-blocking (the
# shell's next program then reads nothing); and one that reads the keyboard,
# not the input it was given.
greeting_mutant(any_key_ends_it "linux;static;windows"
  TerminalKeys.AKeyWithoutEnterLeavesItWaitingUntilEnter
  "int main()\n{"
  "#ifdef _WIN32\n#include <conio.h>\n#include <io.h>\n#undef getchar\n#define getchar() (_isatty(0) ? _getch() : getchar())\nint main()\n{\n#else\n#include <termios.h>\nint main()\n{\n    termios found{};\n    const bool terminal = tcgetattr(0, &found) == 0;\n    struct Restore {\n        const termios& settings;\n        bool on;\n        ~Restore() { if (on) (void)tcsetattr(0, TCSANOW, &settings); }\n    } restore{found, terminal};\n    termios settings = found;\n    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);\n    if (terminal) (void)tcsetattr(0, TCSANOW, &settings);\n#endif"
  "program ended after \"y\" without Enter: exited with status 0")
greeting_mutant(typed_ahead_discarded "linux;static" TerminalKeys.ALineTypedBeforeItStartsEndsItAtOnce
  "int main()\n{" "#include <termios.h>\nint main()\n{\n    (void)tcflush(0, TCIFLUSH);"
  "typed before its start: program (was still waiting for input|did not end in time)")
greeting_mutant(line_feed_after_end_of_input "linux;static"
  Keys/TerminalBytes.TheLineThenOnlyTheTerminalsEcho/EndOfInput
  "(void)getchar();" "if (getchar() == EOF) printf(\"\\n\");"
  "terminal after \"\\\\x04\" .1 bytes.: expected .* got .*\\\\r\\\\n\\\\r\\\\n\" .28 bytes.")
greeting_mutant(line_feed_after_end_of_input_console windows
  Keys/Terminal.GreetingShownWhileWaitingThenTheKeysEndIt/EndOfInput
  "(void)getchar();" "(void)getchar();\n    printf(\"\\n\");"
  "screen at the end: expected the greeting, then .* on row 2 and the cursor at row 3, column 1; got .*cursor at row 4")
greeting_mutant(input_left_non_blocking "linux;static"
  "Waiting.TakesTheFirstOfSeveralWithoutWaitingForEndOfInput;Keys/Terminal.GreetingShownWhileWaitingThenTheKeysEndIt/Enter"
  "int main()\n{"
  "#include <fcntl.h>\nint main()\n{\n    struct Leave {\n        ~Leave() { (void)fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK); }\n    } leave;"
  "standard input's file status flags after the program: F_GETFL O_NONBLOCK set")
greeting_mutant(reads_the_keyboard "linux;static;windows"
  Pipe/TerminalPipedInput.EndsOnThePipeWithoutWaitingForTheKeyboard/OneCharacter
  "(void)getchar();"
  "#ifdef _WIN32\n    FILE* keyboard = fopen(\"CONIN$\", \"r\");\n#else\n    FILE* keyboard = fopen(\"/dev/tty\", \"r\");\n#endif\n    (void)getc(keyboard != nullptr ? keyboard : stdin);"
  "program with a terminal and \"x\" .1 bytes. piped for input (was still waiting|did not end in time)")

# What the footprint check must catch on every architecture: a write that
# is not printf, and a program that needs the C++ runtime. (The messages
# list calls with semicolons, which a CTest pattern cannot hold: dots here.)
greeting_mutant(puts linux footprint
  "printf(\" Tavnido! \\n\");" "puts(\" Tavnido! \");"
  "calls made by main: expected 'printf.printf.getc', found 'printf.puts.getc'")
greeting_mutant(one_printf "linux;static" footprint
  "printf(\" Greetings,   \");\n    printf(\" Tavnido! \\n\");" "printf(\" Greetings,    Tavnido! \\n\");"
  "calls made by main: expected 'printf.printf.getc', found 'printf.getc'")
greeting_mutant(cxx_runtime linux footprint
  "#include <stdio.h>" "#include <stdio.h>\n#include <iostream>"
  "needed libraries: expected 'libc.so.6', found '.*libstdc\\+\\+\\.so\\.6")

# What the static build's checks must catch: a program linked dynamically,
# which needs musl's loader and libc of the system it runs on, and one that
# opens a file of that system at start-up and cannot go on without it.
greeting_mutant(dynamic static footprint "" ""
  "program interpreter: expected '', found '/lib/ld-musl-" DYNAMIC)
greeting_mutant(system_file static EmptyRoot.WritesTheGreetingWithNothingElseInTheRoot
  "int main()\n{" "int main()\n{\n    if (fopen(\"/etc/passwd\", \"r\") == nullptr) return 1;"
  "program exited with status 1")
# And a static program linked at a fixed address, as musl-dev's driver rules
# link -static: it runs everywhere just the same, but always at one address.
greeting_mutant(fixed_address static hardening "" ""
  "position-independent executable: type: expected 'ET_DYN', found 'ET_EXEC'" FIXED_ADDRESS)

# What the footprint check must catch in greeting.exe: writes that are not
# printf, and a console title set through the Windows API, which imports
# from KERNEL32.dll beside msvcrt.dll.
greeting_mutant(no_printf windows footprint
  "printf(" "puts("
  "printf is not imported from msvcrt.dll")
greeting_mutant(console_title windows footprint
  "int main()\n{" "#include <windows.h>\nint main()\n{\n    (void)SetConsoleTitleA(\"greeting\");"
  "imported libraries: expected 'msvcrt.dll', found '.*KERNEL32.dll"
  LINK kernel32)

# A console window that closes at once, and one that shows nothing.
greeting_mutant(no_wait windows ConsoleWindow.ShowsTheGreetingUntilReturnIsPressed
  "(void)getchar();" ""
  "(no console window titled .* was seen|program ended without a key pressed)")
greeting_mutant(no_output windows ConsoleWindow.ShowsTheGreetingUntilReturnIsPressed
  "printf(" "(void)sizeof("
  "the console window does not read \"Greetings,\"")

# An installer that lost its PATH entry, and one whose uninstall leaves the
# program behind (its component marked Permanent, as a shared file would be).
greeting_mutant(installer_no_path installer
  Installer.QuietInstallPutsTheProgramOnThePathAndInTheStartMenu/AllUsers
  "INSERT INTO `Environment`" "# INSERT INTO `Environment`"
  "does not hold the install folder")
greeting_mutant(installer_permanent_program installer Installer.UninstallLeavesNothingBehind/AllUsers
  "INSERT INTO `Environment`"
  "UPDATE `Component` SET `Attributes` = 16 WHERE `Component` = 'Program'\nINSERT INTO `Environment`"
  "is still there, holding: greeting\\.exe")

# A per-user install that writes where only an administrator may: the system
# PATH, Program Files, HKLM; and a per-user package that asks for elevation
# all the same (no InstallScope: no ALLUSERS, but a Word Count without bit 8).
greeting_mutant(installer_user_system_path installer_user
  Installer.QuietInstallPutsTheProgramOnThePathAndInTheStartMenu/CurrentUser
  "'=-PATH'" "'=-*PATH'"
  "which the CurrentUser install must leave alone, holds greeting")
greeting_mutant(installer_user_program_files installer_user
  Installer.QuietInstallPutsTheProgramOnThePathAndInTheStartMenu/CurrentUser
  "<Directory Id=\"LocalAppDataFolder\">" "<Directory Id=\"ProgramFilesFolder\">"
  "greeting installed outside C:.users" IN_SOURCE)
greeting_mutant(installer_user_machine_key installer_user
  Installer.QuietInstallPutsTheProgramOnThePathAndInTheStartMenu/CurrentUser
  "<?define ShortcutRoot = \"HKCU\" ?>" "<?define ShortcutRoot = \"HKLM\" ?>"
  "HKLM.Software.(WOW6432Node.)?greeting is there, which the CurrentUser install must leave alone"
  IN_SOURCE)
greeting_mutant(installer_user_elevates installer_user
  InstallerPackage.AsksForAnAdministratorsConsentOnlyForAllUsers/CurrentUser
  " InstallScope=\"$(var.InstallScope)\"" ""
  "Word Count 2 without bit 8: Windows would ask for an administrator's consent" IN_SOURCE)

# An installer whose shortcut's component is marked 64-bit (Win64, as for a
# 64-bit program), whose key path 64-bit Windows then writes in the
# registry's 64-bit view, not in WOW6432Node where a 32-bit package's go.
greeting_mutant(installer_64bit_component installer
  Installer.QuietInstallPutsTheProgramOnThePathAndInTheStartMenu/AllUsers
  "<Component Id=\"Shortcut\" Guid=\"$(var.ShortcutGuid)\">"
  "<Component Id=\"Shortcut\" Guid=\"$(var.ShortcutGuid)\" Win64=\"yes\">"
  "HKLM.Software.greeting is there, in the registry's 64-bit view" IN_SOURCE WINE win64)
