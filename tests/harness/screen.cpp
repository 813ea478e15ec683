// Terminal screen for the black-box tests, on libvterm.
#include "screen.hpp"

#include <vterm.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harness {

// Keeps a libvterm terminal together with the replies it produces. Bytes given to feed() go
// through libvterm's parser, which updates the screen and hands any reply to collect_answer;
// feed() then returns what was gathered. row() and cursor() read libvterm's current state on each
// call and turn its 0-based positions into 1-based ones, and text() and describe() are built on
// them.
struct Screen::Terminal {
    VTerm* vt = nullptr;
    std::string answers;  // what the terminal sent back while rendering
};

namespace {

void collect_answer(const char* bytes, size_t length, void* user)
{
    static_cast<std::string*>(user)->append(bytes, length);
}

}  // namespace

Screen::Screen(int rows, int columns)
    : terminal_(std::make_unique<Terminal>()), rows_(rows), columns_(columns)
{
    terminal_->vt = vterm_new(rows, columns);
    if (terminal_->vt == nullptr) throw std::runtime_error("vterm_new failed");
    vterm_set_utf8(terminal_->vt, 1);
    // libvterm keeps this address, so `answers` must not move: it lives on the heap with Terminal,
    // and Screen can be neither copied nor moved.
    vterm_output_set_callback(terminal_->vt, collect_answer, &terminal_->answers);
    vterm_screen_reset(vterm_obtain_screen(terminal_->vt), 1);
}

Screen::~Screen()
{
    vterm_free(terminal_->vt);
}

std::string Screen::feed(std::string_view bytes)
{
    vterm_input_write(terminal_->vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(vterm_obtain_screen(terminal_->vt));
    // Leaves `answers` empty, so each reply is returned once.
    return std::exchange(terminal_->answers, {});
}

std::string Screen::row(int number) const
{
    if (number < 1 || number > rows_) throw std::out_of_range("no such row");
    VTermScreen* screen = vterm_obtain_screen(terminal_->vt);
    // The rectangle's ends are exclusive: row 1 of 80 columns is {0, 1, 0, 80}.
    const VTermRect rect{number - 1, number, 0, columns_};
    // libvterm returns the length the text needs, which a cell holding
    // combining characters can take past any fixed size a cell: asked first
    // with no buffer, and only what it wrote is read.
    std::vector<char> buffer(vterm_screen_get_text(screen, nullptr, 0, rect));
    const size_t length = vterm_screen_get_text(screen, buffer.data(), buffer.size(), rect);
    std::string shown(buffer.data(), std::min(length, buffer.size()));
    // For a row of spaces or an empty one, npos + 1 wraps to 0 and everything is erased; "ab  " is
    // cut from index 2.
    shown.erase(shown.find_last_not_of(' ') + 1);
    return shown;
}

std::string Screen::text() const
{
    std::vector<std::string> lines;
    // Blank rows between others stay as empty lines: "a", "", "b", "" gives "a\n\nb".
    for (int number = 1; number <= rows_; ++number) lines.push_back(row(number));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string all;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) all += '\n';
        all += lines[i];
    }
    return all;
}

Cursor Screen::cursor() const
{
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_->vt), &position);
    return {position.row + 1, position.col + 1};
}

std::string Screen::describe() const
{
    std::string out;
    for (int number = 1; number <= rows_; ++number) {
        const std::string line = row(number);
        if (!line.empty()) out += "row " + std::to_string(number) + " \"" + line + "\", ";
    }
    const Cursor at = cursor();
    return (out.empty() ? "a blank screen, " : out) + "cursor at row " + std::to_string(at.row) +
           ", column " + std::to_string(at.column);
}

}  // namespace harness
