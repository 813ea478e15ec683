// The program under test: how to start it and what its platform writes.
#pragma once

#include <chrono>
#include <cstdint>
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
    // How long the one case that holds the wait long holds it: longer than a
    // program that gives up waiting of itself after a second would wait.
    std::chrono::milliseconds long_hold;
    // Long enough for a program given its input to take it: one still
    // blocked reading that long after waits for more (Child::wait).
    std::chrono::milliseconds taken;
    std::chrono::milliseconds limit;  // longest a run that should end may take
};

// What shows the program's wait for input (Child::waits_for_input).
struct WaitSign {
    enum class By : std::uint8_t {
        kKernel,  // /proc/PID/syscall shows the program blocked in `read_syscall`
        kClock,   // the program's reads are not its own process's (Wine's): the
                  // wait is taken as reached `pause` after the start
        kHidden,  // the kernel would show it, but hides this harness's children's
                  // syscalls: a wait cannot be told from a slow start
    };
    By by = By::kHidden;
    std::optional<long> read_syscall;
    std::string why;  // for kClock and kHidden: why the kernel's view is not used
};

// The greeting line as the program writes it, with its platform's line end.
std::string greeting_line();

// Settings taken from the build; a command given on the test binary's own
// command line (after GoogleTest's options) replaces the built one.
const Program& program();
void set_command(std::vector<std::string> command);

// Found by a probe of the kernel's view on first use, by the first case that
// runs the program: never when the cases are listed.
const WaitSign& wait_sign();

}  // namespace harness
