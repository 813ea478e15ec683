// Starts the program under test as a process of its own with chosen streams; watches and ends it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// How Child::spawn_on_terminal starts a program on its terminal.
struct OnTerminal {
    // Keys typed before the program starts: in the terminal's input queue,
    // and echoed, when it begins.
    std::string typed_ahead;
    // Standard input a pipe that the harness holds (write_input,
    // close_input), as in `printf x | greeting` at a shell prompt; the
    // terminal is still its controlling terminal and its output, and
    // type() still types on it.
    bool input_from_pipe = false;
};

// What a case saw of a child's wait for input (Child::waits_for_input).
struct Wait {
    bool holds = false;  // it reached its wait, and still waited a pause later
    std::string seen;    // what showed it, or what was seen instead
};

// How a child ended, as far as the harness has seen.
struct Exit {
    enum class How : std::uint8_t {
        kRunning,
        kExited,
        kSignalled,
        kKilledAfterTimeout,
        kKilledWhileWaiting,  // seen waiting for more input than it was given
    };
    How how = How::kRunning;
    int value = 0;  // exit status, signal number, or how long it was seen waiting (ms)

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
    // with standard input (unless `how` gives it a pipe) and output on it;
    // standard error still goes to a file. What the program writes there is
    // shown on screen().
    static Child spawn_on_terminal(const std::vector<std::string>& argv,
                                   const OnTerminal& how = {});

    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    // Sends bytes to the input pipe or the terminal.
    void write_input(std::string_view bytes);
    // Types keys on the terminal, whatever the program's input is.
    void type(std::string_view keys);
    // Closes the input pipe: end of input for the child.
    void close_input();

    // Waits up to `pause` (reading what the child writes to a terminal or a
    // pipe meanwhile), then tells whether the child has still not ended.
    bool still_running_after(milliseconds pause);
    // Whether the child reaches its wait for input and holds there for
    // `hold`. Where the kernel shows this child's reads (`read_syscall`: the
    // number /proc/PID/syscall gives a read, as read_syscall_shown() finds
    // it), the hold starts once the child is seen blocked reading descriptor
    // 0, which it must be within `limit`; elsewhere it starts at the spawn.
    Wait waits_for_input(std::optional<long> read_syscall, milliseconds hold, milliseconds limit);
    // Waits up to `limit` for the child to end; past that, kills it. What it
    // writes to a pipe or a terminal is read meanwhile, so that neither fills,
    // and after its end to the last byte: the pipe to end of file, the
    // terminal until it closes (the child's last user of it has gone).
    Exit wait(milliseconds limit);
    // The same, once the child has been given all the input it will get:
    // where the kernel shows its reads (`read_syscall`, as for
    // waits_for_input), a child seen blocked reading descriptor 0 for all of
    // `taken` waits for more than it was given, and is killed then.
    Exit wait(milliseconds limit, std::optional<long> read_syscall, milliseconds taken);

    // Reads what the terminal shows until it holds `wanted` or `limit` passes;
    // returns every byte read from the terminal so far.
    std::string read_terminal_until(std::string_view wanted, milliseconds limit);
    // Reads what the terminal shows until the screen satisfies `shown` or
    // `limit` passes; returns the screen. Where the kernel shows the child's
    // reads (`read_syscall`, as for waits_for_input), it stops sooner once
    // the child has been seen blocked reading descriptor 0 for `taken`, by
    // when all it wrote before its wait has come.
    const Screen& screen_until(const std::function<bool(const Screen&)>& shown, milliseconds limit,
                               std::optional<long> read_syscall = std::nullopt,
                               milliseconds taken = {});
    // The terminal's screen as of the last read.
    [[nodiscard]] const Screen& screen() const;
    // Every byte read from the terminal so far.
    [[nodiscard]] const std::string& terminal() const;
    // How the terminal's settings differ from those the program found there,
    // by the names of the flags; "" where they do not.
    [[nodiscard]] std::string terminal_settings_changed() const;

    // How the file status flags (fcntl F_GETFL) of the child's standard
    // input, a pipe or a terminal, differ from those it found, by name; ""
    // where they do not, or where its input is neither. They belong to the
    // open file, which the shell that started a program shares with it: the
    // harness keeps a descriptor of that file until the child ends.
    [[nodiscard]] std::string input_flags_changed() const;

    // What the child wrote to standard output (file or pipe) and to standard
    // error; call after wait().
    [[nodiscard]] std::string output() const;
    [[nodiscard]] std::string error_output() const;

private:
    // What one read of a descriptor brought.
    enum class Read : std::uint8_t { kSome, kNothing, kEnd };

    Child() = default;
    bool poll_exit();
    // Keeps `fd`, a descriptor of the child's standard input's open file,
    // and the flags it has before the child starts.
    void keep_input_file(int fd);
    // Once the child has ended: reads those flags as it left them.
    void read_input_flags_left();
    // Reads what the child writes until `deadline`; false as soon as it has ended.
    bool runs_until(std::chrono::steady_clock::time_point deadline);
    // Appends what one read of `fd` brings within `limit`: kEnd at end of
    // file (on a terminal, EIO once its last user has gone).
    static Read read_some(int fd, std::string& into, milliseconds limit);
    // One read of the terminal within `limit`, shown on the screen; the
    // screen's answers to queries go back to the program.
    Read read_terminal(milliseconds limit);
    // Reads the terminal until `done` holds, `limit` passes or the terminal
    // closes, or the child is seen waiting as screen_until says; false
    // unless `done` held.
    bool read_terminal_until(const std::function<bool()>& done, milliseconds limit,
                             std::optional<long> read_syscall = std::nullopt,
                             milliseconds taken = {});
    // Whether the child has been seen blocked reading descriptor 0
    // (`read_syscall`) at every look for `taken`, since the watch began.
    struct Watch {
        bool reading = false;
        std::chrono::steady_clock::time_point since;
    };
    [[nodiscard]] bool seen_waiting(Watch& watch, std::optional<long> read_syscall,
                                    milliseconds taken) const;
    // For `time`, reads whatever the terminal or the output pipe brings.
    void pump(milliseconds time);
    // After the child's end: reads the terminal until it closes and the pipe
    // to end of file, for at most `limit`.
    void drain(milliseconds limit);

    pid_t pid_ = -1;
    std::chrono::steady_clock::time_point spawned_ = std::chrono::steady_clock::now();
    Exit exit_;
    std::string dir_;  // temporary folder holding the stream files
    Output output_kind_ = Output::kFile;
    int input_fd_ = -1;             // write end of the input pipe, or the terminal
    int output_fd_ = -1;            // read end of the output pipe, until its end of file
    int terminal_fd_ = -1;          // pseudo-terminal master
    bool terminal_closed_ = false;  // its last user has gone: nothing more can come
    termios settings_found_{};      // the terminal's settings as the program found them
    int input_file_fd_ = -1;        // the child's standard input's open file, until it ends
    int input_flags_found_ = 0;
    int input_flags_left_ = 0;
    std::string pipe_output_;
    std::string terminal_;            // every byte read from the terminal
    std::unique_ptr<Screen> screen_;  // those bytes, as a terminal shows them
};

// What a command run to its end did: how it ended, and what it wrote to
// standard output.
struct Ran {
    Exit exit;
    std::string output;
    std::string error;  // its standard error, for a failure to show
};

// Runs `argv` to its end, within `limit`, with no input and its output to
// `output` (a file or a pipe; a file where a helper it starts in the
// background might keep a pipe open); `env` as for Child::spawn.
Ran run(const std::vector<std::string>& argv, Output output, milliseconds limit,
        const std::vector<std::string>* env = nullptr);

// What the kernel shows the harness of a child's syscalls.
struct SyscallView {
    // The number /proc/PID/syscall shows for a read by a process of the
    // harness's own kind, as a child of the harness blocked reading its
    // standard input shows it (under an emulator such as qemu-user, the
    // emulator's own read); none where the harness cannot see it.
    std::optional<long> read;
    std::string hidden;  // where it cannot: what was seen instead
};
// Found by a child that does nothing but read; at once where the kernel
// refuses the harness the child's syscall, within `limit` where it shows the
// child running and never blocked.
SyscallView read_syscall_shown(milliseconds limit);

// Makes the harness answer for every process it starts, at any depth: it
// becomes the reaper of what its children leave running (Wine's server and
// services leave their parents), so that all of them stay below it, where
// ctest's end of a test that times out reaches them; and SIGINT or SIGTERM
// ends every one of them before it ends the harness, as does the end of the
// harness's parent (SIGTERM then). Call before any thread starts.
void end_descendants_on_interrupt();
// Ends every process below the harness, and those they leave.
void end_descendants();

// Fills descriptors 0, 1 and 2 with /dev/null where they are not open, so that
// pipes and files the harness opens never land on a standard descriptor.
void ensure_standard_descriptors();

// A new folder under TMPDIR (or /tmp), for the caller to remove; throws
// std::system_error where none can be made.
std::string make_temp_dir();

// The bytes of a file; "" where it cannot be read.
std::string read_file(const std::string& path);

// The harness's own environment, as a list to give Child::spawn.
std::vector<std::string> inherited_environment();

}  // namespace harness
