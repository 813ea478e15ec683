// Process start-up and end for the black-box tests: posix_spawn file actions, terminals, /proc.
#include "child_process.hpp"

#include <fcntl.h>
#include <linux/prctl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "screen.hpp"

namespace harness {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

// argv/envp arrays for exec, pointing into the strings they were built from.
std::vector<char*> c_strings(const std::vector<std::string>& strings)
{
    std::vector<char*> out(strings.size() + 1, nullptr);
    std::transform(strings.begin(), strings.end(), out.begin(),
                   [](const std::string& s) { return const_cast<char*>(s.c_str()); });
    return out;
}

void fail_on_error(int rc, const char* what)
{
    // posix_spawn* functions return the error number instead of setting errno.
    if (rc != 0) {
        errno = rc;
        fail(what);
    }
}

// Adds to `actions`: open `path` with `flags` as the child's descriptor `fd`.
void open_as(posix_spawn_file_actions_t& actions, int fd, const char* path, int flags)
{
    fail_on_error(posix_spawn_file_actions_addopen(&actions, fd, path, flags, 0600),
                  "open child stream");
}

void write_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("write to child");
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

void close_fd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// The syscall that /proc/`pid`/syscall shows `pid` blocked in, and its first
// argument; none while it runs, or where the file cannot be read.
struct Syscall {
    long number = 0;
    unsigned long first = 0;
    std::string line;  // the file's text, for a failure message
};
std::optional<Syscall> syscall_in_progress(pid_t pid)
{
    // "NUMBER 0xARG1 0xARG2 ... 0xSP 0xPC" while blocked in a syscall;
    // "running" while it runs, "-1 0xSP 0xPC" while blocked outside one.
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    Syscall call;
    if (!std::getline(in, call.line)) return std::nullopt;
    std::istringstream fields(call.line);
    if (!(fields >> call.number >> std::hex >> call.first) || call.number < 0) return std::nullopt;
    return call;
}

}  // namespace

std::string read_file(const std::string& path)
{
    const std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string make_temp_dir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/greeting-test.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
    return pattern;
}

std::string Exit::describe() const
{
    switch (how) {
    case How::kRunning: return "still running";
    case How::kExited: return "exited with status " + std::to_string(value);
    case How::kSignalled:
        return "killed by signal " + std::to_string(value) + " (" + strsignal(value) + ")";
    case How::kKilledAfterTimeout: return "did not end in time and was killed";
    case How::kKilledWhileWaiting:
        return "was still waiting for input " + std::to_string(value) +
               " ms after it had been given all of it, and was killed";
    }
    return "?";
}

void ensure_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) continue;
        const int null = ::open("/dev/null", O_RDWR);
        if (null != fd) fail("filling standard descriptor");
    }
}

std::vector<std::string> inherited_environment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    return env;
}

Child Child::spawn(const std::vector<std::string>& argv, const Streams& streams,
                   const std::vector<std::string>* env)
{
    Child child;
    child.dir_ = make_temp_dir();
    child.output_kind_ = streams.output;
    const std::string in_path = child.dir_ + "/stdin";
    const std::string out_path = child.dir_ + "/stdout";
    const std::string err_path = child.dir_ + "/stderr";

    posix_spawn_file_actions_t actions;
    fail_on_error(posix_spawn_file_actions_init(&actions), "file actions");
    struct Cleanup {
        posix_spawn_file_actions_t* a;
        // The output pipe's end that belongs to the child only (the input
        // pipe's read end the harness keeps: keep_input_file).
        int child_end = -1;
        ~Cleanup()
        {
            posix_spawn_file_actions_destroy(a);
            close_fd(child_end);
        }
    } cleanup{&actions};

    // Pipes are close-on-exec; dup2 onto 0 or 1 gives the child its own
    // inheritable copy, so no stray pipe end keeps a stream open.
    switch (streams.input) {
    case Input::kFile:
        write_file(in_path, streams.input_bytes);
        open_as(actions, 0, in_path.c_str(), O_RDONLY);
        break;
    case Input::kNull: open_as(actions, 0, "/dev/null", O_RDONLY); break;
    case Input::kClosed:
        fail_on_error(posix_spawn_file_actions_addclose(&actions, 0), "close stdin");
        break;
    case Input::kPipe: {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
        child.keep_input_file(fds[0]);  // the read end, which the child shares
        child.input_fd_ = fds[1];
        fail_on_error(posix_spawn_file_actions_adddup2(&actions, fds[0], 0), "dup2 stdin");
        break;
    }
    }

    switch (streams.output) {
    case Output::kFile: open_as(actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC); break;
    case Output::kFull: open_as(actions, 1, "/dev/full", O_WRONLY); break;
    case Output::kClosed:
        fail_on_error(posix_spawn_file_actions_addclose(&actions, 1), "close stdout");
        break;
    case Output::kPipe:
    case Output::kBrokenPipe: {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
        // Closed by cleanup's destructor once the child has its copy.
        // cppcheck-suppress unreadVariable
        cleanup.child_end = fds[1];
        if (streams.output == Output::kPipe) {
            child.output_fd_ = fds[0];
        } else {
            ::close(fds[0]);  // the reader is gone before the child writes
        }
        fail_on_error(posix_spawn_file_actions_adddup2(&actions, fds[1], 1), "dup2 stdout");
        break;
    }
    }
    open_as(actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);

    // The harness ignores SIGPIPE for its own writes; the child must start
    // with every signal at its default action and none blocked, as it would
    // from a shell, or a missing SIGPIPE guard in the program would go unseen.
    posix_spawnattr_t attr;
    fail_on_error(posix_spawnattr_init(&attr), "spawn attributes");
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);  // own group: a timeout kills emulator helpers too
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    auto args = c_strings(argv);
    auto envp = env != nullptr ? c_strings(*env) : std::vector<char*>{};
    const int rc = posix_spawnp(&child.pid_, args[0], &actions, &attr, args.data(),
                                env != nullptr ? envp.data() : environ);
    posix_spawnattr_destroy(&attr);
    fail_on_error(rc, ("spawn " + argv.front()).c_str());
    return child;
}

Child Child::spawn_on_terminal(const std::vector<std::string>& argv, const OnTerminal& how)
{
    Child child;
    child.dir_ = make_temp_dir();
    const std::string err_path = child.dir_ + "/stderr";
    auto args = c_strings(argv);

    child.screen_ = std::make_unique<Screen>(kTerminalRows, kTerminalColumns);
    winsize size{};
    size.ws_row = kTerminalRows;
    size.ws_col = kTerminalColumns;
    // forkpty's steps, with the terminal's settings read between them: as
    // the program finds them, before anything of it runs.
    int program_end = -1;  // the terminal's end that the program is given
    if (openpty(&child.terminal_fd_, &program_end, nullptr, nullptr, &size) != 0) fail("openpty");
    if (tcgetattr(program_end, &child.settings_found_) != 0) fail("tcgetattr");
    if (fcntl(child.terminal_fd_, F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(program_end, F_SETFD, FD_CLOEXEC) != 0)
        fail("close-on-exec");
    int pipe_in = -1;  // the read end of the pipe that is the program's input
    if (how.input_from_pipe) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
        pipe_in = fds[0];
        child.input_fd_ = fds[1];
        child.keep_input_file(pipe_in);
    } else {
        child.input_fd_ = child.terminal_fd_;
        child.keep_input_file(program_end);
    }
    // Typed now, the keys wait in the terminal's queue for a program that
    // has not started yet, as keys typed while the shell is busy do.
    write_all(child.terminal_fd_, how.typed_ahead);
    child.pid_ = fork();
    if (child.pid_ < 0) fail("fork");
    if (child.pid_ == 0) {
        // In the child: only async-signal-safe calls until exec.
        ::close(child.terminal_fd_);
        if (login_tty(program_end) != 0) _exit(127);
        if (pipe_in >= 0 && dup2(pipe_in, 0) != 0) _exit(127);
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (err >= 0) dup2(err, 2);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        (void)signal(SIGPIPE, SIG_DFL);  // the harness ignores it; the child must not
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pipe_in >= 0) ::close(program_end);
    return child;
}

Child::Child(Child&& other) noexcept
    : pid_(other.pid_),
      spawned_(other.spawned_),
      exit_(other.exit_),
      dir_(std::move(other.dir_)),
      output_kind_(other.output_kind_),
      input_fd_(other.input_fd_),
      output_fd_(other.output_fd_),
      terminal_fd_(other.terminal_fd_),
      terminal_closed_(other.terminal_closed_),
      settings_found_(other.settings_found_),
      input_file_fd_(other.input_file_fd_),
      input_flags_found_(other.input_flags_found_),
      input_flags_left_(other.input_flags_left_),
      pipe_output_(std::move(other.pipe_output_)),
      terminal_(std::move(other.terminal_)),
      screen_(std::move(other.screen_))
{
    other.pid_ = -1;
    other.input_fd_ = other.output_fd_ = other.terminal_fd_ = other.input_file_fd_ = -1;
    other.dir_.clear();
}

Child::~Child()
{
    if (pid_ > 0 && exit_.how == Exit::How::kRunning) {
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (input_fd_ != terminal_fd_) close_fd(input_fd_);
    close_fd(output_fd_);
    close_fd(terminal_fd_);
    close_fd(input_file_fd_);
    if (!dir_.empty()) {
        for (const char* name : {"/stdin", "/stdout", "/stderr"}) ::unlink((dir_ + name).c_str());
        ::rmdir(dir_.c_str());
    }
}

void Child::write_input(std::string_view bytes)
{
    if (input_fd_ < 0) throw std::logic_error("child has no input pipe or terminal");
    write_all(input_fd_, bytes);
}

void Child::type(std::string_view keys)
{
    if (!screen_) throw std::logic_error("child is not on a terminal");
    write_all(terminal_fd_, keys);
}

void Child::close_input()
{
    if (input_fd_ != terminal_fd_) close_fd(input_fd_);
}

void Child::keep_input_file(int fd)
{
    input_file_fd_ = fd;
    input_flags_found_ = fcntl(fd, F_GETFL);
    if (input_flags_found_ < 0) fail("F_GETFL");
}

void Child::read_input_flags_left()
{
    if (input_file_fd_ < 0) return;
    input_flags_left_ = fcntl(input_file_fd_, F_GETFL);
    close_fd(input_file_fd_);
}

bool Child::poll_exit()
{
    if (exit_.how != Exit::How::kRunning) return true;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return false;
    if (r < 0) fail("waitpid");
    if (WIFEXITED(status)) {
        exit_ = {Exit::How::kExited, WEXITSTATUS(status)};
    } else {
        exit_ = {Exit::How::kSignalled, WTERMSIG(status)};
    }
    read_input_flags_left();
    return true;
}

void Child::pump(milliseconds time)
{
    const auto deadline = Clock::now() + time;
    for (;;) {
        std::vector<pollfd> open;
        if (screen_ && !terminal_closed_) open.push_back({terminal_fd_, POLLIN, 0});
        if (output_fd_ >= 0) open.push_back({output_fd_, POLLIN, 0});
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (open.empty()) {
            std::this_thread::sleep_until(deadline);
            return;
        }
        const int ready =
            ::poll(open.data(), open.size(), static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno != EINTR) fail("poll");
        for (const pollfd& p : open) {
            if (p.revents == 0) continue;
            if (p.fd == terminal_fd_) {
                if (read_terminal(milliseconds(0)) == Read::kEnd) terminal_closed_ = true;
            } else if (read_some(output_fd_, pipe_output_, milliseconds(0)) == Read::kEnd) {
                close_fd(output_fd_);
            }
        }
        if (left.count() <= 0) return;
    }
}

void Child::drain(milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while ((screen_ && !terminal_closed_) || output_fd_ >= 0) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        pump(std::min(left, milliseconds(50)));
    }
}

bool Child::still_running_after(milliseconds pause)
{
    return runs_until(Clock::now() + pause);
}

bool Child::runs_until(Clock::time_point deadline)
{
    while (!poll_exit()) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return true;
        pump(std::min(left, milliseconds(10)));
    }
    return false;
}

Wait Child::waits_for_input(std::optional<long> read_syscall, milliseconds hold, milliseconds limit)
{
    const auto ended = [this](const std::string& when) {
        return Wait{false, "program ended without input" + when + ": " + exit_.describe()};
    };
    if (!read_syscall) {
        // Nothing shows the wait: the hold from the spawn must outlast the
        // start-up of a program that would not wait.
        if (!runs_until(spawned_ + hold))
            return ended(" within " + std::to_string(hold.count()) + " ms of its start");
        return {true, "still running " + std::to_string(hold.count()) + " ms after its start"};
    }
    const auto deadline = Clock::now() + limit;
    std::string last = "nothing";
    for (;;) {
        if (poll_exit()) return ended("");
        const auto call = syscall_in_progress(pid_);
        if (call && call->number == *read_syscall && call->first == 0) break;
        if (call) last = "\"" + call->line + "\"";
        if (Clock::now() >= deadline) {
            return {false, "program was not seen reading its standard input within " +
                               std::to_string(limit.count()) + " ms: its last syscall in " +
                               "progress was " + last + " (a read of descriptor 0 is syscall " +
                               std::to_string(*read_syscall) + ")"};
        }
        pump(milliseconds(1));
    }
    if (!runs_until(Clock::now() + hold)) {
        return ended(" after it was seen reading its standard input");
    }
    return {true, "seen reading its standard input, and still " + std::to_string(hold.count()) +
                      " ms later"};
}

bool Child::seen_waiting(Watch& watch, std::optional<long> read_syscall, milliseconds taken) const
{
    if (!read_syscall) return false;
    const auto now = Clock::now();
    const auto call = syscall_in_progress(pid_);
    const bool reads = call && call->number == *read_syscall && call->first == 0;
    if (reads && !watch.reading) watch.since = now;
    watch.reading = reads;
    return reads && now - watch.since >= taken;
}

Exit Child::wait(milliseconds limit)
{
    return wait(limit, std::nullopt, {});
}

Exit Child::wait(milliseconds limit, std::optional<long> read_syscall, milliseconds taken)
{
    const auto deadline = Clock::now() + limit;
    Watch watch;
    while (!poll_exit()) {
        const bool waits_on = seen_waiting(watch, read_syscall, taken);
        if (Clock::now() >= deadline || waits_on) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            exit_ = waits_on ? Exit{Exit::How::kKilledWhileWaiting, static_cast<int>(taken.count())}
                             : Exit{Exit::How::kKilledAfterTimeout, 0};
            read_input_flags_left();
            break;
        }
        pump(milliseconds(2));
    }
    // A helper the child started may still hold the pipe or the terminal:
    // what it writes before it lets go is the child's output too.
    drain(limit);
    return exit_;
}

Child::Read Child::read_some(int fd, std::string& into, milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) fail("poll");
        if (ready == 0) return Read::kNothing;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of file, or EIO once the terminal's last user has gone.
        if (n <= 0) return Read::kEnd;
        into.append(buffer, static_cast<size_t>(n));
        return Read::kSome;
    }
}

Child::Read Child::read_terminal(milliseconds limit)
{
    if (!screen_) throw std::logic_error("child is not on a terminal");
    if (terminal_closed_) return Read::kEnd;
    const size_t seen = terminal_.size();
    const Read read = read_some(terminal_fd_, terminal_, limit);
    if (read == Read::kEnd) terminal_closed_ = true;
    if (read != Read::kSome) return read;
    const std::string answers = screen_->feed(std::string_view(terminal_).substr(seen));
    if (!answers.empty()) write_all(terminal_fd_, answers);
    return read;
}

bool Child::read_terminal_until(const std::function<bool()>& done, milliseconds limit,
                                std::optional<long> read_syscall, milliseconds taken)
{
    const auto deadline = Clock::now() + limit;
    Watch watch;
    while (!done()) {
        auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        // Watching the child: a look at it between short reads.
        if (read_syscall) left = std::min(left, milliseconds(10));
        const Read read = read_terminal(left);
        if (read == Read::kEnd || (read == Read::kNothing && !read_syscall)) return false;
        if (read == Read::kNothing && seen_waiting(watch, read_syscall, taken)) return false;
    }
    return true;
}

std::string Child::read_terminal_until(std::string_view wanted, milliseconds limit)
{
    read_terminal_until([&] { return terminal_.find(wanted) != std::string::npos; }, limit);
    return terminal_;
}

const Screen& Child::screen_until(const std::function<bool(const Screen&)>& shown,
                                  milliseconds limit, std::optional<long> read_syscall,
                                  milliseconds taken)
{
    read_terminal_until([&] { return shown(screen()); }, limit, read_syscall, taken);
    return screen();
}

namespace {

// The flags of one field of the terminal's settings, or of an open file's
// status, that a program may turn on or off, by name.
struct Flag {
    unsigned long bit;
    const char* name;
};
constexpr Flag kInputFlags[] = {{IGNBRK, "IGNBRK"},   {BRKINT, "BRKINT"}, {IGNPAR, "IGNPAR"},
                                {PARMRK, "PARMRK"},   {INPCK, "INPCK"},   {ISTRIP, "ISTRIP"},
                                {INLCR, "INLCR"},     {IGNCR, "IGNCR"},   {ICRNL, "ICRNL"},
                                {IXON, "IXON"},       {IXANY, "IXANY"},   {IXOFF, "IXOFF"},
                                {IMAXBEL, "IMAXBEL"}, {IUTF8, "IUTF8"}};
constexpr Flag kOutputFlags[] = {
    {OPOST, "OPOST"}, {ONLCR, "ONLCR"}, {OCRNL, "OCRNL"}, {ONOCR, "ONOCR"}, {ONLRET, "ONLRET"}};
constexpr Flag kControlFlags[] = {{CSIZE, "CSIZE"},   {CSTOPB, "CSTOPB"}, {CREAD, "CREAD"},
                                  {PARENB, "PARENB"}, {HUPCL, "HUPCL"},   {CLOCAL, "CLOCAL"}};
constexpr Flag kLocalFlags[] = {{ISIG, "ISIG"},     {ICANON, "ICANON"}, {ECHO, "ECHO"},
                                {ECHOE, "ECHOE"},   {ECHOK, "ECHOK"},   {ECHONL, "ECHONL"},
                                {NOFLSH, "NOFLSH"}, {TOSTOP, "TOSTOP"}, {ECHOCTL, "ECHOCTL"},
                                {ECHOKE, "ECHOKE"}, {IEXTEN, "IEXTEN"}};

// The status flags of an open file that fcntl(F_SETFL) changes.
constexpr Flag kFileStatusFlags[] = {{O_APPEND, "O_APPEND"},
                                     {O_NONBLOCK, "O_NONBLOCK"},
                                     {O_ASYNC, "O_ASYNC"},
                                     {O_DIRECT, "O_DIRECT"},
                                     {O_NOATIME, "O_NOATIME"}};

template <std::size_t N>
void describe_flags(std::string& out, const char* field, unsigned long found, unsigned long left,
                    const Flag (&flags)[N])
{
    unsigned long named = 0;
    for (const Flag& flag : flags) {
        named |= flag.bit;
        if ((found & flag.bit) == (left & flag.bit)) continue;
        out += std::string(out.empty() ? "" : ", ") + field + " " + flag.name +
               ((left & flag.bit) != 0 ? " set" : " cleared");
    }
    if (((found ^ left) & ~named) != 0) {
        std::ostringstream bits;
        bits << field << " 0x" << std::hex << found << " became 0x" << left;
        out += (out.empty() ? "" : ", ") + bits.str();
    }
}

}  // namespace

std::string Child::terminal_settings_changed() const
{
    if (!screen_) throw std::logic_error("child is not on a terminal");
    termios left{};
    // The master reads the settings of its terminal, whose last user may be gone.
    if (tcgetattr(terminal_fd_, &left) != 0) fail("tcgetattr");
    const termios& found = settings_found_;
    std::string out;
    describe_flags(out, "c_iflag", found.c_iflag, left.c_iflag, kInputFlags);
    describe_flags(out, "c_oflag", found.c_oflag, left.c_oflag, kOutputFlags);
    describe_flags(out, "c_cflag", found.c_cflag, left.c_cflag, kControlFlags);
    describe_flags(out, "c_lflag", found.c_lflag, left.c_lflag, kLocalFlags);
    for (std::size_t i = 0; i < NCCS; ++i) {
        if (found.c_cc[i] == left.c_cc[i]) continue;
        out += (out.empty() ? "" : ", ") + std::string("c_cc[") + std::to_string(i) + "] " +
               std::to_string(found.c_cc[i]) + " became " + std::to_string(left.c_cc[i]);
    }
    if (cfgetispeed(&found) != cfgetispeed(&left) || cfgetospeed(&found) != cfgetospeed(&left)) {
        out += std::string(out.empty() ? "" : ", ") + "its speed";
    }
    return out;
}

std::string Child::input_flags_changed() const
{
    if (exit_.how == Exit::How::kRunning) throw std::logic_error("the child has not ended");
    std::string out;
    describe_flags(out, "F_GETFL", static_cast<unsigned int>(input_flags_found_),
                   static_cast<unsigned int>(input_flags_left_), kFileStatusFlags);
    return out;
}

const Screen& Child::screen() const
{
    if (!screen_) throw std::logic_error("child is not on a terminal");
    return *screen_;
}

const std::string& Child::terminal() const
{
    if (!screen_) throw std::logic_error("child is not on a terminal");
    return terminal_;
}

std::string Child::output() const
{
    if (output_kind_ == Output::kFile) return read_file(dir_ + "/stdout");
    return pipe_output_;
}

std::string Child::error_output() const
{
    return read_file(dir_ + "/stderr");
}

Ran run(const std::vector<std::string>& argv, Output output, milliseconds limit,
        const std::vector<std::string>* env)
{
    auto child = Child::spawn(argv, {Input::kNull, "", output}, env);
    Ran ran{child.wait(limit), "", ""};
    ran.output = child.output();
    ran.error = child.error_output();
    return ran;
}

SyscallView read_syscall_shown(milliseconds limit)
{
    // A child that does nothing but read its standard input, an empty pipe,
    // until the pipe's write end closes.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
    const pid_t pid = fork();
    if (pid < 0) fail("fork");
    if (pid == 0) {
        // In the child: only async-signal-safe calls.
        dup2(fds[0], 0);
        ::close(fds[1]);
        char c = 0;
        _exit(::read(0, &c, 1) < 0 ? 1 : 0);
    }
    ::close(fds[0]);
    SyscallView view;
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    const auto deadline = Clock::now() + limit;
    for (;;) {
        errno = 0;
        std::ifstream in(path);
        std::string line;
        if (!std::getline(in, line)) {
            // Refused (a process that is not dumpable, a ptrace policy, no
            // such file): the answer is the same until the end.
            view.hidden = path + ": " + (errno != 0 ? std::strerror(errno) : "nothing to read");
            break;
        }
        std::istringstream fields(line);
        long number = 0;
        unsigned long first = 0;
        // Blocked with descriptor 0 as its first argument: that is the read.
        if (fields >> number >> std::hex >> first && number >= 0 && first == 0) {
            view.read = number;
            break;
        }
        if (Clock::now() >= deadline) {
            view.hidden = path + " still read \"";
            view.hidden += line + "\" after " + std::to_string(limit.count()) + " ms";
            break;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    ::close(fds[1]);
    waitpid(pid, nullptr, 0);
    return view;
}

namespace {

// Every process below the harness that has not ended, from /proc: each
// process's parent is the fourth field of its stat, after its name in
// parentheses (which may hold anything), and a zombie's state is Z.
std::vector<pid_t> descendants()
{
    std::map<pid_t, std::vector<pid_t>> children;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = read_file("/proc/" + name + "/stat");
        const auto after_name = stat.rfind(')');
        if (after_name == std::string::npos) continue;
        std::istringstream fields(stat.substr(after_name + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && state != 'Z') {
            children[parent].push_back(static_cast<pid_t>(std::stol(name)));
        }
    }
    std::vector<pid_t> below;
    std::vector<pid_t> next = {getpid()};
    while (!next.empty()) {
        const pid_t parent = next.back();
        next.pop_back();
        for (const pid_t child : children[parent]) {
            below.push_back(child);
            next.push_back(child);
        }
    }
    return below;
}

}  // namespace

void end_descendants()
{
    // Each is stopped first, so that none starts another meanwhile, then
    // killed. What a killed process leaves comes to the harness, its reaper:
    // again until nothing is left.
    for (int round = 0; round < 100; ++round) {
        const std::vector<pid_t> below = descendants();
        if (below.empty()) return;
        for (const pid_t pid : below) kill(pid, SIGSTOP);
        for (const pid_t pid : below) kill(pid, SIGKILL);
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
}

void end_descendants_on_interrupt()
{
    // Wine's server and services, and any daemon, leave the process that
    // started them; they come to the harness instead of to init.
    (void)prctl(PR_SET_CHILD_SUBREAPER, 1);
    // Blocked in every thread and taken by one of their own: ending the
    // processes is no work for a signal handler.
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGINT);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    // A parent that ends first (ctest killed) ends the harness too, as SIGTERM
    // would; one that had ended before this call left the harness to another.
    const pid_t parent = getppid();
    (void)prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) (void)kill(getpid(), SIGTERM);
    std::thread([interrupts] {
        int received = 0;
        while (sigwait(&interrupts, &received) != 0) {
        }
        end_descendants();
        // Then the harness ends as the signal would have ended it.
        (void)signal(received, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
        (void)raise(received);
        _exit(128 + received);
    }).detach();
}

}  // namespace harness
