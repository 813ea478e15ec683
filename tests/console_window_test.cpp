// A Windows user's view: greeting.exe started from the desktop, in a console window of its own.
//
// Runs on a virtual X display that a fixture starts before Wine. The window
// is found by its title (the program's path), read by OCR from a
// screenshot, and sent a Return key as a person would press it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop_config.hpp"
#include "harness/child_process.hpp"
#include "harness/program.hpp"

namespace {

using harness::Child;
using harness::Input;
using harness::Output;
using harness::program;

std::string display()
{
    std::ifstream in{harness::desktop::kDisplayFile};
    std::string name;
    in >> name;
    return name;
}

// The harness's environment, with DISPLAY naming the virtual display.
std::vector<std::string> desktop_environment()
{
    std::vector<std::string> env = harness::inherited_environment();
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) { return e.rfind("DISPLAY=", 0) == 0; }),
              env.end());
    env.push_back("DISPLAY=" + display());
    return env;
}

struct Ran {
    harness::Exit exit;
    std::string output;
};

// Runs one of the case's tools on the display to its end.
Ran run(const std::vector<std::string>& argv)
{
    const auto env = desktop_environment();
    auto child = Child::spawn(argv, {Input::kNull, "", Output::kPipe}, &env);
    Ran ran{child.wait(program().limit), ""};
    ran.output = child.output();
    return ran;
}

// Where this run keeps its screenshot: named after the program it starts,
// so that the real program's picture and each mutant's stay apart.
std::filesystem::path screenshot_file()
{
    std::filesystem::path file(harness::desktop::kScreenshotDir);
    file /= std::filesystem::path(program().command.back()).stem();
    return file.replace_extension(".png");
}

// Wine names a console window after the program's Windows path, which ends
// in the program's file name.
std::string title_pattern()
{
    std::string pattern;
    for (const char c : std::filesystem::path(program().command.back()).filename().string()) {
        if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

TEST(ConsoleWindow, ShowsTheGreetingUntilReturnIsPressed)
{
    ASSERT_FALSE(display().empty()) << "no virtual display in " << harness::desktop::kDisplayFile;
    // How a desktop starts a console program: in a new console, waiting for
    // it and passing its exit status on. The program's own streams are
    // that console's, not these.
    std::vector<std::string> command = program().command;
    command.insert(command.end() - 1, {"start", "/wait", "/unix"});
    const auto env = desktop_environment();
    auto child = Child::spawn(command, {Input::kNull, "", Output::kFile}, &env);

    // Looked for until it appears, the program ends or the time limit passes.
    const auto deadline = std::chrono::steady_clock::now() + program().limit;
    std::string window;
    while (window.empty() && std::chrono::steady_clock::now() < deadline &&
           child.still_running_after(std::chrono::milliseconds(200))) {
        const Ran found = run({harness::desktop::kXdotool, "search", "--name", title_pattern()});
        window = found.output.substr(0, found.output.find('\n'));
    }
    ASSERT_FALSE(window.empty()) << "no console window titled /" << title_pattern()
                                 << "/ was seen; program "
                                 << child.wait(program().limit).describe();

    ASSERT_TRUE(child.still_running_after(program().pause))
        << "program ended without a key pressed: " << child.wait(program().limit).describe();

    // The screenshot stays in the build folder for a person to look at; OCR
    // reads a copy prepared for it. Neither may be one left by an earlier run.
    const std::filesystem::path file = screenshot_file();
    const std::string screenshot = file.string();
    const std::string prepared = std::filesystem::path(file).replace_extension(".ocr.png").string();
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::remove(screenshot);
    std::filesystem::remove(prepared);
    const Ran shot = run({harness::desktop::kImport, "-window", window, screenshot});
    ASSERT_TRUE(shot.exit.success()) << "no screenshot of window " << window << " in " << screenshot
                                     << ": import " << shot.exit.describe();

    // Console text is small and light on dark, and OCR reads large dark text
    // on light best. The greeting starts the first row, so the window's top
    // left quarter holds it whatever the face's cell size (the window is
    // sized in cells), without the scroll bar at the right. A face drawn
    // without anti-aliasing, as Liberation Mono is, has thin stepped strokes
    // that OCR misreads ("Tavnida!", "Taynido!"): a smooth enlargement, a
    // slight blur and a threshold that keeps the blurred edges dark round
    // them off and thicken them.
    const Ran prepare = run({harness::desktop::kConvert, screenshot, "-gravity", "NorthWest",
                             "-crop", "50%x50%+0+0", "+repage", "-colorspace", "Gray", "-negate",
                             "-resize", "500%", "-blur", "0x2", "-threshold", "60%", prepared});
    ASSERT_TRUE(prepare.exit.success())
        << "could not prepare " << screenshot << " for OCR: convert " << prepare.exit.describe();
    // One uniform block of text, as a console's rows are.
    const Ran ocr = run({harness::desktop::kTesseract, prepared, "stdout", "--psm", "6"});
    ASSERT_TRUE(ocr.exit.success())
        << "tesseract could not read " << prepared << ": " << ocr.exit.describe();
    for (const char* word : {"Greetings,", "Tavnido!"}) {
        EXPECT_NE(ocr.output.find(word), std::string::npos)
            << "the console window does not read \"" << word << "\": OCR of " << screenshot
            << " (prepared as " << prepared << ") reads \"" << ocr.output << "\"";
    }

    const Ran pressed =
        run({harness::desktop::kXdotool, "windowfocus", "--sync", window, "key", "Return"});
    EXPECT_TRUE(pressed.exit.success())
        << "xdotool could not press Return: " << pressed.exit.describe();
    const auto exit = child.wait(program().limit);
    EXPECT_TRUE(exit.success()) << "after Return: program " << exit.describe();
    const Ran left = run({harness::desktop::kXdotool, "search", "--name", title_pattern()});
    EXPECT_TRUE(left.output.empty()) << "the console window is still there: " << left.output;
    EXPECT_EQ(child.error_output(), "");
}

}  // namespace
