// A Windows user's view of the installers: greeting-VERSION-win32.msi (for all users) and
// greeting-VERSION-win32-user.msi (for the current user alone) installed, upgraded and removed
// by msiexec, each case once for each of the two.
//
// Each case runs under Wine on each kind of Windows, 32-bit and 64-bit (its
// test's name ends in the kind), in a fresh prefix of its own, a copy of one
// of that kind that a fixture makes and nothing runs in, so that what one
// case installs (or leaves behind) is never seen by another. What Windows
// shows in Explorer, the registry and a Command Prompt is read the same way
// here: the prefix's files, `reg query`, `cmd` (the system's own: 64-bit on
// 64-bit Windows, as are msiexec and `start`); the windows on the virtual
// display. Where the kinds differ, kWindows says what each is expected to show.
// What Wine does not do as Windows does, and which the cases cannot show:
// - it puts a per-machine shortcut in the user's own Start menu (its
//   installer reads no ALLUSERS for shortcuts), where Windows puts it in the
//   Start menu of all users (C:\ProgramData\...);
// - when it takes the folder off the PATH it leaves the separator before it,
//   a stray ';' that Windows removes with the entry;
// - it writes every uninstall entry under HKLM, where Windows puts a per-user
//   product's under HKCU: the per-user cases find the product installed for
//   the user where Windows Installer registers it for the user alone
//   (HKCU\Software\Microsoft\Installer\Products), and its entry where Wine puts it;
// - it asks nobody for consent, whatever the package says: whether Windows
//   would ask is read from the package's summary (Word Count, bit 8).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "harness/child_process.hpp"
#include "harness/desktop.hpp"
#include "harness/program.hpp"
#include "harness/wine.hpp"
#include "installer_config.hpp"

namespace {

namespace fs = std::filesystem;
namespace desktop = harness::desktop;
namespace config = harness::installer;
namespace wine = harness::wine;
using harness::Child;
using harness::Input;
using harness::Output;
using harness::program;

// One way of installing greeting: its installers, and where Windows puts what they install.
struct Scope {
    const char* name;  // in the cases' names
    const char* installer;
    const char* upgrade_installer;  // the same but for a higher version
    const char* folder;             // the install folder, as cmd expands it
    const char* path_key;           // whose PATH it is added to
    const char* shortcut_key;       // the Start-menu shortcut's key path
    const char* products_key;       // where Windows Installer registers it for this scope
    const char* uninstall_key;      // where Wine writes its uninstall entry
    const char* start_menu;         // the shortcut, relative to drive C: (a regular expression)
    bool for_all_users;             // ALLUSERS=1, and Windows asks for an administrator's consent
};

// A kind of Windows, as a case's prefix is made, and where it puts what each
// scope installs: what the cases expect that differs from one kind to another.
struct Windows {
    const char* kind;  // the harness's name of the kind (harness/wine_config.hpp)
    // %PROCESSOR_ARCHITECTURE% in the system's own Command Prompt, the cmd a
    // user opens: x86, or AMD64 where that cmd is 64-bit.
    const char* architecture;
    // The registry's 64-bit view, which a 32-bit package leaves alone whatever
    // its scope: keys it must not make, and keys under which it must list no
    // uninstall entry. None on 32-bit Windows, which has one view.
    std::vector<const char*> untouched_keys;
    std::vector<const char*> untouched_uninstall_keys;
    Scope scopes[2];  // for all users, then for the current user
};

constexpr const char* kSystemPathKey =
    R"(HKLM\System\CurrentControlSet\Control\Session Manager\Environment)";
// Windows would put the per-machine one in C:\ProgramData\Microsoft\Windows\Start Menu\Programs.
constexpr const char* kUserStartMenu =
    R"(users/[^/]+/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/greeting\.lnk)";

const Windows kWindows[] = {
    // 32-bit Windows.
    {"win32",
     "x86",
     {},
     {},
     {{"AllUsers", config::kInstaller, config::kUpgradeInstaller, R"(C:\Program Files\greeting)",
       kSystemPathKey, R"(HKLM\Software\greeting)", R"(HKLM\Software\Classes\Installer\Products)",
       R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)", kUserStartMenu, true},
      // Wine writes this uninstall entry under HKLM too; Windows, under
      // HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall.
      {"CurrentUser", config::kUserInstaller, config::kUserUpgradeInstaller,
       R"(%LOCALAPPDATA%\Programs\greeting)", R"(HKCU\Environment)", R"(HKCU\Software\greeting)",
       R"(HKCU\Software\Microsoft\Installer\Products)",
       R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)", kUserStartMenu, false}}},
    // 64-bit Windows, where the 32-bit program runs under WoW64: a 32-bit
    // package puts its files in Program Files (x86), and what it writes under
    // HKLM\Software goes to the registry's 32-bit view (WOW6432Node), its
    // uninstall entry too; the PATH, the user's profile and HKCU\Software are
    // not redirected. Read with the system's own 64-bit cmd and reg, which see
    // the registry as it is.
    {"win64",
     "AMD64",
     {R"(HKLM\Software\greeting)"},
     {R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)"},
     {{"AllUsers", config::kInstaller, config::kUpgradeInstaller,
       R"(C:\Program Files (x86)\greeting)", kSystemPathKey,
       R"(HKLM\Software\WOW6432Node\greeting)", R"(HKLM\Software\Classes\Installer\Products)",
       R"(HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall)", kUserStartMenu,
       true},
      {"CurrentUser", config::kUserInstaller, config::kUserUpgradeInstaller,
       R"(%LOCALAPPDATA%\Programs\greeting)", R"(HKCU\Environment)", R"(HKCU\Software\greeting)",
       R"(HKCU\Software\Microsoft\Installer\Products)",
       R"(HKLM\Software\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall)", kUserStartMenu,
       false}}},
};

// The expectations of the kind of Windows this run's cases are on.
const Windows& windows()
{
    const std::string_view kind = wine::kind().name;
    const auto* const found = std::find_if(std::begin(kWindows), std::end(kWindows),
                                           [&](const Windows& w) { return kind == w.kind; });
    if (found != std::end(kWindows)) return *found;
    std::cerr << "the installer cases have no expectations for the kind of Windows " << kind
              << "\n";
    std::exit(2);
}

// The scope that is not `scope`: where its install must leave nothing.
const Scope& other(const Scope& scope)
{
    const auto& scopes = windows().scopes;
    return std::string_view(scope.name) == scopes[0].name ? scopes[1] : scopes[0];
}

// What msiexec ends with when an install fails, ERROR_INSTALL_FAILURE, of which
// a Unix exit status keeps the low byte.
constexpr int kInstallFailure = 1603 & 0xff;

// The installer under test: the scope's, or a mutant's, given on the command
// line in place of the program.
std::string installer(const Scope& scope)
{
    const auto& command = program().command;
    if (command.size() == 1 && fs::path(command.front()).extension() == ".msi")
        return command.front();
    return scope.installer;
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

// Each case runs once for each scope, named Fixture.Case/Scope. Each is a
// class of its own, registered below for every scope: GoogleTest's
// parameterised cases would put an instantiation's name before the fixture's,
// which the suite's filters and tools/under-load do not expect (and which
// cppcheck cannot read left empty).
template <typename Fixture, typename Case>
void register_for_each_scope(const char* fixture, const char* name, int line)
{
    for (const Scope& scope : windows().scopes) {
        const std::string full = std::string(name) + "/" + scope.name;
        // GoogleTest keeps the factory for the whole run, which the static
        // analyser cannot see.
        // NOLINTNEXTLINE(clang-analyzer-cplusplus.NewDeleteLeaks)
        testing::RegisterTest(fixture, full.c_str(), nullptr, scope.name, __FILE__, line,
                              [&scope]() -> Fixture* { return new Case(scope); });
    }
}

// What Windows reads of a package before it installs it, and what decides
// whether it asks for an administrator's consent: the summary's Word Count
// (bit 8: no elevation) and the ALLUSERS property. Wine shows neither.
class InstallerPackage : public testing::Test {
public:
    explicit InstallerPackage(const Scope& scope) : scope_(scope) {}

protected:
    static std::string read(const std::vector<std::string>& argv)
    {
        const auto ran = harness::run(argv, Output::kFile, program().limit);
        EXPECT_TRUE(ran.exit.success())
            << argv.front() << " " << argv[1] << " " << ran.exit.describe();
        return ran.output;
    }

    // The rows of `table` whose columns hold the values given (COLUMN=VALUE),
    // the columns named bare alone: read as the build reads them.
    static std::string rows(const std::string& msi, const std::string& table,
                            const std::vector<std::string>& columns)
    {
        const std::string exported = read({config::kMsiinfo, "export", msi, table});
        std::vector<std::string> argv = {config::kAwk, "-f", config::kTableReader, table};
        argv.insert(argv.end(), columns.begin(), columns.end());
        auto reader = Child::spawn(argv, {Input::kFile, exported, Output::kFile});
        const auto exit = reader.wait(program().limit);
        EXPECT_TRUE(exit.success()) << msi << ": its table " << table << " could not be read, "
                                    << exit.describe() << ": " << reader.error_output();
        return reader.output();
    }

    const Scope& scope_;
};

class AsksForAnAdministratorsConsentOnlyForAllUsers : public InstallerPackage {
public:
    using InstallerPackage::InstallerPackage;
    void TestBody() override;
};

void AsksForAnAdministratorsConsentOnlyForAllUsers::TestBody()
{
    const Scope& scope = scope_;
    const std::string msi = installer(scope);
    // msiinfo names the Word Count "Source".
    const std::string summary = read({config::kMsiinfo, "suminfo", msi});
    std::smatch word_count;
    ASSERT_TRUE(std::regex_search(summary, word_count, std::regex(R"(\nSource: (\d+))")))
        << msi << ": no Word Count in its summary:\n"
        << summary;
    const bool elevates = (std::stoi(word_count[1]) & 8) == 0;
    EXPECT_EQ(elevates, scope.for_all_users)
        << msi << ": Word Count " << word_count[1] << (elevates ? " without" : " with")
        << " bit 8: Windows would " << (elevates ? "" : "not ")
        << "ask for an administrator's consent";

    const std::string allusers = rows(msi, "Property", {"Value", "Property=ALLUSERS"});
    EXPECT_EQ(allusers, scope.for_all_users ? "1\n" : "")
        << msi << ": the ALLUSERS property, which makes an install per machine";
}

class Installer : public testing::Test {
public:
    explicit Installer(const Scope& scope) : scope_(scope) {}

protected:
    void SetUp() override
    {
        ASSERT_FALSE(desktop::display().empty())
            << "no virtual display in " << wine::kind().display_file;
        // One folder per case and scope ("Case/Scope").
        const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        prefix_ = fs::path(wine::kind().installer_prefixes) / name;
        logs_ = fs::path(wine::kind().installer_logs) / name;
        remove_prefix();
        fs::remove_all(logs_);
        fs::create_directories(logs_);
        fs::create_directories(prefix_.parent_path());
        const char* const template_prefix = wine::kind().installer_template;
        ASSERT_TRUE(fs::is_directory(fs::path(template_prefix) / "drive_c"))
            << "no prefix to copy in " << template_prefix << " (the wine_template."
            << wine::kind().name << " fixture makes it)";
        fs::copy(template_prefix, prefix_,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // One server for the whole case, as for the other Wine cases.
        const auto started = run({config::kWineserver, "-p"});
        ASSERT_TRUE(started.exit.success()) << "wineserver -p " << started.exit.describe();
        server_ = true;

        // The install folder as this prefix names it, C:\... (one word for
        // cmd, which Wine would quote where a folder's name holds a space).
        const auto expanded = wine({"cmd", "/c", std::string("echo ") + scope().folder});
        folder_ = expanded.output.substr(0, expanded.output.find_first_of("\r\n"));
        ASSERT_TRUE(expanded.exit.success() && folder_.rfind("C:\\", 0) == 0 &&
                    folder_.find('%') == std::string::npos)
            << "cmd expands " << scope().folder << " to \"" << expanded.output << "\", "
            << expanded.exit.describe();
    }

    void TearDown() override
    {
        if (server_) {
            (void)run({config::kWineserver, "-k"});
            (void)run({config::kWineserver, "-w"});  // -k may return before it has gone
        }
        remove_prefix();
    }

    // Removes the case's prefix, and the folder that Debian's Wine made for its
    // server under TMPDIR (or /tmp), named in the prefix's file `wineserver`,
    // which Wine never removes: each copy of the template has a folder of its
    // own. A case ended in the middle leaves both for its next run to remove.
    void remove_prefix() const
    {
        std::error_code ignored;
        std::ifstream named(prefix_ / "wineserver");
        std::string server;
        if (std::getline(named, server) && server.rfind("wine-", 0) == 0 &&
            server.find('/') == std::string::npos) {
            const char* const tmp = std::getenv("TMPDIR");
            fs::remove_all(fs::path(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") / server,
                           ignored);
        }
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
    //
    // Wine starts every command through its launcher, and now and then the
    // process the launcher makes dies before it has begun (seen once, in a
    // busy machine's run of the whole suite, for a `cmd` that had started
    // twice before in the same prefix). Nothing of the command has run then,
    // and the launcher says so in words of its own: such a start is tried
    // again, twice at most; any other failure stands as it is.
    [[nodiscard]] harness::Ran run(const std::vector<std::string>& argv) const
    {
        static constexpr std::string_view kNotStarted =
            "Application could not be started, or no application associated with the "
            "specified file.\nShellExecuteEx failed: Internal error.";
        const auto env = environment();
        for (int tries = 1;; ++tries) {
            auto ran = harness::run(argv, Output::kFile, program().limit, &env);
            if (tries == 3 || ran.output.rfind(kNotStarted, 0) != 0) return ran;
            std::cerr << "Wine did not start";
            for (const auto& word : argv) std::cerr << " " << word;
            std::cerr << " (" << ran.exit.describe() << "); trying again\n";
        }
    }

    [[nodiscard]] harness::Ran wine(std::vector<std::string> args) const
    {
        args.insert(args.begin(), wine::kind().system_wine);
        return run(args);
    }

    // msiexec's command line: `action` (/i or /x) on `msi`, with the user
    // interface `ui` (/qn none, /qb basic), logging everything to logs_/`log`.
    [[nodiscard]] std::vector<std::string> msiexec(std::string_view action, const std::string& msi,
                                                   std::string_view ui,
                                                   const std::string& log) const
    {
        return {wine::kind().system_wine,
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
            << (logs_ / log).string() << ".log; its standard error: \"" << ran.error << "\"";
    }

    [[nodiscard]] const Scope& scope() const { return scope_; }

    [[nodiscard]] Key query(std::string_view name) const
    {
        const auto ran = wine({"reg", "query", std::string(name)});
        Key key;
        key.exists = ran.exit.success();
        // The key's own name heads its values (when it has any), in full.
        std::string full(name);
        if (full.rfind("HKLM\\", 0) == 0) full.replace(0, 4, "HKEY_LOCAL_MACHINE");
        if (full.rfind("HKCU\\", 0) == 0) full.replace(0, 4, "HKEY_CURRENT_USER");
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

    // The subkeys of `parent` whose `value` is greeting: uninstall entries as
    // Apps & features lists them, products as Windows Installer registers them.
    [[nodiscard]] std::vector<Key> named_greeting(std::string_view parent,
                                                  const std::string& value) const
    {
        std::vector<Key> found;
        const Key listed = query(parent);
        for (const auto& subkey : listed.subkeys) {
            Key entry = query(subkey);
            if (entry.values[value] == "greeting") found.push_back(entry);
        }
        return found;
    }
    [[nodiscard]] std::vector<Key> entries() const
    {
        return named_greeting(scope().uninstall_key, "DisplayName");
    }
    [[nodiscard]] std::vector<Key> products(const Scope& in) const
    {
        return named_greeting(in.products_key, "ProductName");
    }

    [[nodiscard]] std::string path(const Scope& of) const
    {
        return query(of.path_key).values["PATH"];
    }

    // The folders of the PATH of `of` (the system's, or the user's), without a
    // trailing backslash; Wine's stray separators (empty entries) aside.
    [[nodiscard]] std::vector<std::string> path_folders(const Scope& of) const
    {
        std::vector<std::string> folders;
        std::istringstream list(path(of));
        for (std::string entry; std::getline(list, entry, ';');) {
            if (entry.empty()) continue;
            if (entry.size() > 3 && entry.back() == '\\') entry.pop_back();
            folders.push_back(entry);
        }
        return folders;
    }

    [[nodiscard]] long path_count(const Scope& of) const
    {
        const auto folders = path_folders(of);
        return std::count(folders.begin(), folders.end(), folder_);
    }

    // The folders named greeting on the PATH of `of`, wherever they are.
    [[nodiscard]] std::vector<std::string> greeting_on_path(const Scope& of) const
    {
        std::vector<std::string> found;
        for (const auto& entry : path_folders(of)) {
            const std::string_view ending = "\\greeting";
            if (entry.size() > ending.size() &&
                same_name(std::string_view(entry).substr(entry.size() - ending.size()), ending)) {
                found.push_back(entry);
            }
        }
        return found;
    }

    [[nodiscard]] fs::path drive_c() const { return prefix_ / "drive_c"; }

    // The install folder here, and relative to drive C:.
    [[nodiscard]] std::string relative_folder() const
    {
        std::string relative = folder_.substr(3);
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return relative;
    }
    [[nodiscard]] fs::path folder() const { return drive_c() / relative_folder(); }

    // Every folder named greeting, and every greeting.exe, on drive C:,
    // relative to it: what an install put anywhere.
    [[nodiscard]] std::vector<std::string> greeting_files() const
    {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(
                 drive_c(), fs::directory_options::skip_permission_denied)) {
            const auto name = entry.path().filename();
            if ((name == "greeting" || name == "greeting.exe") && !entry.is_symlink()) {
                found.push_back(fs::relative(entry.path(), drive_c()).generic_string());
            }
        }
        std::sort(found.begin(), found.end());
        return found;
    }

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

    // greeting as installed, `version`, with everything a user sees of it,
    // and nothing of it in the other scope's places.
    void expect_installed(std::string_view version) const
    {
        // The folder holds the three files, as the build made them, and
        // nothing of greeting is anywhere else on drive C:.
        EXPECT_EQ(describe(installed_files()), "LICENSE.txt, README.txt, greeting.exe")
            << "the files in " << folder_;
        for (const char* built : {config::kProgram, config::kReadme, config::kLicence}) {
            const fs::path installed = folder() / fs::path(built).filename();
            if (fs::exists(installed)) {
                EXPECT_TRUE(harness::read_file(installed.string()) == harness::read_file(built))
                    << installed.string() << " is not the build's " << built;
            }
        }
        EXPECT_EQ(describe(greeting_files()),
                  describe({relative_folder(), relative_folder() + "/greeting.exe"}))
            << "greeting installed outside " << folder_;

        EXPECT_EQ(path_count(scope()), 1)
            << "the PATH in " << scope().path_key << " does not hold the install folder " << folder_
            << " once; its folders: " << describe(path_folders(scope()));
        EXPECT_EQ(describe(greeting_on_path(other(scope()))), "nothing")
            << "the PATH in " << other(scope()).path_key << ", which the " << scope().name
            << " install must leave alone, holds greeting";

        // A Command Prompt finds it by name from any folder, here C:\: the
        // system's own, of its bitness.
        const auto architecture = wine({"cmd", "/c", "echo %PROCESSOR_ARCHITECTURE%"});
        EXPECT_EQ(architecture.output, std::string(windows().architecture) + "\r\n")
            << "%PROCESSOR_ARCHITECTURE% in the Command Prompt, which must be the system's own "
            << "cmd (" << windows().kind << "), " << architecture.exit.describe();
        // Where Wine has left a stray ';' (an older version's folder taken
        // off the PATH), its cmd meets the empty entry and stops looking, at
        // C:\ without a word: the command first sets the PATH as Windows
        // would have left it, without the empty entry.
        std::vector<std::string> command = {"cmd", "/c"};
        const std::string separated = ";" + path(scope()) + ";";
        if (separated.find(";;") != std::string::npos) {
            std::string folders;
            for (const auto& f : path_folders(scope())) folders += (folders.empty() ? "" : ";") + f;
            command.insert(command.end(), {"set", "PATH=" + folders, "&&"});
        }
        command.insert(command.end(), {"cd", "/d", "C:\\", "&&", "greeting"});
        const auto ran = wine(command);
        EXPECT_EQ(ran.output, harness::greeting_line())
            << "`greeting` in a Command Prompt at C:\\; its standard error: \"" << ran.error
            << "\"";
        EXPECT_TRUE(ran.exit.success())
            << "`greeting` in a Command Prompt at C:\\: " << ran.exit.describe();

        const std::regex start_menu(scope().start_menu);
        const auto links = shortcuts();
        EXPECT_TRUE(links.size() == 1 && std::regex_match(links.front(), start_menu) &&
                    links.front().rfind("users/Public/", 0) != 0)
            << "expected one shortcut named greeting in the Start menu's Programs; found: "
            << describe(links);
        EXPECT_TRUE(query(scope().shortcut_key).exists)
            << "the shortcut's key path " << scope().shortcut_key << " is not there";
        EXPECT_FALSE(query(other(scope()).shortcut_key).exists)
            << other(scope()).shortcut_key << " is there, which the " << scope().name
            << " install must leave alone";
        for (const char* key : windows().untouched_keys) {
            EXPECT_FALSE(query(key).exists)
                << key << " is there, in the registry's 64-bit view, which a 32-bit package "
                << "must leave alone";
        }
        for (const char* parent : windows().untouched_uninstall_keys) {
            EXPECT_EQ(named_greeting(parent, "DisplayName").size(), 0U)
                << "uninstall entries named greeting under " << parent
                << ", in the registry's 64-bit view, which a 32-bit package must leave alone";
        }

        // Installed in this scope, and not in the other.
        EXPECT_EQ(products(scope()).size(), 1U)
            << "products named greeting registered under " << scope().products_key;
        EXPECT_EQ(products(other(scope())).size(), 0U)
            << "products named greeting registered under " << other(scope()).products_key
            << ", which the " << scope().name << " install must leave alone";

        const auto found = entries();
        ASSERT_EQ(found.size(), 1U)
            << "uninstall entries named greeting under " << scope().uninstall_key;
        auto values = found.front().values;
        EXPECT_EQ(values["DisplayVersion"], version) << "the uninstall entry's version";
        EXPECT_EQ(values["Publisher"], config::kPublisher) << "the uninstall entry's publisher";
        // Apps & features offers to remove it, and neither to modify nor to repair it.
        EXPECT_EQ(values["NoModify"], "0x1") << "the uninstall entry offers Modify";
        EXPECT_EQ(values["NoRepair"], "0x1") << "the uninstall entry offers Repair";
        EXPECT_NE(values["UninstallString"], "") << "the uninstall entry has no way to remove it";
    }

    const Scope& scope_;
    std::string folder_;  // C:\...
    fs::path prefix_;
    fs::path logs_;
    bool server_ = false;
};

// The cases that draw on the virtual display, which run one at a time with
// the other Wine cases there (tests/CMakeLists.txt); the others beside them.
class InstallerOnDisplay : public Installer {
public:
    using Installer::Installer;
};

class QuietInstallPutsTheProgramOnThePathAndInTheStartMenu : public Installer {
public:
    using Installer::Installer;
    void TestBody() override;
};

void QuietInstallPutsTheProgramOnThePathAndInTheStartMenu::TestBody()
{
    quietly("/i", installer(scope()), "install");
    expect_installed(config::kVersion);
}

class StartMenuShortcutOpensTheGreetingInAConsoleWindow : public InstallerOnDisplay {
public:
    using InstallerOnDisplay::InstallerOnDisplay;
    void TestBody() override;
};

void StartMenuShortcutOpensTheGreetingInAConsoleWindow::TestBody()
{
    quietly("/i", installer(scope()), "install");
    const auto links = shortcuts();
    ASSERT_EQ(links.size(), 1U) << "shortcuts named greeting: " << describe(links);

    // Started as the Start menu starts it. `start` hands a shortcut to the
    // shell and returns at once, so the program's exit status is not seen:
    // its window is.
    const std::string title = folder_ + "\\greeting.exe";
    const std::string pattern = desktop::title_exactly(title);
    const auto env = environment();
    auto started = Child::spawn(
        {wine::kind().system_wine, "start", "/unix", (drive_c() / links.front()).string()},
        {Input::kNull, "", Output::kFile}, &env);
    const std::string window = desktop::wait_for_window(pattern, program().limit);
    ASSERT_FALSE(window.empty()) << "no console window titled " << title
                                 << " (the installed program) was seen; start "
                                 << started.wait(program().limit).describe();
    ASSERT_FALSE(desktop::wait_until_gone(window, program().pause))
        << "the console window closed without a key pressed";

    desktop::expect_shows_greeting(
        window, desktop::screenshot_file(std::string("start-menu-shortcut-") + scope().name),
        program().limit);

    const desktop::Ran pressed = desktop::press_return(window);
    EXPECT_TRUE(pressed.exit.success())
        << "xdotool could not press Return: " << pressed.exit.describe();
    EXPECT_TRUE(desktop::wait_until_gone(window, program().limit))
        << "the console window " << window << " is still there after Return";
}

class NewerVersionReplacesTheInstalledOne : public Installer {
public:
    using Installer::Installer;
    void TestBody() override;
};

void NewerVersionReplacesTheInstalledOne::TestBody()
{
    quietly("/i", installer(scope()), "install");
    quietly("/i", scope().upgrade_installer, "upgrade");
    // One entry, the newer version's, and all of it installed: nothing of the
    // older one's removal took from the newer.
    expect_installed(config::kUpgradeVersion);
}

class OlderVersionIsRefusedSayingANewerOneIsInstalled : public InstallerOnDisplay {
public:
    using InstallerOnDisplay::InstallerOnDisplay;
    void TestBody() override;
};

void OlderVersionIsRefusedSayingANewerOneIsInstalled::TestBody()
{
    quietly("/i", scope().upgrade_installer, "upgrade");
    // With the basic interface a person sees, which shows why it is refused.
    const auto env = environment();
    auto older = Child::spawn(msiexec("/i", installer(scope()), "/qb", "downgrade"),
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
        window, desktop::screenshot_file(std::string("older-version-refused-") + scope().name),
        {"-colorspace", "Gray", "-resize", "300%"}, {message}, program().limit);
    EXPECT_NE(text.find(message), std::string::npos) << "the message reads \"" << text << "\"";
    (void)desktop::press_return(window);
    const auto exit = older.wait(program().limit);
    EXPECT_TRUE(exit.how == harness::Exit::How::kExited && exit.value == kInstallFailure)
        << "msiexec of the older version: expected status 1603 (" << kInstallFailure << " here), "
        << exit.describe();
    expect_installed(config::kUpgradeVersion);
}

class UninstallLeavesNothingBehind : public Installer {
public:
    using Installer::Installer;
    void TestBody() override;
};

void UninstallLeavesNothingBehind::TestBody()
{
    // The folder that holds the install folder is made where it is missing
    // (%LOCALAPPDATA%\Programs, in a new profile), and goes with it.
    const fs::path parent = folder().parent_path();
    const bool parent_existed = fs::exists(parent);
    quietly("/i", installer(scope()), "install");
    quietly("/x", installer(scope()), "uninstall");
    EXPECT_FALSE(fs::exists(folder()))
        << "after uninstall, " << folder_
        << " is still there, holding: " << describe(installed_files());
    EXPECT_EQ(fs::exists(parent), parent_existed)
        << "after uninstall, " << parent.string() << (parent_existed ? " has gone" : " is left");
    EXPECT_EQ(describe(greeting_files()), "nothing") << "greeting's files after uninstall";
    EXPECT_EQ(describe(shortcuts()), "nothing") << "shortcuts named greeting after uninstall";
    // Windows takes the separator before the folder with it; Wine leaves a ';'.
    EXPECT_EQ(path_count(scope()), 0)
        << "after uninstall, the PATH in " << scope().path_key << " still holds " << folder_;
    EXPECT_EQ(entries().size(), 0U) << "uninstall entries named greeting after uninstall";
    EXPECT_EQ(products(scope()).size(), 0U) << "products named greeting after uninstall";
    EXPECT_FALSE(query(scope().shortcut_key).exists)
        << "after uninstall, " << scope().shortcut_key << " is still there";
}

const bool kRegistered = [] {
    register_for_each_scope<InstallerPackage, AsksForAnAdministratorsConsentOnlyForAllUsers>(
        "InstallerPackage", "AsksForAnAdministratorsConsentOnlyForAllUsers", __LINE__);
    register_for_each_scope<Installer, QuietInstallPutsTheProgramOnThePathAndInTheStartMenu>(
        "Installer", "QuietInstallPutsTheProgramOnThePathAndInTheStartMenu", __LINE__);
    register_for_each_scope<InstallerOnDisplay, StartMenuShortcutOpensTheGreetingInAConsoleWindow>(
        "InstallerOnDisplay", "StartMenuShortcutOpensTheGreetingInAConsoleWindow", __LINE__);
    register_for_each_scope<Installer, NewerVersionReplacesTheInstalledOne>(
        "Installer", "NewerVersionReplacesTheInstalledOne", __LINE__);
    register_for_each_scope<InstallerOnDisplay, OlderVersionIsRefusedSayingANewerOneIsInstalled>(
        "InstallerOnDisplay", "OlderVersionIsRefusedSayingANewerOneIsInstalled", __LINE__);
    register_for_each_scope<Installer, UninstallLeavesNothingBehind>(
        "Installer", "UninstallLeavesNothingBehind", __LINE__);
    return true;
}();

}  // namespace
