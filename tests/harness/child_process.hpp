// Starts the program under test as a separate process with chosen standard streams.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen.hpp"

namespace harness {

using std::chrono::milliseconds;

// The size of the terminal that Child::spawn_on_terminal gives a program.
constexpr int kTerminalRows = 24;
constexpr int kTerminalColumns = 80;

// What the child's standard input is.
enum class Input : std::uint8_t {
    kFile,    // a regular file holding Streams::input_bytes (possibly empty)
    kNull,    // /dev/null: end of input at once
    kClosed,  // descriptor 0 not open at all
    kPipe,    // a pipe whose write end the harness holds (write_input, close_input)
};

// What the child's standard output is.
enum class Output : std::uint8_t {
    kFile,        // a regular file, read back by output()
    kPipe,        // a pipe the harness drains, read back by output()
    kFull,        // /dev/full: every write fails with ENOSPC
    kClosed,      // descriptor 1 not open at all
    kBrokenPipe,  // a pipe whose read end is closed before the child starts
};

struct Streams {
    Input input = Input::kNull;
    std::string input_bytes;  // contents of the input file for Input::kFile
    Output output = Output::kFile;
};

// How a child ended, as far as the harness has seen.
struct Exit {
    enum class How : std::uint8_t { kRunning, kExited, kSignalled, kKilledAfterTimeout };
    How how = How::kRunning;
    int value = 0;  // exit status or signal number

    [[nodiscard]] bool success() const { return how == How::kExited && value == 0; }
    [[nodiscard]] std::string describe() const;
};

// A running (or finished) child process. Standard error always goes to a file
// of its own so that anything written there can be checked. The destructor
// kills the child's whole process group if it is still running and removes
// the temporary files.
class Child {
public:
    // Starts `argv` with the given streams. `env` replaces the environment
    // when given; otherwise the child inherits the harness's.
    static Child spawn(const std::vector<std::string>& argv, const Streams& streams,
                       const std::vector<std::string>* env = nullptr);

    // Starts `argv` on a new pseudo-terminal as its controlling terminal,
    // with standard input and output on it; standard error still goes to a
    // file. What the program writes there is shown on screen().
    static Child spawn_on_terminal(const std::vector<std::string>& argv);

    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    // Sends bytes to the input pipe or the terminal.
    void write_input(std::string_view bytes);
    // Closes the input pipe: end of input for the child.
    void close_input();

    // Waits for `pause` (on a terminal, showing what the child writes
    // meanwhile), then tells whether the child has still not ended.
    bool still_running_after(milliseconds pause);
    // Waits up to `limit` for the child to end; past that, kills it.
    Exit wait(milliseconds limit);

    // Reads what the terminal shows until it holds `wanted` or `limit` passes;
    // returns every byte read from the terminal so far.
    std::string read_terminal_until(std::string_view wanted, milliseconds limit);
    // Reads what the terminal shows until the screen satisfies `shown` or
    // `limit` passes; returns the screen.
    const Screen& screen_until(const std::function<bool(const Screen&)>& shown, milliseconds limit);
    // The terminal's screen as of the last read.
    [[nodiscard]] const Screen& screen() const;

    // What the child wrote to standard output (file or pipe) and to standard
    // error; call after wait().
    std::string output();
    std::string error_output();

private:
    Child() = default;
    bool poll_exit();
    // Appends what one read of `fd` brings within `limit`; false at end of
    // file or when nothing came in time.
    static bool read_some(int fd, std::string& into, milliseconds limit);
    // One read of the terminal within `limit`, shown on the screen; the
    // screen's answers to queries go back to the program.
    bool read_terminal(milliseconds limit);
    // Reads the terminal until `done` holds, `limit` passes or the terminal
    // closes; false unless `done` held.
    bool read_terminal_until(const std::function<bool()>& done, milliseconds limit);

    pid_t pid_ = -1;
    Exit exit_;
    std::string dir_;  // temporary folder holding the stream files
    Output output_kind_ = Output::kFile;
    int input_fd_ = -1;     // write end of the input pipe, or the terminal
    int output_fd_ = -1;    // read end of the output pipe
    int terminal_fd_ = -1;  // pseudo-terminal master
    std::string pipe_output_;
    std::string terminal_;            // every byte read from the terminal
    std::unique_ptr<Screen> screen_;  // those bytes, as a terminal shows them
};

// Fills descriptors 0, 1 and 2 with /dev/null where they are not open, so that
// pipes and files the harness opens never land on a standard descriptor.
void ensure_standard_descriptors();

// A new folder under TMPDIR (or /tmp), for the caller to remove; throws
// std::system_error where none can be made.
std::string make_temp_dir();

// The harness's own environment, as a list to give Child::spawn.
std::vector<std::string> inherited_environment();

}  // namespace harness
