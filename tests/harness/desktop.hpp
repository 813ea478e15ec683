// The virtual desktop of the Windows cases: windows found by title, read by OCR, sent keys.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "child_process.hpp"

namespace harness::desktop {

// The X display that the display fixture of this run's kind of Windows
// started (":N"), or "" if none.
std::string display();

// The harness's environment, with DISPLAY naming the virtual display.
std::vector<std::string> environment();

using harness::Ran;

// Runs one of the desktop's tools (or any command) on the display to its end,
// its output read from a pipe (harness::run).
Ran run_on_display(const std::vector<std::string>& argv,
                   const std::vector<std::string>& env = environment());

// An xdotool pattern matching a title that ends in `ending`, or is exactly it.
std::string title_ending(std::string_view ending);
std::string title_exactly(std::string_view title);

// The display is read by the harness itself (Xlib), window by window: a
// window that goes away while it is being read is passed over, and a query
// that fails is never taken for an answer. Windows are named by their X ids,
// in decimal, as xdotool and ImageMagick take them.

// Waits up to `limit` for a window whose title matches `pattern` (a regular
// expression) to be shown, while `running()` holds (the program that would
// show it still runs); returns its id, or "" if none was shown. Wine names a
// window before it maps it, and a screenshot of a window not shown fails.
std::string wait_for_window(
    const std::string& pattern, std::chrono::milliseconds limit,
    const std::function<bool()>& running = [] { return true; });

// Waits up to `limit` for the window `window` to be destroyed or hidden;
// returns whether it was. A window looked for by its id, not its title: a
// search that finds nothing does not mean that it has gone.
bool wait_until_gone(const std::string& window, std::chrono::milliseconds limit);

// Where a case keeps its screenshot named `name`: in the build folder, for a
// person to look at.
std::filesystem::path screenshot_file(std::string_view name);
// The copy of `screenshot` prepared for OCR, beside it.
std::filesystem::path ocr_file(const std::filesystem::path& screenshot);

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

// Reads `window` (as read_window does) until its text holds every one of
// `words`, or `limit` has passed; returns the last text read. A window just
// shown may not be drawn yet.
std::string read_window_until(const std::string& window, const std::filesystem::path& screenshot,
                              const std::vector<std::string>& preparation,
                              const std::vector<std::string>& words,
                              std::chrono::milliseconds limit);

// The console window `window` shows the greeting, as OCR reads its screenshot
// `screenshot` within `limit`; failures are added to the calling case.
void expect_shows_greeting(const std::string& window, const std::filesystem::path& screenshot,
                           std::chrono::milliseconds limit);

}  // namespace harness::desktop
