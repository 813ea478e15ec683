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
    p.limit = milliseconds(p.emulated ? 60000 : 10000);
    // The kernel shows a read by the process the command starts with the
    // number of that process's own kind: the harness's (which a probe finds,
    // under binfmt_misc's emulator too, where it is the emulator's) or the
    // build's. Where it shows the harness none, it shows no child's either.
    // cppcheck-suppress knownConditionTrueFalse ; the value comes from the build
    if (build::kReadSyscall != build::kNotShown) {
        const auto shown = read_syscall_shown(p.limit);
        // cppcheck-suppress knownConditionTrueFalse ; the value comes from the build
        const bool harness_own = build::kReadSyscall == build::kHarnessOwn;
        // cppcheck-suppress knownConditionTrueFalse ; as above
        if (shown) p.read_syscall = harness_own ? *shown : build::kReadSyscall;
    }
    return p;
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

std::string greeting_line()
{
    return std::string(kGreeting) + program().line_end;
}

}  // namespace harness
