// The command a user types to start a program of the installed disk: it
// takes the options the DOS program never had, makes the user's own drive
// C: (seeded with the disk's sample setups), starts there and becomes the
// program, with drive A: the installed disk unless VPC_DISK names another.
// Built once per program; the build names the program and where the disk
// lies from the launcher's own directory.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/settings.h"

namespace {

constexpr const char* Command = LAUNCHER_COMMAND;            // vortle
constexpr const char* Title = LAUNCHER_TITLE;                // Vortle
constexpr const char* Summary = LAUNCHER_SUMMARY;            // what the program does, one line
constexpr const char* ProgramFile = LAUNCHER_FILE;           // VORTLE.EXE
constexpr const char* DiskFromLauncher = DISK_FROM_LAUNCHER; // ../lib/vpcdisk
constexpr const char* UserDriveName = USER_DRIVE_NAME;       // vpcdisk
constexpr const char* Version = VPC_VERSION;

constexpr std::string_view SampleExtension = ".VTL";

// Exit codes: 1 the program cannot be started here, 2 the command line.
constexpr int CannotStart = 1;
constexpr int BadCommandLine = 2;

// The declared settings a user sets, each with its help line, folded to
// the terminal's 80 columns.
void PrintSettings() {
    constexpr std::size_t NameWidth = 25, Width = 80;
    for (const SettingDeclaration& d : DeclaredSettings()) {
        if (d.reach != SettingReach::Everywhere) continue;
        std::string line = "  " + std::string(d.variable);
        line.resize(NameWidth, ' ');
        std::string_view help = d.help;
        while (!help.empty()) {
            std::size_t cut = help.size();
            if (line.size() + help.size() > Width) {
                cut = help.rfind(' ', Width - line.size());
                if (cut == std::string_view::npos) cut = help.find(' ');
                if (cut == std::string_view::npos) cut = help.size();
            }
            std::printf("%s%.*s\n", line.c_str(), static_cast<int>(cut), help.data());
            help.remove_prefix(std::min(help.size(), cut + 1));
            line.assign(NameWidth, ' ');
        }
    }
}

void PrintHelp(const std::string& userDrive) {
    std::printf("usage: %s [--window | --help | --version]\n"
                "%s: %s\n"
                "\n"
                "--window opens the program in a window whatever VPC_DISPLAY says, as its\n"
                "desktop entry starts it.\n"
                "\n"
                "Drive A: is the installed disk (read-only); drive C:, where the program\n"
                "starts and where saved setups, printer files (LPT1.PRN), F12 pictures and\n"
                "F11 recordings go,\n"
                "is your own directory:\n"
                "  %s\n"
                "\n"
                "Settings, from the environment:\n",
                Command, Title, Summary, userDrive.c_str());
    PrintSettings();
    if (LAUNCHER_SAVER)
        std::printf("\n"
                    "As a screen saver: %s --screensaver [--root | --window-id ID]%s\n"
                    "draws in $XSCREENSAVER_WINDOW, the window ID or the root window, reading no\n"
                    "keys, until SIGTERM.%s\n",
                    Command, LAUNCHER_SETUPS ? " [--setup NAME.VTL]" : "",
                    LAUNCHER_SETUPS ? " --setup takes a setup of your directory." : "");
    std::printf("\n"
                "Keys of the window: Alt+Enter full screen and back; F12 saves the screen as a\n"
                "PNG in your directory; F11 starts a recording (a GIF) there and F11 again\n"
                "ends it; Ctrl+Break or Ctrl+C ends the program running now.\n"
                "Keys of the terminal: Ctrl+C ends the program running now; Ctrl+Z is a key\n"
                "of the PC (kill -TSTP stops the job). Every other key goes to the program.\n"
                "\n"
                "Exit codes: the program's own (0 after a normal quit, 1 when it cannot run),\n"
                "1 when it cannot be started here, 2 for a bad option or setting.\n"
                "See man %s.\n",
                Command);
}

std::string Errno() {
    return std::strerror(errno);
}

// XDG's data directory, or where it lies by default; a relative
// XDG_DATA_HOME is ignored, as the base directory rules say.
std::string UserDriveDirectory() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/" + UserDriveName;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* user = getpwuid(getuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return {};
    return std::string(home) + "/.local/share/" + UserDriveName;
}

// Makes dir and the directories above it that are missing: those above
// private to the user, as the base directory rules ask of the data home.
bool MakeDirectories(const std::string& dir, std::string& error) {
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const bool last = slash == std::string::npos;
        const std::string part = last ? dir : dir.substr(0, slash);
        if (mkdir(part.c_str(), last ? 0777 : 0700) != 0 && errno != EEXIST) {
            error = "cannot make " + part + ": " + Errno();
            return false;
        }
        if (last) break;
    }
    struct stat s;
    if (stat(dir.c_str(), &s) != 0) {
        error = "cannot make " + dir + ": " + Errno();
        return false;
    }
    if (!S_ISDIR(s.st_mode)) {
        error = "cannot make " + dir + ": a file of that name is in the way";
        return false;
    }
    return true;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool IsSample(std::string_view name) {
    return name.size() > SampleExtension.size() &&
           Lower(name.substr(name.size() - SampleExtension.size())) == Lower(SampleExtension);
}

// The names in a directory, lower-cased: DOS finds a file whatever its
// case, so a user's aurora.vtl is the sample AURORA.VTL.
std::set<std::string> NamesIn(const std::string& dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (const dirent* entry = readdir(d))
            names.insert(Lower(entry->d_name));
        closedir(d);
    }
    return names;
}

bool CopyBytes(int from, int to) {
    char buffer[8192];
    for (;;) {
        const ssize_t n = read(from, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = write(to, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

// Copies a sample under a name of its own first and puts it in place only
// whole and only where no file stands: a copy cut short by a full disk or a
// crash never shows as a setup, and a user's file of that name (or another
// launcher's copy, started at the same moment) is never replaced.
bool CopySample(const std::string& from, const std::string& dir, const std::string& name,
                std::string& error) {
    const std::string to = dir + "/" + name;
    std::string pending = dir + "/.copying-" + name + ".XXXXXX";
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return true; // the disk's own sample is unreadable: nothing to copy
    const int out = mkostemp(pending.data(), O_CLOEXEC);
    if (out < 0) {
        error = "cannot write in " + dir + ": " + Errno();
        close(in);
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    bool ok = fchmod(out, 0666 & ~mask) == 0 && CopyBytes(in, out) && fsync(out) == 0;
    ok = close(out) == 0 && ok;
    close(in);
    if (ok && link(pending.c_str(), to.c_str()) != 0 && errno != EEXIST) {
        // A file system without hard links: put it in place by a rename
        // that refuses to replace.
        ok = renameat2(AT_FDCWD, pending.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ||
             errno == EEXIST;
    }
    if (!ok) error = "cannot copy " + name + " to " + dir + ": " + Errno();
    unlink(pending.c_str());
    return ok;
}

// Puts back every sample setup of the disk the user's drive lacks: on the
// first start that is all of them, later those that went missing.
bool CopyMissingSamples(const std::string& disk, const std::string& userDrive, std::string& error) {
    DIR* d = opendir(disk.c_str());
    if (d == nullptr) return true; // the program says what is wrong with its disk
    const std::set<std::string> present = NamesIn(userDrive);
    bool ok = true;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (!IsSample(name) || present.count(Lower(name)) != 0) continue;
        const std::string from = disk + "/" + name;
        struct stat s;
        if (stat(from.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) continue;
        if (!CopySample(from, userDrive, name, error)) {
            ok = false;
            break;
        }
    }
    closedir(d);
    return ok;
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// The settings that name a host file or directory mean it from where the
// user typed the command; the program starts elsewhere, so a relative one
// is made absolute first. (VPC_PRINTER's file is drive C:'s by design.)
void AnchorPathSettings() {
    const std::string here = CurrentDirectory();
    for (const SettingDeclaration& d : DeclaredSettings()) {
        const char* value = d.pathFromCommand ? SettingAsSet(d.variable) : nullptr;
        if (value != nullptr && *value != '/' && !here.empty())
            setenv(d.variable, (here + "/" + value).c_str(), 1);
    }
}

// The installed disk: where the build put it from the launcher's directory.
std::string InstalledDisk() {
    char buffer[PATH_MAX];
    if (realpath("/proc/self/exe", buffer) == nullptr) return {};
    std::string launcher = buffer;
    launcher.erase(launcher.rfind('/'));
    std::string disk = launcher + "/" + DiskFromLauncher;
    if (realpath(disk.c_str(), buffer) != nullptr) disk = buffer;
    return disk;
}

// --window: the window front end, as VPC_DISPLAY=window would choose it;
// the option wins over the variable, so a desktop entry needs no env.
// Takes the option off the command line.
void TakeWindowOption(int& argc, char** argv) {
    if (argc < 2 || std::string_view(argv[1]) != "--window") return;
    setenv("VPC_DISPLAY", "window", 1);
    for (int i = 1; i < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
}

[[noreturn]] void Fail(int code, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", Command, message.c_str());
    std::exit(code);
}

// --- The screen saver ------------------------------------------------------
// --screensaver runs the program unattended (its /S switch) in a window an X
// screen saver gives it: xscreensaver names it in XSCREENSAVER_WINDOW and
// passes --root, its settings' preview passes --window-id; --root alone is
// the root window. The window reaches the program through a setting the
// launcher alone sets.

constexpr const char* SaverWindowSetting = "VPC_SAVER_WINDOW";

struct SaverRequest {
    bool asked = false;
    std::string window; // an X window id, or "root"
    std::string setup;  // a setup on the user's drive, or empty
};

// xscreensaver's hacks take their options with one dash or two.
bool IsOption(std::string_view given, std::string_view name) {
    return given == name || (given.starts_with("--") && given.substr(1) == name);
}

// Whether the setting takes value as a window: the program's own check.
bool IsWindowId(const std::string& value) {
    for (const SettingDeclaration& d : DeclaredSettings())
        if (std::string_view(d.variable) == SaverWindowSetting) {
            Settings scratch;
            return d.read(value, scratch);
        }
    return false;
}

SaverRequest ReadSaverOptions(int argc, char** argv) {
    SaverRequest r;
    if (argc < 2 || std::string_view(argv[1]) != "--screensaver") return r;
    r.asked = true;
    if (!LAUNCHER_SAVER) Fail(BadCommandLine, std::string(Title) + " has no screen saver");
    bool root = false;
    std::string named;
    for (int i = 2; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool takesValue = IsOption(option, "-window-id") || IsOption(option, "-setup");
        if (takesValue && i + 1 >= argc)
            Fail(BadCommandLine,
                 std::string(option) + " takes a value (see " + Command + " --help)");
        if (IsOption(option, "-root")) {
            root = true;
        } else if (IsOption(option, "-window-id")) {
            named = argv[++i];
            if (!IsWindowId(named)) Fail(BadCommandLine, "not an X window id: " + named);
        } else if (IsOption(option, "-setup") && LAUNCHER_SETUPS) {
            r.setup = argv[++i];
        } else {
            Fail(BadCommandLine,
                 (option.starts_with("-") ? "unknown option " : "takes no arguments: ") +
                     std::string(option) + " (see " + Command + " --help)");
        }
    }
    const char* given = std::getenv("XSCREENSAVER_WINDOW");
    if (!named.empty()) {
        r.window = named;
    } else if (given != nullptr && *given != '\0') {
        r.window = given;
        if (!IsWindowId(r.window))
            Fail(BadCommandLine, "XSCREENSAVER_WINDOW is not an X window id: " + r.window);
    } else if (root) {
        r.window = "root";
    } else {
        Fail(BadCommandLine, "no window to draw in: XSCREENSAVER_WINDOW is not set; "
                             "give --root or --window-id ID");
    }
    return r;
}

// The setup's file as the program finds it on drive C: (its extension made
// .VTL, any case); empty when it is not there.
std::string SetupOnDrive(const std::string& userDrive, const std::string& name,
                         std::string& error) {
    if (name.empty() || name.find_first_of("/\\:") != std::string::npos) {
        error = "not a setup's name: " + name + " (a name on your drive, such as AURORA.VTL)";
        return {};
    }
    const std::string base = name.substr(0, name.find('.'));
    if (base.empty() || base.size() > 8) {
        error = "not a setup's name: " + name + " (up to 8 letters before .VTL)";
        return {};
    }
    std::string file = base + std::string(SampleExtension);
    for (char& c : file)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (NamesIn(userDrive).count(Lower(file)) == 0) {
        error = "no setup " + file + " in " + userDrive;
        return {};
    }
    return file;
}

} // namespace

int main(int argc, char** argv) {
    const std::string userDrive = UserDriveDirectory();
    TakeWindowOption(argc, argv);
    const SaverRequest saver = ReadSaverOptions(argc, argv);
    if (argc > 1 && !saver.asked) {
        const std::string_view option = argv[1];
        if (argc == 2 && option == "--help") {
            PrintHelp(userDrive.empty() ? "$XDG_DATA_HOME/" + std::string(UserDriveName)
                                        : userDrive);
            return 0;
        }
        if (argc == 2 && option == "--version") {
            std::printf("%s %s\n", Command, Version);
            return 0;
        }
        const std::string_view bad = option == "--help" || option == "--version" ? argv[2] : option;
        Fail(BadCommandLine, (bad.starts_with("-") ? "unknown option " : "takes no arguments: ") +
                                 std::string(bad) + " (see " + Command + " --help)");
    }

    AnchorPathSettings();
    const char* named = SettingAsSet("VPC_DISK");
    const std::string disk = named != nullptr ? named : InstalledDisk();
    if (disk.empty()) Fail(CannotStart, "cannot find the installed disk");

    if (userDrive.empty()) Fail(CannotStart, "cannot make the user's drive: no home directory");
    std::string error;
    if (!MakeDirectories(userDrive, error) || !CopyMissingSamples(disk, userDrive, error))
        Fail(CannotStart, error);
    if (chdir(userDrive.c_str()) != 0)
        Fail(CannotStart, "cannot enter " + userDrive + ": " + Errno());
    setenv("VPC_DISK", disk.c_str(), 1);

    const std::string program = disk + "/" + ProgramFile;
    std::vector<std::string> words{program};
    if (saver.asked) {
        words.push_back("/S");
        if (!saver.setup.empty()) {
            const std::string file = SetupOnDrive(userDrive, saver.setup, error);
            if (file.empty()) Fail(BadCommandLine, error);
            words.push_back(file);
        }
        setenv(SaverWindowSetting, saver.window.c_str(), 1);
    } else {
        unsetenv(SaverWindowSetting);
    }
    std::vector<char*> programArgv;
    for (std::string& w : words)
        programArgv.push_back(w.data());
    programArgv.push_back(nullptr);
    execv(program.c_str(), programArgv.data());
    Fail(CannotStart, "cannot start " + program + ": " + Errno());
}
