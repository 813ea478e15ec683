// The virtual desktop of the Windows cases: windows found by title, read by OCR, sent keys.
#include "desktop.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "desktop_config.hpp"
#include "program.hpp"

namespace harness::desktop {

std::string display()
{
    std::ifstream in{kDisplayFile};
    std::string name;
    in >> name;
    return name;
}

std::vector<std::string> environment()
{
    std::vector<std::string> env = inherited_environment();
    env.erase(std::remove_if(env.begin(), env.end(),
                             [](const std::string& e) { return e.rfind("DISPLAY=", 0) == 0; }),
              env.end());
    env.push_back("DISPLAY=" + display());
    return env;
}

Ran run(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    auto child = Child::spawn(argv, {Input::kNull, "", Output::kPipe}, &env);
    Ran ran{child.wait(program().limit), ""};
    ran.output = child.output();
    return ran;
}

namespace {

std::string escaped(std::string_view text)
{
    std::string pattern;
    for (const char c : text) {
        if (std::string_view(".[]()*+?{}|^$\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace

std::string title_ending(std::string_view ending)
{
    return escaped(ending) + "$";
}

std::string title_exactly(std::string_view title)
{
    return "^" + escaped(title) + "$";
}

std::string find_window(const std::string& pattern)
{
    const Ran found = run({kXdotool, "search", "--name", pattern});
    return found.output.substr(0, found.output.find('\n'));
}

std::string find_shown_window(const std::string& pattern)
{
    const Ran found = run({kXdotool, "search", "--onlyvisible", "--name", pattern});
    return found.output.substr(0, found.output.find('\n'));
}

std::filesystem::path screenshot_file(std::string_view name)
{
    std::filesystem::path file(kScreenshotDir);
    file /= std::string(name);
    return file.replace_extension(".png");
}

const std::vector<std::string> kConsolePreparation = {
    "-gravity", "NorthWest", "-crop", "50%x50%+0+0", "+repage", "-colorspace", "Gray",
    "-negate",  "-resize",   "500%",  "-blur",       "0x2",     "-threshold",  "60%"};

std::string read_window(const std::string& window, const std::filesystem::path& screenshot,
                        const std::vector<std::string>& preparation)
{
    // Neither file may be one left by an earlier run.
    const std::string shot_file = screenshot.string();
    const std::string prepared =
        std::filesystem::path(screenshot).replace_extension(".ocr.png").string();
    std::filesystem::create_directories(screenshot.parent_path());
    std::filesystem::remove(shot_file);
    std::filesystem::remove(prepared);
    const Ran shot = run({kImport, "-window", window, shot_file});
    if (!shot.exit.success()) {
        ADD_FAILURE() << "no screenshot of window " << window << " in " << shot_file << ": import "
                      << shot.exit.describe();
        return "";
    }
    std::vector<std::string> convert = {kConvert, shot_file};
    convert.insert(convert.end(), preparation.begin(), preparation.end());
    convert.push_back(prepared);
    const Ran prepare = run(convert);
    if (!prepare.exit.success()) {
        ADD_FAILURE() << "could not prepare " << shot_file << " for OCR: convert "
                      << prepare.exit.describe();
        return "";
    }
    // One uniform block of text, as a console's rows are.
    const Ran ocr = run({kTesseract, prepared, "stdout", "--psm", "6"});
    if (!ocr.exit.success()) {
        ADD_FAILURE() << "tesseract could not read " << prepared << ": " << ocr.exit.describe();
        return "";
    }
    return ocr.output;
}

Ran press_return(const std::string& window)
{
    return run({kXdotool, "windowfocus", "--sync", window, "key", "Return"});
}

void expect_shows_greeting(const std::string& window, const std::filesystem::path& screenshot)
{
    const std::string text = read_window(window, screenshot, kConsolePreparation);
    const std::string prepared =
        std::filesystem::path(screenshot).replace_extension(".ocr.png").string();
    for (const char* word : {"Greetings,", "Tavnido!"}) {
        EXPECT_NE(text.find(word), std::string::npos)
            << "the console window does not read \"" << word << "\": OCR of " << screenshot.string()
            << " (prepared as " << prepared << ") reads \"" << text << "\"";
    }
}

std::string wait_until_closed(const std::string& pattern, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const Ran left = run({kXdotool, "search", "--name", pattern});
        if (left.output.empty() || std::chrono::steady_clock::now() >= deadline) return left.output;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

}  // namespace harness::desktop
