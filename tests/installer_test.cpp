// A Windows user's view of the installer: greeting-VERSION-win32.msi installed, upgraded and
// removed by msiexec.
//
// Each case runs under Wine in a fresh 32-bit prefix of its own, a copy of
// one that a fixture makes and nothing runs in, so that what one case
// installs (or leaves behind) is never seen by another. What Windows shows
// in Explorer, the registry and a Command Prompt is read the same way here:
// the prefix's files, `reg query`, `cmd`; the windows on the virtual display.
// Two things Wine does not do as Windows does, and which the cases cannot
// show: it puts a per-machine shortcut in the user's own Start menu (its
// installer does not yet read ALLUSERS for shortcuts), where Windows puts it
// in the Start menu of all users (C:\ProgramData\...); and when it takes the
// folder off the PATH it leaves the separator before it, a stray ';' that
// Windows removes with the entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ios>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "desktop_config.hpp"
#include "harness/child_process.hpp"
#include "harness/desktop.hpp"
#include "harness/program.hpp"
#include "installer_config.hpp"

namespace {

namespace fs = std::filesystem;
namespace desktop = harness::desktop;
namespace config = harness::installer;
using harness::Child;
using harness::Input;
using harness::Output;
using harness::program;

constexpr std::string_view kFolder = R"(C:\Program Files\greeting)";
constexpr std::string_view kProgramTitle = R"(C:\Program Files\greeting\greeting.exe)";
constexpr std::string_view kUninstallKey =
    R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)";
constexpr std::string_view kEnvironmentKey =
    R"(HKLM\System\CurrentControlSet\Control\Session Manager\Environment)";
constexpr std::string_view kShortcutKey = R"(HKLM\Software\greeting)";  // the shortcut's key path
// What msiexec ends with when an install fails, ERROR_INSTALL_FAILURE, of which
// a Unix exit status keeps the low byte.
constexpr int kInstallFailure = 1603 & 0xff;

// The installer under test: the build's, or a mutant's, given on the command
// line in place of the program.
std::string installer()
{
    const auto& command = program().command;
    if (command.size() == 1 && fs::path(command.front()).extension() == ".msi")
        return command.front();
    return config::kInstaller;
}

std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A Unix path as Wine's drive Z: names it.
std::string windows_path(const fs::path& file)
{
    std::string path = "Z:" + fs::absolute(file).string();
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// A registry key as `reg query` shows it: its values (name to data) and subkeys.
struct Key {
    bool exists = false;
    std::map<std::string, std::string> values;
    std::vector<std::string> subkeys;  // full names, HKEY_LOCAL_MACHINE\...
};

// Registry names are the same whatever their letters' case.
bool same_name(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string describe(const std::vector<std::string>& items)
{
    std::string text;
    for (const auto& item : items) text += (text.empty() ? "" : ", ") + item;
    return text.empty() ? "nothing" : text;
}

class Installer : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(desktop::display().empty())
            << "no virtual display in " << harness::desktop::kDisplayFile;
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        prefix_ = fs::path(config::kPrefixes) / name;
        logs_ = fs::path(config::kLogs) / name;
        fs::remove_all(prefix_);
        fs::remove_all(logs_);
        fs::create_directories(logs_);
        fs::create_directories(prefix_.parent_path());
        ASSERT_TRUE(fs::is_directory(fs::path(config::kTemplatePrefix) / "drive_c"))
            << "no prefix to copy in " << config::kTemplatePrefix
            << " (the wine_installer fixture makes it)";
        fs::copy(config::kTemplatePrefix, prefix_,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // One server for the whole case, as for the other Wine cases.
        const auto started = run({config::kWineserver, "-p"});
        ASSERT_TRUE(started.exit.success()) << "wineserver -p " << started.exit.describe();
        server_ = true;
    }

    void TearDown() override
    {
        if (server_) (void)run({config::kWineserver, "-k"});
        std::error_code ignored;
        fs::remove_all(prefix_, ignored);
    }

    // The environment of every program in this case's prefix, on the display.
    [[nodiscard]] std::vector<std::string> environment() const
    {
        const std::vector<std::string> inherited = desktop::environment();
        std::vector<std::string> env;
        std::copy_if(inherited.begin(), inherited.end(), std::back_inserter(env),
                     [](const std::string& e) { return e.rfind("WINE", 0) != 0; });
        env.push_back("WINEPREFIX=" + prefix_.string());
        env.emplace_back("WINEDEBUG=-all");
        // Wine's menu builder would copy the Start menu's shortcut into the
        // desktop's own menus, outside the prefix.
        env.emplace_back("WINEDLLOVERRIDES=winemenubuilder.exe=d");
        return env;
    }

    // Runs a command in this prefix to its end. Its output goes to a file:
    // a service Wine starts in the background could hold a pipe open.
    [[nodiscard]] desktop::Ran run(const std::vector<std::string>& argv) const
    {
        const auto env = environment();
        auto child = Child::spawn(argv, {Input::kNull, "", Output::kFile}, &env);
        desktop::Ran ran{child.wait(program().limit), ""};
        ran.output = child.output();
        return ran;
    }

    [[nodiscard]] desktop::Ran wine(std::vector<std::string> args) const
    {
        args.insert(args.begin(), config::kWine);
        return run(args);
    }

    // msiexec's command line: `action` (/i or /x) on `msi`, with the user
    // interface `ui` (/qn none, /qb basic), logging everything to logs_/`log`.
    [[nodiscard]] std::vector<std::string> msiexec(std::string_view action, const std::string& msi,
                                                   std::string_view ui,
                                                   const std::string& log) const
    {
        return {config::kWine,
                "msiexec",
                std::string(action),
                windows_path(msi),
                std::string(ui),
                "/l*v",
                windows_path(logs_ / (log + ".log"))};
    }

    // Installs or removes quietly; a failure names the log.
    void quietly(std::string_view action, const std::string& msi, const std::string& log) const
    {
        const auto ran = run(msiexec(action, msi, "/qn", log));
        ASSERT_TRUE(ran.exit.success())
            << "msiexec " << action << " " << msi << " /qn " << ran.exit.describe() << "; log in "
            << (logs_ / log).string() << ".log";
    }

    [[nodiscard]] Key query(std::string_view name) const
    {
        const auto ran = wine({"reg", "query", std::string(name)});
        Key key;
        key.exists = ran.exit.success();
        // The key's own name heads its values (when it has any), in full.
        std::string full(name);
        if (full.rfind("HKLM\\", 0) == 0) full.replace(0, 4, "HKEY_LOCAL_MACHINE");
        std::istringstream lines(ran.output);
        for (std::string line; std::getline(lines, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("HKEY_", 0) == 0) {
                if (!same_name(line, full)) key.subkeys.push_back(line);
            } else if (line.rfind("    ", 0) == 0) {
                // "    name    REG_TYPE    data"
                const auto type_at = line.find("    REG_", 4);
                if (type_at == std::string::npos) continue;
                const auto data_at = line.find("    ", type_at + 4);
                key.values[line.substr(4, type_at - 4)] =
                    data_at == std::string::npos ? "" : line.substr(data_at + 4);
            }
        }
        return key;
    }

    // The uninstall entries that name greeting, as Apps & features lists them.
    [[nodiscard]] std::vector<Key> entries() const
    {
        std::vector<Key> found;
        const Key uninstall = query(kUninstallKey);
        for (const auto& subkey : uninstall.subkeys) {
            Key entry = query(subkey);
            if (entry.values["DisplayName"] == "greeting") found.push_back(entry);
        }
        return found;
    }

    [[nodiscard]] std::string system_path() const { return query(kEnvironmentKey).values["PATH"]; }

    // The system PATH's folders, without a trailing backslash; Wine's stray
    // separators (empty entries) aside.
    [[nodiscard]] std::vector<std::string> path_folders() const
    {
        std::vector<std::string> folders;
        std::istringstream path(system_path());
        for (std::string entry; std::getline(path, entry, ';');) {
            if (entry.empty()) continue;
            if (entry.size() > 3 && entry.back() == '\\') entry.pop_back();
            folders.push_back(entry);
        }
        return folders;
    }

    [[nodiscard]] long path_count() const
    {
        const auto folders = path_folders();
        return std::count(folders.begin(), folders.end(), std::string(kFolder));
    }

    [[nodiscard]] fs::path drive_c() const { return prefix_ / "drive_c"; }
    [[nodiscard]] fs::path folder() const { return drive_c() / "Program Files" / "greeting"; }

    // Every greeting.lnk on drive C:, relative to it.
    [[nodiscard]] std::vector<std::string> shortcuts() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(
                 drive_c(), fs::directory_options::skip_permission_denied)) {
            if (entry.path().filename() == "greeting.lnk" && !entry.is_symlink()) {
                found.push_back(fs::relative(entry.path(), drive_c()).string());
            }
        }
        return found;
    }

    // The names in the install folder.
    [[nodiscard]] std::vector<std::string> installed_files() const
    {
        std::vector<std::string> names;
        if (!fs::is_directory(folder())) return names;
        std::transform(
            fs::directory_iterator(folder()), fs::directory_iterator(), std::back_inserter(names),
            [](const fs::directory_entry& entry) { return entry.path().filename().string(); });
        std::sort(names.begin(), names.end());
        return names;
    }

    // greeting as installed, `version`, with everything a user sees of it.
    void expect_installed(std::string_view version) const
    {
        // The folder holds the three files, as the build made them.
        EXPECT_EQ(describe(installed_files()), "LICENSE.txt, README.txt, greeting.exe")
            << "the files in " << kFolder;
        for (const char* built : {config::kProgram, config::kReadme, config::kLicence}) {
            const fs::path installed = folder() / fs::path(built).filename();
            if (fs::exists(installed)) {
                EXPECT_TRUE(read_file(installed) == read_file(built))
                    << installed.string() << " is not the build's " << built;
            }
        }

        EXPECT_EQ(path_count(), 1) << "the system PATH does not hold the install folder " << kFolder
                                   << " once; its folders: " << describe(path_folders());

        // A Command Prompt finds it by name from any folder, here C:\.
        // Where Wine has left a stray ';' (an older version's folder taken
        // off the PATH), its cmd meets the empty entry and stops looking, at
        // C:\ without a word: the command first sets the PATH as Windows
        // would have left it, without the empty entry.
        std::vector<std::string> command = {"cmd", "/c"};
        const std::string path = ";" + system_path() + ";";
        if (path.find(";;") != std::string::npos) {
            std::string folders;
            for (const auto& f : path_folders()) folders += (folders.empty() ? "" : ";") + f;
            command.insert(command.end(), {"set", "PATH=" + folders, "&&"});
        }
        command.insert(command.end(), {"cd", "/d", "C:\\", "&&", "greeting"});
        const auto ran = wine(command);
        EXPECT_EQ(ran.output, " Greetings,    Tavnido! \r\n")
            << "`greeting` in a Command Prompt at C:\\";
        EXPECT_TRUE(ran.exit.success())
            << "`greeting` in a Command Prompt at C:\\: " << ran.exit.describe();

        // Windows would put it in C:\ProgramData\Microsoft\Windows\Start Menu\Programs.
        const std::regex start_menu(
            R"(users/[^/]+/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/greeting\.lnk)");
        const auto links = shortcuts();
        EXPECT_TRUE(links.size() == 1 && std::regex_match(links.front(), start_menu) &&
                    links.front().rfind("users/Public/", 0) != 0)
            << "expected one shortcut named greeting in the Start menu's Programs; found: "
            << describe(links);

        const auto found = entries();
        ASSERT_EQ(found.size(), 1U) << "uninstall entries named greeting under " << kUninstallKey;
        auto values = found.front().values;
        EXPECT_EQ(values["DisplayVersion"], version) << "the uninstall entry's version";
        EXPECT_EQ(values["Publisher"], config::kPublisher) << "the uninstall entry's publisher";
        // Apps & features offers to remove it, and neither to modify nor to repair it.
        EXPECT_EQ(values["NoModify"], "0x1") << "the uninstall entry offers Modify";
        EXPECT_EQ(values["NoRepair"], "0x1") << "the uninstall entry offers Repair";
        EXPECT_NE(values["UninstallString"], "") << "the uninstall entry has no way to remove it";
    }

    fs::path prefix_;
    fs::path logs_;
    bool server_ = false;
};

// The cases that draw on the virtual display, which run one at a time with
// the other Wine cases there (tests/CMakeLists.txt); the others beside them.
class InstallerOnDisplay : public Installer {};

TEST_F(Installer, QuietInstallPutsTheProgramOnThePathAndInTheStartMenu)
{
    quietly("/i", installer(), "install");
    expect_installed(config::kVersion);
}

TEST_F(InstallerOnDisplay, StartMenuShortcutOpensTheGreetingInAConsoleWindow)
{
    quietly("/i", installer(), "install");
    const auto links = shortcuts();
    ASSERT_EQ(links.size(), 1U) << "shortcuts named greeting: " << describe(links);

    // Started as the Start menu starts it. `start` hands a shortcut to the
    // shell and returns at once, so the program's exit status is not seen:
    // its window is.
    const std::string pattern = desktop::title_exactly(kProgramTitle);
    const auto env = environment();
    auto started =
        Child::spawn({config::kWine, "start", "/unix", (drive_c() / links.front()).string()},
                     {Input::kNull, "", Output::kFile}, &env);
    const std::string window = desktop::wait_for_window(pattern, program().limit);
    ASSERT_FALSE(window.empty()) << "no console window titled " << kProgramTitle
                                 << " (the installed program) was seen; start "
                                 << started.wait(program().limit).describe();
    ASSERT_FALSE(desktop::wait_until_gone(window, program().pause))
        << "the console window closed without a key pressed";

    desktop::expect_shows_greeting(window, desktop::screenshot_file("start-menu-shortcut"),
                                   program().limit);

    const desktop::Ran pressed = desktop::press_return(window);
    EXPECT_TRUE(pressed.exit.success())
        << "xdotool could not press Return: " << pressed.exit.describe();
    EXPECT_TRUE(desktop::wait_until_gone(window, program().limit))
        << "the console window " << window << " is still there after Return";
}

TEST_F(Installer, NewerVersionReplacesTheInstalledOne)
{
    quietly("/i", installer(), "install");
    quietly("/i", config::kUpgradeInstaller, "upgrade");
    // One entry, the newer version's, and all of it installed: nothing of the
    // older one's removal took from the newer.
    expect_installed(config::kUpgradeVersion);
}

TEST_F(InstallerOnDisplay, OlderVersionIsRefusedSayingANewerOneIsInstalled)
{
    quietly("/i", config::kUpgradeInstaller, "upgrade");
    // With the basic interface a person sees, which shows why it is refused.
    const auto env = environment();
    auto older = Child::spawn(msiexec("/i", installer(), "/qb", "downgrade"),
                              {Input::kNull, "", Output::kFile}, &env);
    const std::string pattern = desktop::title_exactly("Install Failed");
    const std::string window = desktop::wait_for_window(
        pattern, program().limit, [&] { return older.still_running_after({}); });
    ASSERT_FALSE(window.empty()) << "no message titled \"Install Failed\" was seen; msiexec "
                                 << older.wait(program().limit).describe();
    // OCR may not see the full stop, small beside a line end, in every face;
    // the message's exact text is the installer's LaunchCondition row, which the
    // release's package check reads. A box just shown may not be drawn yet.
    const std::string message = "A newer version of greeting is already installed";
    const std::string text = desktop::read_window_until(
        window, desktop::screenshot_file("older-version-refused"),
        {"-colorspace", "Gray", "-resize", "300%"}, {message}, program().limit);
    EXPECT_NE(text.find(message), std::string::npos) << "the message reads \"" << text << "\"";
    (void)desktop::press_return(window);
    const auto exit = older.wait(program().limit);
    EXPECT_TRUE(exit.how == harness::Exit::How::kExited && exit.value == kInstallFailure)
        << "msiexec of the older version: expected status 1603 (" << kInstallFailure << " here), "
        << exit.describe();
    expect_installed(config::kUpgradeVersion);
}

TEST_F(Installer, UninstallLeavesNothingBehind)
{
    quietly("/i", installer(), "install");
    quietly("/x", installer(), "uninstall");
    EXPECT_FALSE(fs::exists(folder()))
        << "after uninstall, " << kFolder
        << " is still there, holding: " << describe(installed_files());
    EXPECT_EQ(describe(shortcuts()), "nothing") << "shortcuts named greeting after uninstall";
    // Windows takes the separator before the folder with it; Wine leaves a ';'.
    EXPECT_EQ(path_count(), 0) << "after uninstall, the system PATH still holds " << kFolder;
    EXPECT_EQ(entries().size(), 0U) << "uninstall entries named greeting after uninstall";
    EXPECT_FALSE(query(kShortcutKey).exists)
        << "after uninstall, " << kShortcutKey << " is still there";
}

}  // namespace
