// What a person sees on a terminal: the bytes a program writes there, rendered by libvterm.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace harness {

// Rows and columns are counted from 1, as a person counts them.
struct Cursor {
    int row = 1;
    int column = 1;
    friend bool operator==(const Cursor& a, const Cursor& b)
    {
        return a.row == b.row && a.column == b.column;
    }
};

// A terminal screen of a fixed size, fed with what a program writes to it.
// Like a real terminal it answers the queries it understands (cursor
// position, device attributes); those answers are handed back from feed()
// for the caller to deliver to the program.
class Screen {
public:
    Screen(int rows, int columns);
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
    Screen(Screen&&) = delete;
    Screen& operator=(Screen&&) = delete;
    ~Screen();

    // Renders bytes written to the terminal; returns the terminal's answers.
    std::string feed(std::string_view bytes);

    // The text of one row, without its trailing blanks: on a screen a blank
    // cell and a cell holding a space look the same.
    [[nodiscard]] std::string row(int number) const;
    // Every row up to the last one that is not blank, joined by line feeds.
    [[nodiscard]] std::string text() const;
    [[nodiscard]] Cursor cursor() const;
    // Each row that is not blank, and the cursor, for a failure message.
    [[nodiscard]] std::string describe() const;

private:
    struct Terminal;
    std::unique_ptr<Terminal> terminal_;
    int rows_;
    int columns_;
};

}  // namespace harness
