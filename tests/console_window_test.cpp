// A Windows user's view: greeting.exe started from the desktop, in a console window of its own.
//
// Runs on a virtual X display that a fixture starts before Wine. The window
// is found by its title (the program's path), read by OCR from a
// screenshot, and sent a Return key as a person would press it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/child_process.hpp"
#include "harness/desktop.hpp"
#include "harness/program.hpp"
#include "harness/wine.hpp"

namespace {

using harness::Child;
using harness::Input;
using harness::Output;
using harness::program;
namespace desktop = harness::desktop;

// This run's screenshot is named after the program it starts, so that the
// real program's picture and each mutant's stay apart.
std::string program_name()
{
    return std::filesystem::path(program().command.back()).stem().string();
}

// Wine names a console window after the program's Windows path, which ends
// in the program's file name.
std::string title_pattern()
{
    return desktop::title_ending(
        std::filesystem::path(program().command.back()).filename().string());
}

TEST(ConsoleWindow, ShowsTheGreetingUntilReturnIsPressed)
{
    ASSERT_FALSE(desktop::display().empty())
        << "no virtual display in " << harness::wine::kind().display_file;
    // How a desktop starts a console program: in a new console, waiting for
    // it and passing its exit status on. The program's own streams are
    // that console's, not these.
    std::vector<std::string> command = program().command;
    command.insert(command.end() - 1, {"start", "/wait", "/unix"});
    const auto env = desktop::environment();
    auto child = Child::spawn(command, {Input::kNull, "", Output::kFile}, &env);

    // Looked for until it is shown, the program ends or the time limit passes.
    const std::string window = desktop::wait_for_window(
        title_pattern(), program().limit, [&] { return child.still_running_after({}); });
    ASSERT_FALSE(window.empty()) << "no console window titled /" << title_pattern()
                                 << "/ was seen; program "
                                 << child.wait(program().limit).describe();

    ASSERT_TRUE(child.still_running_after(program().pause))
        << "program ended without a key pressed: " << child.wait(program().limit).describe();

    // The screenshot stays in the build folder for a person to look at.
    desktop::expect_shows_greeting(window, desktop::screenshot_file(program_name()),
                                   program().limit);

    const desktop::Ran pressed = desktop::press_return(window);
    EXPECT_TRUE(pressed.exit.success())
        << "xdotool could not press Return: " << pressed.exit.describe();
    const auto exit = child.wait(program().limit);
    EXPECT_TRUE(exit.success()) << "after Return: program " << exit.describe();
    // The console host removes its window on its own schedule once the
    // program has ended.
    EXPECT_TRUE(desktop::wait_until_gone(window, program().limit))
        << "the console window " << window << " is still there after the program ended";
    EXPECT_EQ(child.error_output(), "");
}

}  // namespace
