// The virtual desktop of the Windows cases: windows found by title, read by OCR, sent keys.
#include "desktop.hpp"

#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "desktop_config.hpp"
#include "program.hpp"
#include "wine.hpp"

// Last: Xlib's macros (None, Bool, Status, ...) would break the headers above.
#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace harness::desktop {

std::string display()
{
    std::ifstream in{wine::kind().display_file};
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

Ran run_on_display(const std::vector<std::string>& argv, const std::vector<std::string>& env)
{
    return harness::run(argv, Output::kPipe, program().limit, &env);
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

namespace {

// An error from the X server about a window that has gone between two
// requests (BadWindow, BadDrawable, ...) is the desktop changing, not a fault:
// each request's own result says whether it was answered.
int ignore_x_error(Display* /*display*/, XErrorEvent* /*error*/)
{
    return 0;
}

// A connection to the virtual display for the length of one wait.
class Connection {
public:
    Connection() : display_(XOpenDisplay(display().c_str())) { XSetErrorHandler(ignore_x_error); }
    ~Connection()
    {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    explicit operator bool() const { return display_ != nullptr; }
    [[nodiscard]] Display* get() const { return display_; }

    // Whether `window` exists and is mapped, as a server's answer says.
    [[nodiscard]] bool shown(::Window window) const
    {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    // The title of `window`, or "" if it has none or has gone.
    [[nodiscard]] std::string title(::Window window) const
    {
        XTextProperty name{};
        if (XGetWMName(display_, window, &name) == 0 || name.value == nullptr) return "";
        std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
        XFree(name.value);
        return text;
    }

    // The first shown window on the display whose title matches `pattern`,
    // looked for from the root down, or 0.
    [[nodiscard]] ::Window find(const std::regex& pattern) const
    {
        std::deque<::Window> waiting = {DefaultRootWindow(display_)};
        while (!waiting.empty()) {
            const ::Window parent = waiting.front();
            waiting.pop_front();
            ::Window root = 0;
            ::Window up = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display_, parent, &root, &up, &children, &count) == 0) continue;
            std::vector<::Window> below;
            if (children != nullptr) {
                below.assign(children, children + count);
                XFree(children);
            }
            for (const ::Window child : below) {
                if (shown(child) && std::regex_search(title(child), pattern)) return child;
                waiting.push_back(child);
            }
        }
        return 0;
    }

    // Waits up to `time` for the server to report an event on the windows
    // the connection watches, and takes all that have come.
    void wait_for_events(std::chrono::milliseconds time) const
    {
        XFlush(display_);
        if (XPending(display_) == 0) {
            pollfd connection{ConnectionNumber(display_), POLLIN, 0};
            (void)poll(&connection, 1, static_cast<int>(time.count()));
        }
        while (XPending(display_) > 0) {
            XEvent event{};
            XNextEvent(display_, &event);
        }
    }

private:
    Display* display_;
};

// Between two looks at the display, at most this long: a change is seen at
// once where the server reports it, and a title set later within this.
constexpr std::chrono::milliseconds kPollInterval{100};

}  // namespace

std::string wait_for_window(const std::string& pattern, std::chrono::milliseconds limit,
                            const std::function<bool()>& running)
{
    const Connection x;
    if (!x) {
        ADD_FAILURE() << "cannot open the display " << display();
        return "";
    }
    const std::regex title(pattern);
    const ::Window root = DefaultRootWindow(x.get());
    // Windows created, mapped or unmapped on the desktop wake the wait.
    XSelectInput(x.get(), root, SubstructureNotifyMask);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const ::Window found = x.find(title);
        if (found != 0) return std::to_string(found);
        if (std::chrono::steady_clock::now() >= deadline || !running()) return "";
        x.wait_for_events(kPollInterval);
    }
}

bool wait_until_gone(const std::string& window, std::chrono::milliseconds limit)
{
    const Connection x;
    if (!x) {
        ADD_FAILURE() << "cannot open the display " << display();
        return false;
    }
    const ::Window id = std::stoul(window);
    // Its destruction or unmapping wakes the wait.
    XSelectInput(x.get(), id, StructureNotifyMask);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (!x.shown(id)) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        x.wait_for_events(kPollInterval);
    }
}

std::filesystem::path screenshot_file(std::string_view name)
{
    std::filesystem::path file(wine::kind().screenshot_dir);
    file /= std::string(name);
    return file.replace_extension(".png");
}

std::filesystem::path ocr_file(const std::filesystem::path& screenshot)
{
    return std::filesystem::path(screenshot).replace_extension(".ocr.png");
}

const std::vector<std::string> kConsolePreparation = {
    "-gravity", "NorthWest", "-crop", "50%x50%+0+0", "+repage", "-colorspace", "Gray",
    "-negate",  "-resize",   "500%",  "-blur",       "0x2",     "-threshold",  "60%"};

namespace {

// What read_window reads, or nothing where a tool failed (a failure is added
// to the case then).
std::optional<std::string> read_once(const std::string& window,
                                     const std::filesystem::path& screenshot,
                                     const std::vector<std::string>& preparation)
{
    // Neither file may be one left by an earlier run.
    const std::string shot_file = screenshot.string();
    const std::string prepared = ocr_file(screenshot).string();
    std::filesystem::create_directories(screenshot.parent_path());
    std::filesystem::remove(shot_file);
    std::filesystem::remove(prepared);
    const Ran shot = run_on_display({kImport, "-window", window, shot_file});
    if (!shot.exit.success()) {
        ADD_FAILURE() << "no screenshot of window " << window << " in " << shot_file << ": import "
                      << shot.exit.describe();
        return std::nullopt;
    }
    std::vector<std::string> convert = {kConvert, shot_file};
    convert.insert(convert.end(), preparation.begin(), preparation.end());
    convert.push_back(prepared);
    const Ran prepare = run_on_display(convert);
    if (!prepare.exit.success()) {
        ADD_FAILURE() << "could not prepare " << shot_file << " for OCR: convert "
                      << prepare.exit.describe();
        return std::nullopt;
    }
    // One uniform block of text, as a console's rows are. On one thread:
    // tesseract's OpenMP threads wait for one another, and on a busy machine
    // take minutes over what one thread reads in a second.
    std::vector<std::string> env = environment();
    env.emplace_back("OMP_THREAD_LIMIT=1");
    const Ran ocr = run_on_display({kTesseract, prepared, "stdout", "--psm", "6"}, env);
    if (!ocr.exit.success()) {
        ADD_FAILURE() << "tesseract could not read " << prepared << ": " << ocr.exit.describe();
        return std::nullopt;
    }
    return ocr.output;
}

}  // namespace

std::string read_window(const std::string& window, const std::filesystem::path& screenshot,
                        const std::vector<std::string>& preparation)
{
    return read_once(window, screenshot, preparation).value_or("");
}

Ran press_return(const std::string& window)
{
    return run_on_display({kXdotool, "windowfocus", "--sync", window, "key", "Return"});
}

std::string read_window_until(const std::string& window, const std::filesystem::path& screenshot,
                              const std::vector<std::string>& preparation,
                              const std::vector<std::string>& words,
                              std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto text = read_once(window, screenshot, preparation);
        if (!text) return "";
        const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
            return text->find(word) != std::string::npos;
        });
        if (all || std::chrono::steady_clock::now() >= deadline) return *text;
        std::this_thread::sleep_for(kPollInterval);
    }
}

void expect_shows_greeting(const std::string& window, const std::filesystem::path& screenshot,
                           std::chrono::milliseconds limit)
{
    // The greeting's words: OCR reads the spaces between them as it likes.
    std::vector<std::string> words;
    std::istringstream greeting{std::string(kGreeting)};
    for (std::string word; greeting >> word;) words.push_back(word);
    const std::string text =
        read_window_until(window, screenshot, kConsolePreparation, words, limit);
    for (const auto& word : words) {
        EXPECT_NE(text.find(word), std::string::npos)
            << "the console window does not read \"" << word << "\": OCR of " << screenshot.string()
            << " (prepared as " << ocr_file(screenshot).string() << ") reads \"" << text << "\"";
    }
}

}  // namespace harness::desktop
