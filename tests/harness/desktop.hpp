// The virtual desktop of the Windows cases: windows found by title, read by OCR, sent keys.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"

namespace harness::desktop {

// The X display the display fixture started (":N"), or "" if none.
std::string display();

// The harness's environment, with DISPLAY naming the virtual display.
std::vector<std::string> environment();

struct Ran {
    Exit exit;
    std::string output;
};

// Runs one of the desktop's tools (or any command) on the display to its end.
Ran run(const std::vector<std::string>& argv, const std::vector<std::string>& env = environment());

// An xdotool pattern matching a title that ends in `ending`, or is exactly it.
std::string title_ending(std::string_view ending);
std::string title_exactly(std::string_view title);

// The first window whose title matches `pattern`, or "" if there is none.
std::string find_window(const std::string& pattern);
// The same, among the windows that are mapped: Wine names a window before it
// shows it, and a screenshot of a window not shown yet fails.
std::string find_shown_window(const std::string& pattern);

// Where a case keeps its screenshot named `name`: in the build folder, for a
// person to look at.
std::filesystem::path screenshot_file(std::string_view name);

// The text OCR reads in a screenshot of `window`, saved as `screenshot`;
// `preparation` is ImageMagick's convert options that make a copy OCR reads
// well (saved beside it as *.ocr.png). A failure is added to the case, and
// its text is "".
std::string read_window(const std::string& window, const std::filesystem::path& screenshot,
                        const std::vector<std::string>& preparation);

// Console text is small and light on dark, and OCR reads large dark text on
// light best. The greeting starts the first row, so the window's top left
// quarter holds it whatever the face's cell size (the window is sized in
// cells), without the scroll bar at the right. A face drawn without
// anti-aliasing, as Liberation Mono is, has thin stepped strokes that OCR
// misreads ("Tavnida!", "Taynido!"): a smooth enlargement, a slight blur and
// a threshold that keeps the blurred edges dark round them off and thicken them.
extern const std::vector<std::string> kConsolePreparation;

// Presses Return in `window`, as a person would.
Ran press_return(const std::string& window);

// The console window `window` shows the greeting, as OCR reads its screenshot
// `screenshot`; failures are added to the calling case.
void expect_shows_greeting(const std::string& window, const std::filesystem::path& screenshot);

// Waits up to `limit` for every window titled as `pattern` matches to close;
// returns the IDs of those still open (none: "").
std::string wait_until_closed(const std::string& pattern, std::chrono::milliseconds limit);

}  // namespace harness::desktop
