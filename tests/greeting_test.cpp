// Black-box cases: what a user of the program sees under each state of its standard streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>
#ifdef GREETING_TEST_UNSHARE
#include <filesystem>
#include <system_error>
#endif

#include "harness/child_process.hpp"
#include "harness/program.hpp"
#include "harness/screen.hpp"

namespace {

using harness::Child;
using harness::Input;
using harness::Output;
using harness::program;
using harness::Streams;

using harness::kGreeting;

// Bytes as a C string literal would spell them, so that a stray space, a
// missing carriage return or a NUL shows in a failure message.
std::string visible(const std::string& bytes)
{
    std::string out = "\"";
    for (const unsigned char c : bytes) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            constexpr char kDigits[] = "0123456789abcdef";
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 0xf];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\" (" + std::to_string(bytes.size()) + " bytes)";
}

testing::AssertionResult same_bytes(const char* what, const std::string& actual,
                                    const std::string& expected)
{
    if (actual == expected) return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    return testing::AssertionFailure() << what << ": expected " << visible(expected) << ", got "
                                       << visible(actual) << "; first difference at byte " << at;
}

std::vector<std::string> command_with(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = program().command;
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// The child's end, once it has been given all its input: where the kernel
// shows its reads, one that still waits for more is ended a moment later, not
// at the limit.
harness::Exit end_of(Child& child)
{
    return child.wait(program().limit, harness::wait_sign().read_syscall, program().taken);
}

// Once the child has ended: its input's open file, which a shell would go on
// reading from, has the flags it had (a pipe's or a terminal's; nothing to
// compare for any other input).
void expect_input_as_found(const Child& child)
{
    const std::string changed = child.input_flags_changed();
    EXPECT_TRUE(changed.empty()) << "standard input's file status flags after the program: "
                                 << changed;
}

// A run that must end by itself: status 0, the exact greeting (where the
// output can be read back), nothing on standard error, and the input left
// as it was found.
void expect_clean_run(Child& child, bool output_readable = true)
{
    const auto exit = end_of(child);
    EXPECT_TRUE(exit.success()) << "program " << exit.describe();
    if (output_readable) {
        EXPECT_TRUE(same_bytes("standard output", child.output(), harness::greeting_line()));
    }
    EXPECT_TRUE(same_bytes("standard error", child.error_output(), ""));
    expect_input_as_found(child);
}

// 1. Output bytes, whatever standard input holds.

struct StreamCase {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    Streams streams;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutputBytes : public testing::TestWithParam<StreamCase> {};

TEST_P(OutputBytes, ExactlyTheGreetingLine)
{
    auto child = Child::spawn(program().command, GetParam().streams);
    expect_clean_run(child);
}

INSTANTIATE_TEST_SUITE_P(
    Input, OutputBytes,
    testing::Values(StreamCase{"EndOfInput", {Input::kNull, "", Output::kFile}},
                    StreamCase{"EmptyFile", {Input::kFile, "", Output::kFile}},
                    StreamCase{"LineOfSeveralCharacters", {Input::kFile, "abc\n", Output::kFile}},
                    StreamCase{"SingleLineFeed", {Input::kFile, "\n", Output::kFile}},
                    StreamCase{"NotOpen", {Input::kClosed, "", Output::kFile}},
                    StreamCase{"OutputToPipe", {Input::kNull, "", Output::kPipe}}),
    [](const auto& info) { return std::string(info.param.name); });

// 2. Arguments and environment change nothing.

struct InvocationCase {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::vector<std::string> args;
    std::optional<std::vector<std::string>> env;  // replaces the environment when set
};

void PrintTo(const InvocationCase& c, std::ostream* os)
{
    *os << c.name;
}

class Invocation : public testing::TestWithParam<InvocationCase> {};

TEST_P(Invocation, IgnoredByTheProgram)
{
    const auto& c = GetParam();
    auto child = Child::spawn(command_with(c.args), {Input::kNull, "", Output::kFile},
                              c.env ? &*c.env : nullptr);
    expect_clean_run(child);
}

std::vector<std::string> many(int count, const std::string& prefix, std::size_t width)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const std::string stem = prefix + std::to_string(i);
        out.push_back(stem + std::string(width > stem.size() ? width - stem.size() : 0, 'x'));
    }
    return out;
}

std::vector<std::string> inherited_plus(std::vector<std::string> extra)
{
    std::vector<std::string> env = harness::inherited_environment();
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

INSTANTIATE_TEST_SUITE_P(
    ArgumentsAndEnvironment, Invocation,
    testing::Values(
        InvocationCase{"HelpOption", {"--help"}, {}},
        InvocationCase{"SeveralOptions", {"-h", "--version", "-"}, {}},
        InvocationCase{"EmptyStrings", {"", ""}, {}},
        InvocationCase{"PrintfConversions", {"%s%s%s%s", "%n%n", "%d %x %p", "%%", "\\n"}, {}},
        // A Windows command line holds at most 32,767 characters, program
        // path included; this stays within that so both platforms run it.
        InvocationCase{"LongArgument", {std::string(30000, 'a')}, {}},
        InvocationCase{"ManyArguments", many(1000, "arg", 4), {}},
        InvocationCase{"EmptyEnvironment", {}, std::vector<std::string>{}},
        InvocationCase{"LargeEnvironment", {}, inherited_plus(many(500, "GREETING_TEST_", 200))}),
    [](const auto& info) { return std::string(info.param.name); });

// How long a case holds the program in its wait: the pause, or the long
// hold that only one case spends, long enough to see a program that gives up
// waiting of itself.
enum class Hold : std::uint8_t { kPause, kLong };

// Whether nothing can show this platform's wait: the kernel hides it (the case
// skips, saying why, rather than judge a wait by the clock where it need not).
bool wait_hidden()
{
    return harness::wait_sign().by == harness::WaitSign::By::kHidden;
}

// The child reaches its wait for input and holds there (Child::waits_for_input,
// with what shows the wait on this platform); what showed it is printed. Where
// the clock is all there is, the program is taken to reach its wait a pause
// after its start, and the long hold starts there.
testing::AssertionResult waits_for_input(Child& child, Hold hold)
{
    const auto& sign = harness::wait_sign();
    const bool by_clock = sign.by == harness::WaitSign::By::kClock;
    auto held = program().pause;
    if (hold == Hold::kLong)
        held = by_clock ? program().pause + program().long_hold : program().long_hold;
    const auto wait = child.waits_for_input(sign.read_syscall, held, program().limit);
    const std::string how = by_clock ? "the wait, judged by the clock (" + sign.why + "): "
                                     : "the wait, as the kernel shows it: ";
    if (!wait.holds) return testing::AssertionFailure() << how << wait.seen;
    std::cout << how << wait.seen << '\n';
    return testing::AssertionSuccess();
}

// 3. Waiting for one character of input.

class Waiting : public testing::Test {
protected:
    Child child = Child::spawn(program().command, {Input::kPipe, "", Output::kFile});
};

TEST_F(Waiting, HoldsUntilOneCharacterArrives)
{
    // The greeting reaches a file only at the program's end (its output is
    // fully buffered there): the wait is judged by what the program does. The
    // one long hold is this case's.
    if (wait_hidden()) GTEST_SKIP() << harness::wait_sign().why;
    ASSERT_TRUE(waits_for_input(child, Hold::kLong));
    child.write_input("x");
    expect_clean_run(child);
}

TEST_F(Waiting, TakesTheFirstOfSeveralWithoutWaitingForEndOfInput)
{
    // No line end, and the pipe stays open: only the first character may be
    // awaited, not the end of input nor the end of a line.
    child.write_input("abc");
    expect_clean_run(child);
}

TEST_F(Waiting, EndOfInputEndsTheWaitAtOnce)
{
    child.close_input();
    expect_clean_run(child);
}

// 4. Standard output that cannot be written: the program still waits and ends with 0.

class UnwritableOutput : public testing::TestWithParam<StreamCase> {};

TEST_P(UnwritableOutput, StillWaitsAndEndsWithZero)
{
    auto child = Child::spawn(program().command, GetParam().streams);
    if (wait_hidden()) GTEST_SKIP() << harness::wait_sign().why;
    ASSERT_TRUE(waits_for_input(child, Hold::kPause));
    child.write_input("\n");
    expect_clean_run(child, /*output_readable=*/false);
}

INSTANTIATE_TEST_SUITE_P(
    Output, UnwritableOutput,
    testing::Values(StreamCase{"Closed", {Input::kPipe, "", Output::kClosed}},
                    StreamCase{"DeviceFull", {Input::kPipe, "", Output::kFull}},
                    StreamCase{"BrokenPipe", {Input::kPipe, "", Output::kBrokenPipe}}),
    [](const auto& info) { return std::string(info.param.name); });

// 5. An interactive terminal, as a person sees it.

// What a person typing at the terminal sends to end the wait, and what the
// screen then shows below the greeting: the keys' echo, and nothing of the
// program's own.
struct KeysCase {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::string keys;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::vector<std::string> echoes;  // what row 2 may show once the keys are in
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    harness::Cursor cursor;  // where the cursor is left
};

void PrintTo(const KeysCase& c, std::ostream* os)
{
    *os << c.name << " " << visible(c.keys);
}

// The greeting line as a screen shows it: a screen shows no trailing blanks
// (the file cases pin those).
std::string greeting_on_screen()
{
    std::string line(kGreeting);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
}

// The greeting on the first row and nothing else, the cursor at the start of
// the next row.
bool shows_greeting(const harness::Screen& screen)
{
    return screen.text() == greeting_on_screen() && screen.cursor() == harness::Cursor{2, 1};
}

// The program on its terminal shows the greeting, then waits: the screen
// stays as it was a pause later.
testing::AssertionResult greets_then_waits(Child& child)
{
    const auto& before = child.screen_until(shows_greeting, program().limit,
                                            harness::wait_sign().read_syscall, program().taken);
    if (!shows_greeting(before)) {
        return testing::AssertionFailure()
               << "screen before any key was pressed: expected the greeting on row 1 and the "
                  "cursor at row 2, column 1; got "
               << before.describe();
    }
    if (!child.still_running_after(program().pause)) {
        return testing::AssertionFailure()
               << "program ended without input: " << child.wait(program().limit).describe();
    }
    if (!shows_greeting(child.screen())) {
        return testing::AssertionFailure()
               << "screen changed while the program waited: " << child.screen().describe();
    }
    return testing::AssertionSuccess();
}

// The screen once the keys are in: the greeting, one of the keys' `echoes`
// on row 2 and nothing below it, the cursor where the keys leave it.
testing::AssertionResult shows_greeting_then(const harness::Screen& screen,
                                             const std::vector<std::string>& echoes,
                                             harness::Cursor cursor)
{
    const std::string echo = screen.row(2);
    std::string text = greeting_on_screen() + "\n" + echo;
    text.erase(text.find_last_not_of('\n') + 1);
    if (std::find(echoes.begin(), echoes.end(), echo) != echoes.end() && screen.text() == text &&
        screen.cursor() == cursor)
        return testing::AssertionSuccess();
    std::string expected;
    for (const auto& e : echoes) expected += (expected.empty() ? "" : " or ") + visible(e);
    return testing::AssertionFailure()
           << "screen at the end: expected the greeting, then " << expected
           << " on row 2 and the cursor at row " << cursor.row << ", column " << cursor.column
           << "; got " << screen.describe();
}

// The terminal, and the input's open file, are left as the program found them.
void expect_terminal_as_found(const Child& child)
{
    const std::string changed = child.terminal_settings_changed();
    EXPECT_TRUE(changed.empty()) << "terminal settings after the program: " << changed;
    expect_input_as_found(child);
}

class Terminal : public testing::TestWithParam<KeysCase> {
protected:
    Child child = Child::spawn_on_terminal(program().command);
};

TEST_P(Terminal, GreetingShownWhileWaitingThenTheKeysEndIt)
{
    ASSERT_TRUE(greets_then_waits(child));
    child.type(GetParam().keys);
    const auto exit = end_of(child);
    EXPECT_TRUE(exit.success()) << "after " << visible(GetParam().keys) << ": program "
                                << exit.describe() << "; " << child.screen().describe();
    EXPECT_TRUE(shows_greeting_then(child.screen(), GetParam().echoes, GetParam().cursor));
    EXPECT_TRUE(same_bytes("standard error", child.error_output(), ""));
    expect_terminal_as_found(child);
}

// Ctrl-D on Linux, which the terminal does not echo; Ctrl-Z, then Enter, on
// Windows, whose console moves on for Enter, and shows Ctrl-Z as ^Z or (as
// Wine 8's does) not at all.
#ifdef GREETING_TEST_ON_WINE
const KeysCase kEndOfInput{"EndOfInput", program().end_of_input_keys, {"^Z", ""}, {3, 1}};
#else
const KeysCase kEndOfInput{"EndOfInput", program().end_of_input_keys, {""}, {2, 1}};
#endif

INSTANTIATE_TEST_SUITE_P(Keys, Terminal,
                         testing::Values(KeysCase{"Enter", "\r", {""}, {3, 1}},
                                         KeysCase{"LineOfThreeLetters", "abc\r", {"abc"}, {3, 1}},
                                         kEndOfInput),
                         [](const auto& info) { return std::string(info.param.name); });

// At a terminal the program waits for a line, as the terminal hands on its
// input: a key alone is echoed and leaves it waiting, and Enter ends it.
TEST(TerminalKeys, AKeyWithoutEnterLeavesItWaitingUntilEnter)
{
    auto child = Child::spawn_on_terminal(program().command);
    ASSERT_TRUE(greets_then_waits(child));
    child.type("y");
    ASSERT_TRUE(child.still_running_after(program().pause))
        << "program ended after \"y\" without Enter: " << child.wait(program().limit).describe()
        << "; " << child.screen().describe();
    child.type("\r");
    const auto exit = end_of(child);
    EXPECT_TRUE(exit.success()) << "after \"y\", then Enter: program " << exit.describe();
    EXPECT_TRUE(shows_greeting_then(child.screen(), {"y"}, {3, 1}));
    expect_terminal_as_found(child);
}

#ifndef GREETING_TEST_ON_WINE
// Keys typed while the shell was still busy wait in the terminal's queue, and
// a line of them is the program's input as soon as it starts. Not under
// Wine: there the terminal takes the keys before Wine's console does, and
// makes Enter a line feed, which the console does not take for Enter.
TEST(TerminalKeys, ALineTypedBeforeItStartsEndsItAtOnce)
{
    auto child = Child::spawn_on_terminal(program().command, {"abc\r", false});
    const auto exit = end_of(child);
    EXPECT_TRUE(exit.success()) << "with \"abc\" and Enter typed before its start: program "
                                << exit.describe() << "; " << child.screen().describe();
    EXPECT_NE(child.screen().text().find(greeting_on_screen()), std::string::npos)
        << "the greeting is not on the screen: " << child.screen().describe();
    EXPECT_TRUE(same_bytes("standard error", child.error_output(), ""));
    expect_terminal_as_found(child);
}
#endif

// At a shell prompt, `printf x | greeting` or `greeting </dev/null`: the
// program has its terminal, for its output and as its controlling terminal,
// but its input is what it is given, and the keyboard is not read.
struct PipedCase {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::optional<std::string> piped;  // written to the pipe, left open; none: the pipe closed
};

void PrintTo(const PipedCase& c, std::ostream* os)
{
    *os << c.name;
}

class TerminalPipedInput : public testing::TestWithParam<PipedCase> {};

TEST_P(TerminalPipedInput, EndsOnThePipeWithoutWaitingForTheKeyboard)
{
    auto child = Child::spawn_on_terminal(program().command, {"", true});
    const auto& piped = GetParam().piped;
    if (piped) {
        child.write_input(*piped);
    } else {
        child.close_input();
    }
    const auto exit = end_of(child);
    EXPECT_TRUE(exit.success()) << "program with a terminal and "
                                << (piped ? visible(*piped) + " piped" : "a closed pipe")
                                << " for input " << exit.describe();
    EXPECT_TRUE(child.screen().text() == greeting_on_screen())
        << "screen at the end: " << child.screen().describe();
    EXPECT_TRUE(same_bytes("standard error", child.error_output(), ""));
    expect_terminal_as_found(child);
}

INSTANTIATE_TEST_SUITE_P(Pipe, TerminalPipedInput,
                         testing::Values(PipedCase{"OneCharacter", "x"},
                                         PipedCase{"EndOfInput", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

#ifndef GREETING_TEST_ON_WINE
// The exact bytes that reach the terminal. Wine's console writes the same
// screen with cursor movements and erasures of its own, so this case is for
// the native build.
struct EchoCase {
    const char* name;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::string keys;
    // cppcheck-suppress unusedStructMember ; read through GetParam()
    std::string echo;  // what the terminal itself writes back for them
};

void PrintTo(const EchoCase& c, std::ostream* os)
{
    *os << c.name << " " << visible(c.keys);
}

class TerminalBytes : public testing::TestWithParam<EchoCase> {};

TEST_P(TerminalBytes, TheLineThenOnlyTheTerminalsEcho)
{
    const auto& c = GetParam();
    auto child = Child::spawn_on_terminal(program().command);
    // The terminal turns the line feed into CR LF.
    const std::string line = std::string(kGreeting) + "\r\n";
    ASSERT_TRUE(same_bytes("terminal before any key was pressed",
                           child.read_terminal_until(line, program().limit), line));
    ASSERT_TRUE(child.still_running_after(program().pause))
        << "program ended without input: " << child.wait(program().limit).describe();

    child.type(c.keys);
    // Read until the program has ended and the terminal has closed: whatever
    // it wrote after the keys is there too.
    const auto exit = end_of(child);
    EXPECT_TRUE(exit.success()) << "program " << exit.describe();
    EXPECT_TRUE(
        same_bytes(("terminal after " + visible(c.keys)).c_str(), child.terminal(), line + c.echo))
        << "the screen at the end: " << child.screen().describe();
    EXPECT_TRUE(same_bytes("standard error", child.error_output(), ""));
}

INSTANTIATE_TEST_SUITE_P(Keys, TerminalBytes,
                         // Enter is echoed as CR LF; Ctrl-D, which ends the
                         // input at the start of a line, is not echoed at all.
                         testing::Values(EchoCase{"Enter", "\r", "\r\n"},
                                         EchoCase{"EndOfInput", "\x04", ""}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

#ifdef GREETING_TEST_UNSHARE
// 6. A static program needs nothing of the system it runs on.

// A folder of its own under the temporary folder, removed with everything in it.
class EmptyRoot : public testing::Test {
protected:
    void SetUp() override { root = harness::make_temp_dir(); }
    void TearDown() override
    {
        std::error_code ignored;
        if (!root.empty()) std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path root;
};

// The root holds the program and nothing else (but the emulator that runs it
// here, where there is one): no loader, no libraries, no /dev or /etc. A user
// namespace of its own lets the case enter it without root's rights.
TEST_F(EmptyRoot, WritesTheGreetingWithNothingElseInTheRoot)
{
    std::vector<std::string> argv = {GREETING_TEST_UNSHARE, "--user", "--map-root-user",
                                     "--root=" + root.string()};
    for (const auto& word : program().command) {
        const std::filesystem::path file = std::filesystem::path(word).filename();
        std::filesystem::copy_file(word, root / file);
        argv.push_back("/" + file.string());
    }
    auto child = Child::spawn(argv, {Input::kNull, "", Output::kFile});
    expect_clean_run(child);
}
#endif

}  // namespace
