// The program under test: how to start it and what its platform writes.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

// The greeting line without its line end: " Greetings,   " then " Tavnido! ".
inline constexpr std::string_view kGreeting = " Greetings,    Tavnido! ";
static_assert(kGreeting.size() == 24, "24 characters before the line end");

struct Program {
    std::vector<std::string> command;  // emulator (if any), then the program
    std::string line_end;              // the platform's text-mode line end
    std::string end_of_input_keys;     // what a person types at a terminal to end input
    bool emulated = false;             // run under an emulator, with no native console
    std::chrono::milliseconds pause;   // long enough for a program that will not wait to end
    std::chrono::milliseconds limit;   // longest a run that should end may take
    // What /proc/PID/syscall shows for the program's read of its input (see
    // Child::waits_for_input); none where nothing shows it.
    std::optional<long> read_syscall;
};

// The greeting line as the program writes it, with its platform's line end.
std::string greeting_line();

// Settings taken from the build; a command given on the test binary's own
// command line (after GoogleTest's options) replaces the built one.
const Program& program();
void set_command(std::vector<std::string> command);

}  // namespace harness
