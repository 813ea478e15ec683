// The program under test, as configured by the build.
#include "program.hpp"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "build_config.hpp"
#include "child_process.hpp"

namespace harness {
namespace {

Program make_program()
{
    using std::chrono::milliseconds;
    Program p;
    for (const char* word : build::kCommand) p.command.emplace_back(word);
    p.line_end = std::string(build::kLineEnd);
    p.end_of_input_keys = std::string(build::kEndOfInputKeys);
    p.emulated = build::kEmulated;
    // An emulator takes far longer to start a program than the kernel does:
    // the pause must outlast a start-up, or a program that never waits would
    // still look as if it were waiting.
    // cppcheck-suppress knownConditionTrueFalse ; the value comes from the build
    p.pause = milliseconds(p.emulated ? 3000 : 300);
    p.long_hold = milliseconds(5000);
    // A terminal hands its input on from a queue of the kernel's: on a busy
    // machine that takes longer than a pipe.
    // cppcheck-suppress knownConditionTrueFalse ; the value comes from the build
    p.taken = milliseconds(p.emulated ? 3000 : 1000);
    p.limit = milliseconds(p.emulated ? 60000 : 10000);
    return p;
}

WaitSign find_wait_sign()
{
    WaitSign sign;
    // cppcheck-suppress knownConditionTrueFalse ; the value comes from the build
    if (build::kReadSyscall == build::kNotShown) {
        sign.by = WaitSign::By::kClock;
        sign.why =
            "Wine's server reads the program's input, not the program's own process: "
            "the kernel shows no wait";
        return sign;
    }
    // The kernel shows a read by the process the command starts with the
    // number of that process's own kind: the harness's (which the probe finds,
    // under binfmt_misc's emulator too, where it is the emulator's) or the
    // build's. Where it shows the harness none, it shows no child's either.
    const auto view = read_syscall_shown(program().limit);
    if (!view.read) {
        sign.why = "the kernel does not show this harness its children's syscalls (" + view.hidden +
                   "): a wait cannot be told from a slow start";
        return sign;
    }
    sign.by = WaitSign::By::kKernel;
    // cppcheck-suppress knownConditionTrueFalse ; the value comes from the build
    const bool harness_own = build::kReadSyscall == build::kHarnessOwn;
    // cppcheck-suppress knownConditionTrueFalse ; as above
    sign.read_syscall = harness_own ? *view.read : build::kReadSyscall;
    return sign;
}

Program& mutable_program()
{
    static Program p = make_program();
    return p;
}

}  // namespace

const Program& program()
{
    return mutable_program();
}

void set_command(std::vector<std::string> command)
{
    mutable_program().command = std::move(command);
}

const WaitSign& wait_sign()
{
    static const WaitSign sign = find_wait_sign();
    return sign;
}

std::string greeting_line()
{
    return std::string(kGreeting) + program().line_end;
}

}  // namespace harness
