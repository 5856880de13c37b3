// The launchers as a user meets them: their options and exit codes, the
// user's own drive on the first and later starts, and the installed disk
// (cmake --install into a root-owned tree) used by an unprivileged user in
// a terminal: samples listed, a setup saved beside them and loaded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testkit/drives.h"
#ifdef HAVE_XSERVER
#include "testkit/xserver.h"
// Xlib's headers last: their None and Status are macros.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif
#include "testkit/pseudo_terminal.h"
#include "testkit/terminal_screen_model.h"

namespace fs = std::filesystem;
using namespace testdrives;

namespace {

// These names serve as the files launched from the bin directory and as the prefix the launcher
// puts before its error lines, so a test can build both the path and the expected text from one
// entry.
const char* const Commands[] = {"tessarin", "vortle", "frostlin"};
// ProbeDisk puts exactly these on its disk, so the tests that expect 6 entries on the user's drive
// count this table: adding a sample here means changing those numbers too.
const char* const Samples[] = {"AURORA.VTL", "DOTTED.VTL", "EMBERS.VTL",
                               "LAGOON.VTL", "MOSS.VTL",   "NEON.VTL"};

std::string Launcher(const char* command) {
    return std::string(LAUNCHER_BIN_DIR) + "/" + command;
}

// code is the exit code, or 128 plus the signal number when a signal ended the command. It stays
// -1 when the pipes could not be made and nothing ran.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Reads until the end of the pipe, which comes only when no process holds its write end any more.
// The caller must have closed its own copy first, or this waits for ever.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// The environment of the tests less what would choose another drive or
// display, with extra put in (in place of what it names).
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    // Compares names up to and including the '=', so HOME=/x replaces HOME but leaves HOMEPAGE
    // alone. Each extra entry must hold an '=': without one, npos + 1 wraps to 0 and the empty
    // prefix matches the whole environment.
    auto named = [&](const std::string& entry) {
        for (const std::string& x : extra)
            if (entry.starts_with(x.substr(0, x.find('=') + 1))) return true;
        return false;
    };
    // With HOME and XDG_DATA_HOME both dropped, the launcher falls back to the home directory in
    // the password database. A test that gets as far as making the drive therefore has to pass one
    // of the two, or it would write in the real user's home.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("VPC_") || entry.starts_with("XDG_DATA_HOME=") ||
            entry.starts_with("HOME=") || entry.starts_with("DISPLAY=") ||
            entry.starts_with("WAYLAND_DISPLAY=") || named(entry))
            continue;
        env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// What execve takes: pointers into strings that outlive the call.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    // The strings are taken by reference because the pointers lead into them. Adding to the vector
    // afterwards would leave the pointers dangling, since growth moves the strings and a short one
    // keeps its characters inside itself. So this is called last, once the list is complete.
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Becomes user (when root and given one) in the child before the exec.
bool BecomeUser(const passwd* user) {
    // Without root there is no right to switch, so the tests go on as the user who runs them. The
    // group changes before the user because a process that has given up root may no longer change
    // its group.
    if (user == nullptr || getuid() != 0) return true;
    return setgid(user->pw_gid) == 0 && setuid(user->pw_uid) == 0;
}

// Runs a command to its end and gathers both output streams. The strings and pointer arrays are
// built before the fork, so the child makes only system calls until execve. That matters in the
// test that calls this from eight threads, where a lock held by another thread would stay locked
// in the child.
Outcome RunCommand(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnvironment, const passwd* user = nullptr,
                   const std::string& directory = "") {
    std::vector<std::string> env = Environment(extraEnvironment);
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    const std::vector<char*> envp = Pointers(env), argv = Pointers(words);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        // The child's own failures leave with 120, 121 and 127, which cannot be mistaken for the
        // launcher's 0, 1 and 2 when a test prints the code. The directory is entered before the
        // user changes, while root's rights still apply.
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(120);
        if (!BecomeUser(user)) _exit(121);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // The parent gives up its write ends here. While it held them, ReadAll would never see the end
    // of the stream, even after the child had exited.
    close(out[1]);
    close(err[1]);
    Outcome outcome;
    // Standard output is read to its end before standard error is looked at, so what a command
    // writes to standard error in the meantime must fit in the pipe's buffer. The launcher's
    // one-line messages do.
    outcome.out = ReadAll(out[0]);
    outcome.err = ReadAll(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    // Waiting comes after both reads: a child with more output than a pipe holds cannot exit until
    // someone reads it. A child ended by SIGTERM (15), for example, gives 143.
    waitpid(child, &status, 0);
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

// Only HOME is set, so the drive the help text names must be the default one below it. The
// launcher answers these options before it makes directories or looks for a disk, which is why no
// disk is given and .local must not appear.
TEST(LauncherOptions, HelpVersionAndAnythingElse) {
    const fs::path home = MakeTempDirectory("home");
    const std::string drive = (home / ".local/share/vpcdisk").string();
    for (const char* command : Commands) {
        const Outcome help = RunCommand(Launcher(command), {"--help"}, {"HOME=" + home.string()});
        EXPECT_EQ(help.code, 0) << command;
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the usage line without searching the rest.
        EXPECT_EQ(help.out.rfind(
                      std::string("usage: ") + command + " [--window | --help | --version]\n", 0),
                  0u)
            << help.out;
        for (const char* named : {"VPC_DISPLAY", "VPC_SPEED", "VPC_PRINTER", "VPC_DISK",
                                  "Alt+Enter", "F12", "Ctrl+C", drive.c_str()})
            EXPECT_NE(help.out.find(named), std::string::npos) << command << ": " << named;
        EXPECT_EQ(help.err, "") << command;

        const Outcome version = RunCommand(Launcher(command), {"--version"}, {});
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.out, std::string(command) + " " + PROJECT_VERSION + "\n");
    }
    EXPECT_FALSE(fs::exists(home / ".local")) << "an option makes no directory";

    // The launcher blames the first argument, except after --help or --version, where the word
    // that follows is the one too many. So --help --bogus has three words in argv and the message
    // names argv[2], --bogus.
    const struct {
        std::vector<std::string> args;
        const char* said;
    } bad[] = {
        {{"--bogus"}, "vortle: unknown option --bogus (see vortle --help)\n"},
        {{"-h"}, "vortle: unknown option -h (see vortle --help)\n"},
        {{"FILE.VTL"}, "vortle: takes no arguments: FILE.VTL (see vortle --help)\n"},
        {{"--help", "--bogus"}, "vortle: unknown option --bogus (see vortle --help)\n"},
        {{"--version", "x"}, "vortle: takes no arguments: x (see vortle --help)\n"},
    };
    for (const auto& k : bad) {
        const Outcome o = RunCommand(Launcher("vortle"), k.args, {"HOME=" + home.string()});
        EXPECT_EQ(o.code, 2) << k.args[0];
        EXPECT_EQ(o.err, k.said);
        EXPECT_EQ(o.out, "");
    }
    fs::remove_all(home);
}

// A disk whose VORTLE.EXE tells where it started and with which drive A:.
struct ProbeDisk {
    // The order of these members matters: they are initialised as declared, and drive is built
    // from data. Only disk and data exist at first; drive is the path the launcher is expected to
    // create, its own drive name below XDG_DATA_HOME.
    fs::path disk = MakeTempDirectory("disk");
    fs::path data = MakeTempDirectory("data");
    fs::path drive = data / "vpcdisk";
    ProbeDisk() {
        // A shell script can stand in for the DOS program because the launcher simply calls execv
        // on the file; that needs the execute bits of 0755. It prints the directory and setting it
        // was started with, which the tests compare.
        WriteHostFile(disk / "VORTLE.EXE", "#!/bin/sh\necho \"$PWD|$VPC_DISK\"\n", 0755);
        // Each sample holds its own name, so a copy that landed under the wrong name, or was cut
        // short, differs from what the tests expect.
        for (const char* s : Samples)
            WriteHostFile(disk / s, std::string("sample ") + s);
        WriteHostFile(disk / "VORTLE.DOC", "a document stays on the disk");
    }
    ~ProbeDisk() {
        fs::remove_all(disk);
        fs::remove_all(data);
    }
    Outcome Start(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env{"XDG_DATA_HOME=" + data.string(), "VPC_DISK=" + disk.string()};
        // An extra entry must displace the default of the same name rather than follow it. With
        // two XDG_DATA_HOME entries in the environment, getenv would find the first, the default,
        // and the test's own value would have no effect.
        for (const std::string& x : extra)
            std::erase_if(env, [&](const std::string& e) {
                return e.starts_with(x.substr(0, x.find('=') + 1));
            });
        env.insert(env.end(), extra.begin(), extra.end());
        return RunCommand(Launcher("vortle"), {}, env);
    }
};

// The drive does not exist before this start. The script's output proves two things at once: the
// launcher changed into the new drive before the exec, and it passed the disk on in VPC_DISK.
TEST(LauncherUserDrive, TheFirstStartMakesItWithTheSamplesAndStartsThere) {
    ProbeDisk p;
    const Outcome o = p.Start();
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(o.out, p.drive.string() + "|" + p.disk.string() + "\n");
    for (const char* s : Samples)
        EXPECT_EQ(ReadHostFile(p.drive / s), std::string("sample ") + s) << s;
    EXPECT_FALSE(fs::exists(p.drive / "VORTLE.DOC"));
    EXPECT_FALSE(fs::exists(p.drive / "VORTLE.EXE"));
    // The iterator lists dot files as well, so a leftover .copying- file would make the count 7
    // even though the named samples all look right.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(p.drive))
        ++entries;
    EXPECT_EQ(entries, 6) << "no half-made copy is left";
}

TEST(LauncherUserDrive, ALaterStartPutsBackWhatWentMissingAndKeepsTheUsersFiles) {
    ProbeDisk p;
    ASSERT_EQ(p.Start().code, 0);
    // This file differs from the disk's AURORA.VTL. Since the launcher goes by names and not by
    // contents, it must see the sample as present and leave the user's text alone.
    WriteHostFile(p.drive / "AURORA.VTL", "the user's own aurora");
    fs::remove(p.drive / "MOSS.VTL");
    fs::remove(p.drive / "NEON.VTL");
    WriteHostFile(p.drive / "neon.vtl", "the user's neon, in lower case");
    WriteHostFile(p.drive / "MINE.VTL", "the user's own");
    const Outcome o = p.Start();
    EXPECT_EQ(o.code, 0) << o.err;
    EXPECT_EQ(ReadHostFile(p.drive / "AURORA.VTL"), "the user's own aurora");
    EXPECT_EQ(ReadHostFile(p.drive / "MOSS.VTL"), "sample MOSS.VTL");
    EXPECT_FALSE(fs::exists(p.drive / "NEON.VTL")) << "DOS would see two NEON.VTL";
    EXPECT_EQ(ReadHostFile(p.drive / "neon.vtl"), "the user's neon, in lower case");
    EXPECT_EQ(ReadHostFile(p.drive / "MINE.VTL"), "the user's own");
}

TEST(LauncherUserDrive, RelativePathsInSettingsMeanThemFromWhereTheLauncherStarted) {
    ProbeDisk p;
    WriteHostFile(p.disk / "VORTLE.EXE",
                  "#!/bin/sh\necho \"$PWD|$VPC_DISK|$VPC_SCREENSHOT|$VPC_PRINTER\"\n", 0755);
    // The command starts in the disk's parent directory and names the disk by its last path
    // component alone. The launcher must join the two before it changes to the drive; resolved
    // afterwards, the name would be sought below the drive.
    const std::string from = p.disk.parent_path().string();
    const Outcome o =
        RunCommand(Launcher("vortle"), {},
                   {"XDG_DATA_HOME=" + p.data.string(), "VPC_DISK=" + p.disk.filename().string(),
                    "VPC_SCREENSHOT=shot.png", "VPC_PRINTER=PRINTED.TXT"},
                   nullptr, from);
    EXPECT_EQ(o.code, 0) << o.err;
    // The printer's file is drive C:'s, as a DOS program means it.
    EXPECT_EQ(o.out,
              p.drive.string() + "|" + p.disk.string() + "|" + from + "/shot.png|PRINTED.TXT\n");
}

// --window chooses the window front end over whatever VPC_DISPLAY says, and
// the program gets no argument of it.
TEST(LauncherOptions, WindowStartsTheProgramWithTheWindowFrontEnd) {
    // The script prints VPC_DISPLAY and its argument count. The form with -unset prints that word
    // only when the variable is absent, so an empty value and an absent one can be told apart.
    ProbeDisk p;
    WriteHostFile(p.disk / "VORTLE.EXE", "#!/bin/sh\necho \"${VPC_DISPLAY-unset}|$#\"\n", 0755);
    for (const char* display : {"VPC_DISPLAY=terminal", "VPC_DISPLAY=headless", "VPC_DISPLAY="}) {
        const Outcome o = RunCommand(
            Launcher("vortle"), {"--window"},
            {"XDG_DATA_HOME=" + p.data.string(), "VPC_DISK=" + p.disk.string(), display});
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.out, "window|0\n") << display;
    }
    const Outcome plain = p.Start({"VPC_DISPLAY=terminal"});
    EXPECT_EQ(plain.out, "terminal|0\n") << "without the option the setting stands";
    // No disk is named here because none is reached. Once --window is taken off, FILE.VTL moves up
    // to argv[1] and is refused there like any other argument.
    const Outcome more = RunCommand(Launcher("vortle"), {"--window", "FILE.VTL"},
                                    {"XDG_DATA_HOME=" + p.data.string()});
    EXPECT_EQ(more.code, 2);
    EXPECT_EQ(more.err, "vortle: takes no arguments: FILE.VTL (see vortle --help)\n");
}

// Covers the two ways a plain file can block the drive: as a directory above it and as the drive
// itself. In each case the script's empty output shows that the launcher stopped before the exec.
TEST(LauncherUserDrive, ADriveThatCannotBeMadeIsOneLineAndExitCodeOne) {
    ProbeDisk p;
    WriteHostFile(p.data / "file", "in the way");
    // The path in the message is the first one mkdir refused. For data/file the step on the file
    // itself gives EEXIST, which is accepted, and the next step, file/vpcdisk, fails. For
    // data/file/below it is already the step below the file that fails, so vpcdisk is not
    // mentioned.
    const struct {
        std::string dataHome;
        std::string said;
    } cases[] = {
        {(p.data / "file").string(),
         "vortle: cannot make " + (p.data / "file/vpcdisk").string() + ": Not a directory\n"},
        {(p.data / "file/below").string(),
         "vortle: cannot make " + (p.data / "file/below").string() + ": Not a directory\n"},
    };
    for (const auto& k : cases) {
        const Outcome o = p.Start({"XDG_DATA_HOME=" + k.dataHome});
        EXPECT_EQ(o.code, 1) << k.dataHome;
        EXPECT_EQ(o.err, k.said);
        EXPECT_EQ(o.out, "") << "the program did not start";
    }
    // Here mkdir reports EEXIST for the last step, which is also what an existing drive gives.
    // Only the stat that follows tells a file from a directory, hence the different message.
    WriteHostFile(p.drive, "a file where the drive should be");
    const Outcome o = p.Start();
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err,
              "vortle: cannot make " + p.drive.string() + ": a file of that name is in the way\n");
}

TEST(LauncherUserDrive, ProgramsStartedAtOnceShareTheDriveWholly) {
    ProbeDisk p;
    std::vector<std::thread> starts;
    // The vector has its full size before a thread starts, so the elements never move while the
    // threads write to them. Each thread writes one element of its own, and the results are read
    // only after the joins.
    std::vector<Outcome> outcomes(8);
    for (Outcome& o : outcomes)
        starts.emplace_back([&] { o = p.Start(); });
    for (std::thread& t : starts)
        t.join();
    for (const Outcome& o : outcomes)
        EXPECT_EQ(o.code, 0) << o.err;
    for (const char* s : Samples)
        EXPECT_EQ(ReadHostFile(p.drive / s), std::string("sample ") + s) << s;
    // A launcher that loses the race to put a sample in place finds EEXIST, counts that as success
    // and still removes its pending copy. So eight starts leave the same six entries as one.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(p.drive))
        ++entries;
    EXPECT_EQ(entries, 6);
}

// ---- The installed disk, used by an ordinary user -----------------------

// cmake --install of this build into a tree of root's (or, run as a user,
// of the user's but not writable), for the whole suite.
class InstalledDisk : public ::testing::Test {
  protected:
    // Static, because the install runs once and its tree is shared by the suite's tests; they must
    // leave it as they found it. Text in installLog means the install failed, and SetUp turns that
    // into a failure of each test.
    static inline fs::path prefix;
    static inline std::string installLog;
    static void SetUpTestSuite() {
        prefix = MakeTempDirectory("install");
        // The log is written beside the prefix and not inside it, so it never becomes part of the
        // tree being tested. The quotes keep paths with blanks in one piece.
        const std::string command = std::string("'") + CMAKE_COMMAND + "' --install '" + BUILD_DIR +
                                    "' --prefix '" + prefix.string() + "' > '" + prefix.string() +
                                    ".log' 2>&1";
        if (std::system(command.c_str()) != 0) installLog = ReadHostFile(prefix.string() + ".log");
        fs::remove(prefix.string() + ".log");
        // Opens the top directory to other users, since the tests run the commands as nobody when
        // the suite runs as root. Run as an ordinary user, the tree loses its write bits instead,
        // because its owner could otherwise write to it.
        chmod(prefix.c_str(), 0755);
        if (getuid() != 0) std::system(("chmod -R a-w '" + prefix.string() + "'").c_str());
    }
    static void TearDownTestSuite() {
        // Removing a file needs write permission on its directory, so the bits taken away at
        // set-up are given back before the tree is deleted.
        std::system(("chmod -R u+w '" + prefix.string() + "'").c_str());
        fs::remove_all(prefix);
    }

    // Null has two meanings: the suite does not run as root, so no switch is needed, or root found
    // no user nobody. SetUp tells them apart by the user id and skips only in the second case.
    const passwd* user = getuid() == 0 ? getpwnam("nobody") : nullptr;
    fs::path home;
    void SetUp() override {
        ASSERT_EQ(installLog, "") << "cmake --install failed";
        if (getuid() == 0 && user == nullptr) GTEST_SKIP() << "no unprivileged user to test as";
        home = MakeTempDirectory("home");
        // The directory was made by root. Unless it is handed over, the user the command runs as
        // could not create .local in it.
        if (user != nullptr) {
            ASSERT_EQ(chown(home.c_str(), user->pw_uid, user->pw_gid), 0);
        }
    }
    void TearDown() override {
        // home is still empty when SetUp stopped before making it, on a failed install or a skip.
        if (!home.empty()) fs::remove_all(home);
    }
    fs::path Disk() const { return prefix / INSTALL_DISK_DIR; }
    fs::path Drive() const { return home / ".local/share/vpcdisk"; }
};

TEST_F(InstalledDisk, HoldsTheProgramsDocumentsSamplesAndTheLaunchersBeside) {
    for (const char* f : {"TESSARIN.EXE", "VORTLE.EXE", "FROSTLIN.EXE", "CAROMY.EXE", "DUNELOT.EXE",
                          "PIPEWYN.EXE", "VORTLE.DOC", "TESSARIN.DOC", "INVOICE.DOC", "LAGOON.VTL"})
        EXPECT_TRUE(fs::is_regular_file(Disk() / f)) << f;
    for (const char* command : Commands) {
        EXPECT_EQ(access((prefix / "bin" / command).c_str(), X_OK), 0) << command;
        EXPECT_TRUE(
            fs::is_regular_file(prefix / "share/man/man6" / (std::string(command) + ".6.gz")));
        EXPECT_TRUE(fs::is_regular_file(prefix / "share/applications" /
                                        ("vpcdisk-" + std::string(command) + ".desktop")));
        // The macro has to be a string literal: it is joined to the "." beside it before the
        // std::string is added.
        EXPECT_TRUE(
            fs::is_regular_file(prefix / "share/metainfo" /
                                (METAINFO_ID_PREFIX "." + std::string(command) + ".metainfo.xml")))
            << command;
        for (const char* size : {"16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256"})
            EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor" / size / "apps" /
                                            ("vpcdisk-" + std::string(command) + ".png")))
                << command << " " << size;
    }
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/doc/vpcdisk/LICENSE"));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/doc/vpcdisk/NOTICE"));
}

TEST_F(InstalledDisk, TheFirstStartAsAUserMakesTheDriveAndTheNextFindsIt) {
    for (int start = 0; start < 2; ++start) {
        // VPC_DISK is not given, so the launcher has to find the disk from its own place in the
        // installed tree. The second round meets the drive and samples of the first: existing
        // directories are accepted and names already present are passed over.
        const Outcome o = RunCommand((prefix / "bin/frostlin").string(), {},
                                     {"HOME=" + home.string(), "VPC_DISPLAY=headless",
                                      "VPC_MEMORY=100"}, // too little: it ends at once
                                     user);
        EXPECT_EQ(o.code, 1) << o.err;
        for (const char* s : Samples)
            EXPECT_EQ(ReadHostFile(Drive() / s), ReadHostFile(Disk() / s)) << s;
    }
    struct stat s;
    ASSERT_EQ(stat(Drive().c_str(), &s), 0);
    // The owner is compared only when the test switched users, since that is when a drive made
    // with root's rights would show a different owner.
    if (user != nullptr) {
        EXPECT_EQ(s.st_uid, user->pw_uid);
    }
}

TEST_F(InstalledDisk, AHomeTheUserMayNotWriteIsOneLineAndExitCodeOne) {
    // With the write bit gone even for the owner, the directories down to home are accepted as
    // existing and .local is the first that has to be made. That is the path the message must
    // name. The mode is put back so that TearDown works.
    chmod(home.c_str(), 0555);
    const Outcome o =
        RunCommand((prefix / "bin/vortle").string(), {}, {"HOME=" + home.string()}, user);
    chmod(home.c_str(), 0755);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.err, "vortle: cannot make " + (home / ".local").string() + ": Permission denied\n");
    EXPECT_EQ(o.out, "");
}

// The file DOS finds by name: its case on the host may differ.
fs::path FoundIgnoringCase(const fs::path& dir, const std::string& name) {
    // tolower is defined for values of unsigned char, so a name with bytes above 127 needs the
    // inner cast before it is passed on.
    auto lower = [](std::string t) {
        for (char& c : t)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return t;
    };
    // The result is empty when no name matches, but the directory itself must exist: this form of
    // the iterator throws when it cannot open it.
    for (const auto& e : fs::directory_iterator(dir))
        if (lower(e.path().filename().string()) == lower(name)) return e.path();
    return {};
}

// Vortle in a terminal as the user sees it, typed at through the terminal.
struct TerminalRun : PseudoTerminal {
    pid_t pid = -1;
    std::string output;
    // 80 by 25 must agree with the size passed to Open, the model rebuilt in WaitFor and the rows
    // Dump prints. A different width would wrap the program's lines at other places.
    ScreenModel screen{80, 25};

    bool Start(const std::string& path, const std::vector<std::string>& extra, const passwd* user) {
        if (!Open(80, 25)) return false;
        std::vector<std::string> env = Environment(extra);
        env.push_back("TERM=xterm-256color");
        env.push_back("VPC_DISPLAY=terminal");
        env.push_back("VPC_TERMINAL_GRAPHICS=quadrants");
        // The pointers are taken after the last push_back, for the reason given at Pointers, and
        // before the fork.
        const std::vector<char*> envp = Pointers(env);
        pid = fork();
        if (pid == 0) {
            close(master);
            // Only the leader of a session that has no controlling terminal may take one, so
            // setsid comes before TIOCSCTTY. Having it as controlling terminal is what makes the
            // terminal's signals, such as a hang-up, reach the program.
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            // When the slave already is descriptor 0, 1 or 2, it is one of the program's standard
            // streams and must stay open.
            if (slave > 2) close(slave);
            if (!BecomeUser(user)) _exit(121);
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            execve(path.c_str(), argv, envp.data());
            _exit(127);
        }
        return pid > 0;
    }
    std::string Dump() const {
        std::string all;
        for (int r = 0; r < 25; ++r)
            all += screen.Row(r) + "\n";
        return all;
    }
    // Reads what the program writes until the screen shows text.
    bool WaitFor(const std::string& text, int timeoutMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The screen is checked before anything is read, so text that is already there returns at
        // once. To notice a change, a caller has to wait for something the screen did not show
        // before its keys.
        while (!screen.Shows(text)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  end - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return false;
            // A read may end inside a sequence: the screen is made again
            // from all of it.
            output += ReadUntil("\x1b", static_cast<int>(std::min<long>(left, 100)));
            screen = ScreenModel(80, 25);
            screen.Apply(output);
        }
        return true;
    }
    void TypeKeys(const std::string& keys) const {
        // The assertion leaves only this function, not the test that called it; gtest's fatal
        // assertions also require the void return type.
        ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // A key the menu bar drops while it starts is typed again until the
    // screen shows what it leads to.
    bool TypeUntil(const std::string& keys, const std::string& shows) {
        // Twenty tries of 500 ms make about ten seconds. The keys can reach the program more than
        // once, so this suits only keys whose repetition does no harm where they are typed.
        for (int tries = 0; tries < 20; ++tries) {
            TypeKeys(keys);
            if (WaitFor(shows, 500)) return true;
        }
        return false;
    }
    int Wait() {
        int status = 0;
        // Up to 200 rounds of 50 ms, about ten seconds. The reads are needed because a program
        // that writes to a full terminal blocks and would never get to its exit. One that still
        // runs afterwards is killed and reported as -1, which no exit code can equal.
        for (int i = 0; i < 200; ++i) {
            ReadUntil("\x01", 50); // keep the terminal drained
            if (waitpid(pid, &status, WNOHANG) == pid)
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
};

// Walks the program's File menu from end to end with the installed disk unwritable, so the
// listing, the save and the load can only succeed if the program really works on the drive the
// launcher made.
TEST_F(InstalledDisk, VortleListsTheSamplesSavesBesideThemAndLoadsAsTheUser) {
    TerminalRun vortle;
    ASSERT_TRUE(vortle.Start((prefix / "bin/vortle").string(), {"HOME=" + home.string()}, user));
    ASSERT_TRUE(vortle.WaitFor("CURRENT SETTINGS")) << vortle.screen.Row(0);

    // File, List Set Ups: the samples on the user's drive.
    ASSERT_TRUE(vortle.TypeUntil("\r", "List Set Ups"));
    vortle.TypeKeys("l\r");
    EXPECT_TRUE(vortle.WaitFor("LAGOON.VTL")) << vortle.screen.Row(4);
    vortle.TypeKeys(" ");
    ASSERT_TRUE(vortle.WaitFor("CURRENT SETTINGS"));

    // File, Save Set Up: MINE.VTL lands beside them.
    ASSERT_TRUE(vortle.TypeUntil("\r", "List Set Ups"));
    vortle.TypeKeys("s");
    ASSERT_TRUE(vortle.WaitFor("File Name:")) << vortle.Dump();
    // The prompt takes no key typed before it reads.
    ASSERT_TRUE(vortle.TypeUntil("m", "File Name:  m"));
    vortle.TypeKeys("ine");
    ASSERT_TRUE(vortle.WaitFor("File Name:  mine"));
    vortle.TypeKeys("\r");
    fs::path saved;
    // Polls for the file for up to 100 times 50 ms. Waiting for a text that never appears serves
    // as a pause that, unlike a sleep, keeps reading the terminal, so the program is not held up
    // while it saves.
    for (int i = 0; i < 100 && (saved = FoundIgnoringCase(Drive(), "MINE.VTL")).empty(); ++i)
        vortle.WaitFor("never shown", 50);
    ASSERT_FALSE(saved.empty()) << vortle.Dump();
    EXPECT_EQ(fs::file_size(saved), 61u);
    EXPECT_FALSE(vortle.screen.Shows("SORRY!"));

    // File, Load Set Up of a sample: its Echo, 9999, shows. The menu opens
    // on Save Set Up, the entry chosen last; the next L below is Load.
    ASSERT_TRUE(vortle.TypeUntil("\r", "List Set Ups"));
    vortle.TypeKeys("l\r");
    ASSERT_TRUE(vortle.WaitFor("File Name:"));
    ASSERT_TRUE(vortle.TypeUntil("l", "File Name:  l"));
    vortle.TypeKeys("agoon\r");
    EXPECT_TRUE(vortle.WaitFor("9999")) << vortle.screen.Row(13);

    ASSERT_TRUE(vortle.TypeUntil("\r", "List Set Ups"));
    vortle.TypeKeys("q");
    EXPECT_EQ(vortle.Wait(), 0);
    struct stat s;
    ASSERT_EQ(stat(saved.c_str(), &s), 0);
    if (user != nullptr) {
        EXPECT_EQ(s.st_uid, user->pw_uid);
    }
    // The setup must be on the user's drive alone; one on the installed disk would mean the
    // program had saved to drive A:.
    EXPECT_TRUE(FoundIgnoringCase(Disk(), "MINE.VTL").empty());
}

#ifdef HAVE_XSERVER
// The value of a desktop entry's key, as the line "Key=value" gives it.
std::string EntryValue(const std::string& entry, const std::string& key) {
    // The line break before the key ties the match to the start of a line, so Exec does not match
    // inside TryExec. A key on the very first line is not found, where a desktop entry has its
    // group header.
    const std::size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    // The 2 covers the line break and the '=': for Exec the value starts 6 characters after the
    // match. If the last line has no line break, the length comes out too long and substr stops at
    // the end of the text.
    const std::size_t from = at + key.size() + 2;
    return entry.substr(from, entry.find('\n', from) - from);
}

// The desktop entry's command, run as a desktop runs it (its words, the
// launchers on the PATH, VPC_DISPLAY set to anything else), opens the
// program in a window of its own, whose class is the entry's StartupWMClass.
TEST(LauncherDesktopEntry, StartsTheProgramInAWindowOfItsOwnClass) {
    XServer server;
    std::string why;
    if (!StartXServer(server, why)) GTEST_SKIP() << "no X server: " << why;
    const fs::path data = MakeTempDirectory("data");
    for (const char* command : Commands) {
        const std::string entry =
            ReadHostFile(std::string(LAUNCHERS_DIR) + "/vpcdisk-" + command + ".desktop");
        const std::string line = EntryValue(entry, "Exec");
        ASSERT_NE(line, "") << command;
        EXPECT_EQ(line.find("env "), std::string::npos) << line;
        std::vector<std::string> words;
        // Splits at single blanks and knows no quoting, so the command must be plain words. A line
        // such as "vortle --window" has 15 characters: the second word ends at 15, from becomes 16
        // and the loop ends.
        for (std::size_t from = 0; from < line.size();) {
            const std::size_t blank = std::min(line.find(' ', from), line.size());
            words.push_back(line.substr(from, blank - from));
            from = blank + 1;
        }
        std::vector<std::string> extra = WindowSanitizerOptions();
        // VPC_DISK is copied from the test's own environment, which must set it, because
        // Environment drops the inherited one. VPC_DISPLAY=headless is there to be overruled: if
        // --window did not win, no window would open.
        extra.insert(extra.end(),
                     {"PATH=" + std::string(LAUNCHER_BIN_DIR) + ":" + std::getenv("PATH"),
                      "DISPLAY=" + DisplayName(server), "XDG_DATA_HOME=" + data.string(),
                      std::string("VPC_DISK=") + std::getenv("VPC_DISK"), "VPC_DISPLAY=headless"});
        std::vector<std::string> env = Environment(extra);
        std::vector<char*> envp = Pointers(env), argv = Pointers(words);
        const pid_t pid = fork();
        if (pid == 0) {
            // execvp looks for the command along the PATH of the calling process, so environ is
            // replaced first. That way the launchers under test come before any installed ones.
            environ = envp.data();
            execvp(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        // The launcher turns into the program by execv and keeps its process id, so the child's
        // pid is also the pid of the window's owner and the one to send SIGTERM to.
        const unsigned long window = WaitForWindowOf(server, pid, 20000);
        EXPECT_NE(window, 0u) << command << ": no window";
        if (window != 0) {
            const std::string wanted = EntryValue(entry, "StartupWMClass");
            EXPECT_EQ(wanted, "vpcdisk-" + std::string(command));
            const WindowClassHint hint = WindowClassOf(server, window);
            EXPECT_EQ(hint.windowClass, wanted) << command;
            EXPECT_EQ(hint.instance, wanted) << command;
        }
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    EXPECT_TRUE(fs::exists(data / "vpcdisk/LAGOON.VTL"));
    StopXServer(server);
    fs::remove_all(data);
}
#endif

// --- The screen savers -------------------------------------------------------

// What --screensaver hands the program: its /S switch, the setup as the
// user's drive holds it, and the window; a plain start never passes on a
// window a user's environment happened to name.
TEST(LauncherScreenSaver, HandsTheProgramItsSwitchSetupAndWindow) {
    ProbeDisk p;
    WriteHostFile(p.disk / "VORTLE.EXE", "#!/bin/sh\necho \"$*|$VPC_SAVER_WINDOW\"\n", 0755);
    const std::vector<std::string> env{"XDG_DATA_HOME=" + p.data.string(),
                                       "VPC_DISK=" + p.disk.string()};
    // The rows fix the order of precedence: --window-id beats XSCREENSAVER_WINDOW, which beats
    // --root. With 0x2a on the command line and 0x1c00005 in the environment, the program gets
    // 0x2a. The setup rows show a name without its extension, or in mixed case, becoming
    // AURORA.VTL and LAGOON.VTL.
    const struct {
        std::vector<std::string> args;
        const char* given; // XSCREENSAVER_WINDOW, or nullptr
        const char* said;
    } cases[] = {
        {{"--screensaver", "--root"}, nullptr, "/S|root\n"},
        {{"--screensaver", "-root"}, "0x1c00005", "/S|0x1c00005\n"},
        {{"--screensaver"}, "4194311", "/S|4194311\n"},
        {{"--screensaver", "--root", "--window-id", "0x2a"}, "0x1c00005", "/S|0x2a\n"},
        {{"--screensaver", "-window-id", "0x2A", "--setup", "aurora"},
         nullptr,
         "/S AURORA.VTL|0x2A\n"},
        {{"--screensaver", "--root", "--setup", "Lagoon.vtl"}, nullptr, "/S LAGOON.VTL|root\n"},
        {{}, nullptr, "|\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> extra = env;
        // The variable is set in either case, so one inherited from the tester's own session
        // cannot leak in. The launcher treats an empty value like an absent one.
        extra.push_back(c.given ? std::string("XSCREENSAVER_WINDOW=") + c.given
                                : "XSCREENSAVER_WINDOW=");
        // For the plain start the window setting is put in the environment on purpose. The
        // launcher must remove it, so the script prints nothing after the bar.
        if (c.args.empty()) extra.push_back("VPC_SAVER_WINDOW=0x5");
        const Outcome o = RunCommand(Launcher("vortle"), c.args, extra);
        EXPECT_EQ(o.code, 0) << o.err;
        EXPECT_EQ(o.out, c.said);
    }
}

// Installed, Vortle and Frostlin are xscreensaver's hacks: a script in its
// hacks' directory that reaches the installed command, and a description.
TEST_F(InstalledDisk, VortleAndFrostlinAreXscreensaversHacks) {
    for (const char* command : {"vortle", "frostlin"}) {
        const fs::path hack = prefix / "libexec/xscreensaver" / command;
        EXPECT_EQ(access(hack.c_str(), X_OK), 0) << command;
        const std::string config =
            ReadHostFile(prefix / "share/xscreensaver/config" / (std::string(command) + ".xml"));
        EXPECT_NE(config.find(std::string("<screensaver name=\"") + command + "\""),
                  std::string::npos)
            << config;
        EXPECT_NE(config.find("<command arg=\"--root\"/>"), std::string::npos) << config;
        // "none" is refused while the options are still being read, before a disk, a drive or an X
        // server is needed. The message shows that the script reached the command, turned on the
        // saver mode and passed its arguments along.
        const Outcome o =
            RunCommand(hack.string(), {"--window-id", "none"}, {"HOME=" + home.string()}, user);
        EXPECT_EQ(o.code, 2) << command;
        EXPECT_EQ(o.err, std::string(command) + ": not an X window id: none\n");
    }
    EXPECT_FALSE(fs::exists(prefix / "libexec/xscreensaver/tessarin"));
}

TEST(LauncherScreenSaver, RefusesWhatItCannotDrawOrRead) {
    ProbeDisk p;
    // The probe disk holds no program for frostlin or tessarin. Their rows need none, as both are
    // refused over their options before the disk is used.
    const std::vector<std::string> env{"XDG_DATA_HOME=" + p.data.string(),
                                       "VPC_DISK=" + p.disk.string(), "XSCREENSAVER_WINDOW="};
    const std::string drive = p.drive.string();
    const struct {
        const char* command;
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {"vortle",
         {"--screensaver"},
         "vortle: no window to draw in: XSCREENSAVER_WINDOW is not set; give --root or "
         "--window-id ID\n"},
        {"vortle", {"--screensaver", "--window-id", "0xzz"}, "vortle: not an X window id: 0xzz\n"},
        {"vortle", {"--screensaver", "--window-id", "0"}, "vortle: not an X window id: 0\n"},
        {"vortle",
         {"--screensaver", "--window-id"},
         "vortle: --window-id takes a value (see vortle --help)\n"},
        {"vortle",
         {"--screensaver", "--root", "--fast"},
         "vortle: unknown option --fast (see vortle --help)\n"},
        {"vortle",
         {"--screensaver", "--root", "--setup", "NOPE"},
         "vortle: no setup NOPE.VTL in " + drive + "\n"},
        {"vortle",
         {"--screensaver", "--root", "--setup", "../AURORA.VTL"},
         "vortle: not a setup's name: ../AURORA.VTL (a name on your drive, such as AURORA.VTL)\n"},
        {"frostlin",
         {"--screensaver", "--root", "--setup", "AURORA.VTL"},
         "frostlin: unknown option --setup (see frostlin --help)\n"},
        {"tessarin", {"--screensaver", "--root"}, "tessarin: Tessarin has no screen saver\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = RunCommand(Launcher(c.command), c.args, env);
        EXPECT_EQ(o.code, 2) << c.said;
        EXPECT_EQ(o.err, c.said);
        EXPECT_EQ(o.out, "");
    }
}

#ifdef HAVE_XSERVER
// The machine's 640x350 screen as the saver shows it in a window of the
// picture's size, scaled to fit at 4:3 by whole pixels: a pixel the scaling
// left out is unknown.
ScreenReadBack SaverScreen(const WindowPicture& picture) {
    // The pixels start out unknown. An empty picture leaves them so, which Symmetry::Compare
    // passes over, so a failed look at the window never counts as a symmetric picture.
    ScreenReadBack screen(GraphicsWidth * GraphicsHeight);
    if (picture.width == 0) return screen;
    const WindowViewport v = ViewportFor(picture.width, picture.height, WindowScale::Fit);
    // Goes over the window's pixels and finds the machine pixel each came from. In a view 320
    // wide, x = 1 gives 640 / 320 = 2, so odd columns stay unknown; in one wider than 640 the last
    // of several wins. The row is divided out before it is multiplied by the width, since
    // otherwise the remainder would spill into the column.
    for (int y = 0; y < v.height; ++y)
        for (int x = 0; x < v.width; ++x)
            screen[static_cast<std::size_t>(y * GraphicsHeight / v.height * GraphicsWidth +
                                            x * GraphicsWidth / v.width)] =
                picture.At(v.x + x, v.y + y);
    return screen;
}

// Pairs of pixels that a symmetry makes alike, where one is drawn: the
// picture has it when there are enough of them and hardly any differ (a
// picture caught half way through a step differs in a few).
struct Symmetry {
    bool colours = true; // alike in colour too, not only in being drawn
    int drawn = 0, broken = 0;
    void Compare(const std::optional<uint32_t>& a, const std::optional<uint32_t>& b) {
        // Pairs with an unknown pixel say nothing. Pairs that are black on both sides are left out
        // as well, or a blank screen would pass as perfectly symmetric.
        if (!a || !b || (*a == 0 && *b == 0)) return;
        ++drawn;
        if (colours ? *a != *b : (*a == 0) != (*b == 0)) ++broken;
    }
    // At most one pair in fifty may differ: with 400 drawn, 8 broken pairs pass (400 <= 400) and 9
    // fail (450). The least number keeps a few stray pixels from passing as a picture.
    bool Holds(int least) const { return drawn >= least && broken * 50 <= drawn; }
};

std::optional<uint32_t> At(const ScreenReadBack& s, int x, int y) {
    // Does no range check; callers keep x within 0 to 639 and y within 0 to 349.
    return s[static_cast<std::size_t>(y * GraphicsWidth + x)];
}

// Vortle's: the upper left quarter mirrored about x = 320 and y = 175.
Symmetry MirroredFourWays(const ScreenReadBack& s) {
    Symmetry m;
    // Both loops start at 1 because x = 0 would mirror to 640, one past the row, and y = 0 to 350,
    // one past the last row. The axes are left out since they mirror onto themselves. Pixel (10,
    // 20), for instance, is compared with (630, 20), (10, 330) and (630, 330).
    for (int y = 1; y < 175; ++y)
        for (int x = 1; x < 320; ++x) {
            m.Compare(At(s, x, y), At(s, 640 - x, y));
            m.Compare(At(s, x, y), At(s, x, 350 - y));
            m.Compare(At(s, x, y), At(s, 640 - x, 350 - y));
        }
    return m;
}

// Frostlin's: the grid of its figure's points, four pixels across and three
// down, turned a quarter about the figure's centre. A growing figure's tips
// take their colours arm by arm: its shape is what is turned.
Symmetry TurnedAQuarter(const ScreenReadBack& s) {
    // The reach keeps each point on the screen: 319 ± 4 * 57 runs from 91 to 547 and 174 ± 3 * 57
    // from 3 to 345. The grid point (a, b) turns into (-b, a), so the right tip at (547, 174) is
    // compared with (319, 345) below the centre.
    constexpr int CentreX = 319, CentreY = 174, Reach = 57;
    Symmetry t;
    t.colours = false;
    for (int a = -Reach; a <= Reach; ++a)
        for (int b = -Reach; b <= Reach; ++b)
            t.Compare(At(s, CentreX + 4 * a, CentreY + 3 * b),
                      At(s, CentreX - 4 * b, CentreY + 3 * a));
    return t;
}

struct SaverCase {
    const char* command;
    const char* programFile;
    // How the program's picture is judged, and the least number of drawn pairs it takes for the
    // answer to count.
    Symmetry (*symmetry)(const ScreenReadBack&);
    int least;
};
// The test of the direct modes picks its entries by index, 0 for vortle and 1 for frostlin, so the
// order has to stay.
const SaverCase Savers[] = {{"vortle", "VORTLE.EXE", MirroredFourWays, 400},
                            {"frostlin", "FROSTLIN.EXE", TurnedAQuarter, 100}};

// Looks at the window until it shows the program's symmetric picture.
bool ShowsPicture(XServer& server, unsigned long window, const SaverCase& saver, Symmetry& last) {
    // Looks again every 200 ms for up to a minute, since the picture takes time to appear and one
    // look may fall in the middle of a step. last keeps the counts of the latest look for the
    // failure message.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        last = saver.symmetry(SaverScreen(CaptureWindow(server, window)));
        if (last.Holds(saver.least)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// Waits for the child, killing it when it takes too long: its exit code,
// or 128 + the signal that ended it.
int ExitCodeWithin(pid_t pid, int seconds) {
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // waitpid gives 0 while the child runs. pid must be a child not yet reaped: for another one
    // waitpid gives -1, which ends the loop as well, with status still 0. The -1 returned after a
    // kill cannot be confused with an exit code.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t StartCommand(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& extraEnvironment, const passwd* user = nullptr,
                   const std::string& log = "/dev/null") {
    // Prepares the child as RunCommand does, but returns while it runs. The caller has to end and
    // reap it, usually with ExitCodeWithin.
    std::vector<std::string> env = Environment(extraEnvironment);
    std::vector<std::string> words{path};
    words.insert(words.end(), args.begin(), args.end());
    const std::vector<char*> envp = Pointers(env), argv = Pointers(words);
    const pid_t child = fork();
    if (child == 0) {
        // The log is opened before the user changes, so its path needs to be writable only for
        // whoever runs the tests. If it cannot be opened, the child keeps the tests' own output
        // streams.
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        if (!BecomeUser(user)) _exit(121);
        execve(path.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

std::string SaverEnvironmentDisk() {
    // Environment strips the inherited VPC_DISK, so the saver tests put it back through this
    // entry. The result is a whole NAME=value string.
    const char* disk = std::getenv("VPC_DISK");
    return std::string("VPC_DISK=") + (disk != nullptr ? disk : BuildDiskDirectory());
}

// The direct modes a preview and a user take: a window of the test's own,
// its size followed, its keys left alone; then the root window. SIGTERM
// ends each with exit code 0; a window destroyed under it ends it too.
TEST(LauncherScreenSaver, DrawsInTheWindowNamedOrOnTheRootAndEndsWithZeroOnTerm) {
    XServer server;
    std::string why;
    if (!StartXServer(server, why)) GTEST_SKIP() << "no X server: " << why;
    Display* d = static_cast<Display*>(server.connection);
    const fs::path data = MakeTempDirectory("data");
    std::vector<std::string> env = WindowSanitizerOptions();
    env.insert(env.end(), {"DISPLAY=" + DisplayName(server), "XDG_DATA_HOME=" + data.string(),
                           SaverEnvironmentDisk(), "XSCREENSAVER_WINDOW="});

    const Window preview = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 320, 240, 0, 0, 0);
    XMapRaised(d, preview);
    // Xlib holds requests back in a buffer. Without the sync, the saver, which has a connection of
    // its own, could be handed the id of a window the server does not know yet.
    XSync(d, False);
    const pid_t vortle = StartCommand(
        Launcher("vortle"), {"--screensaver", "--window-id", std::to_string(preview)}, env);
    Symmetry seen;
    EXPECT_TRUE(ShowsPicture(server, preview, Savers[0], seen))
        << seen.drawn << " drawn, " << seen.broken << " not mirrored";
    XWindowAttributes a{};
    XGetWindowAttributes(d, preview, &a);
    // all_event_masks joins what all clients have selected on the window, so it shows the saver's
    // choices to this connection. It also means the test must select none of these events on the
    // window itself.
    EXPECT_EQ(a.all_event_masks & (KeyPressMask | KeyReleaseMask | ButtonPressMask |
                                   ButtonReleaseMask | PointerMotionMask | FocusChangeMask),
              0)
        << "the saver asks for input";
    // The window is given the focus and then real keys, ones that might end a program. The saver
    // must still draw after them, and the check below finds it running: waitpid gives 0 only for a
    // child that has not ended.
    XSetInputFocus(d, preview, RevertToParent, CurrentTime);
    PressKeys(server, {XK_Escape});
    PressKeys(server, {XK_q});
    ASSERT_TRUE(ResizeWindow(server, preview, 640, 480));
    EXPECT_TRUE(ShowsPicture(server, preview, Savers[0], seen))
        << "at 640x480: " << seen.drawn << " drawn, " << seen.broken << " not mirrored";
    EXPECT_EQ(waitpid(vortle, nullptr, WNOHANG), 0) << "keys ended the saver";
    kill(vortle, SIGTERM);
    EXPECT_EQ(ExitCodeWithin(vortle, 30), 0);
    XDestroyWindow(d, preview); // the root's picture is what lies over it
    XSync(d, False);

    const pid_t frostlin = StartCommand(Launcher("frostlin"), {"--screensaver", "--root"}, env);
    EXPECT_TRUE(ShowsPicture(server, DefaultRootWindow(d), Savers[1], seen))
        << seen.drawn << " drawn, " << seen.broken << " not turned";
    kill(frostlin, SIGTERM);
    EXPECT_EQ(ExitCodeWithin(frostlin, 30), 0);

    // A window that goes away leaves nothing to draw in: the saver ends as
    // on a hang-up instead of drawing on for ever.
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 400, 300, 0, 0, 0);
    XMapRaised(d, gone);
    XSync(d, False);
    const pid_t orphan = StartCommand(Launcher("frostlin"),
                                      {"--screensaver", "--window-id", std::to_string(gone)}, env);
    EXPECT_TRUE(ShowsPicture(server, gone, Savers[1], seen));
    XDestroyWindow(d, gone);
    XSync(d, False);
    // SIGHUP is 1, so 129 is expected. The 0 that SIGTERM gives, or the -1 of a saver that had to
    // be killed, would fail here.
    EXPECT_EQ(ExitCodeWithin(orphan, 30), 128 + SIGHUP);

    StopXServer(server);
    fs::remove_all(data);
}

bool OnPath(const char* program) {
    // The shell's command -v exits with 0 when it finds the name. Environment leaves PATH as
    // inherited, so the search is the one a later start through env makes.
    return RunCommand("/bin/sh", {"-c", std::string("command -v ") + program}, {}).code == 0;
}

// The process of the program file that runs with this HOME, 0 when none.
pid_t ProgramWithHome(const char* programFile, const std::string& home) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        // A process may end during the scan, or belong to someone whose link cannot be read; the
        // error code form turns that into a skip instead of an exception. Comparing the file name
        // also passes over a launcher that has not yet become the program.
        const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
        if (error || exe.filename() != programFile) continue;
        const std::string environment = ReadHostFile(entry.path() / "environ");
        // The entries in environ end with a zero byte. Including it in the search makes the whole
        // value count, so a home called /tmp/home1 does not match /tmp/home12.
        if (environment.find(std::string("HOME=") + home + '\0') != std::string::npos ||
            environment.rfind("HOME=" + home + '\0', 0) == 0)
            return static_cast<pid_t>(std::stol(name));
    }
    return 0;
}

std::string EnvironmentOf(pid_t pid, const std::string& variable) {
    const std::string environment = ReadHostFile("/proc/" + std::to_string(pid) + "/environ");
    // Walks the entries separated by zero bytes; min covers a last one without its zero. A
    // variable that is not set and one set to nothing both give an empty string.
    for (std::size_t at = 0; at < environment.size();) {
        const std::size_t end = std::min(environment.find('\0', at), environment.size());
        const std::string entry = environment.substr(at, end - at);
        if (entry.rfind(variable + "=", 0) == 0) return entry.substr(variable.size() + 1);
        at = end + 1;
    }
    return "";
}

// Gone, or ended and not yet reaped by its parent.
bool ProcessEnded(pid_t pid) {
    const std::string stat = ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
    // The line reads like "42 (VORTLE.EXE) Z 1". The name in brackets may itself hold blanks or
    // brackets, so the search is for the last ')', and the state letter stands two characters
    // after it. The state has to be read this way because the hack is xscreensaver's child, which
    // this process cannot wait for.
    const std::size_t close = stat.rfind(')');
    return stat.empty() || close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

template <class Done> bool Within(int seconds, Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is tried before the clock is looked at, so it runs at least once. Time spent
    // inside it counts too, so the total can exceed the limit by the length of one try.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The hacks as xscreensaver runs them: listed in a user's ~/.xscreensaver,
// started on -activate in the window it gives, showing the picture, and
// ended by -deactivate. xscreensaver runs no hack as root: there the daemon
// runs as nobody.
TEST(LauncherScreenSaver, XscreensaverShowsEachAndDeactivatingEndsIt) {
    if (!OnPath("xscreensaver") || !OnPath("xscreensaver-command"))
        GTEST_SKIP() << "xscreensaver is not installed";
    XServer server;
    std::string why;
    if (!StartXServer(server, why)) GTEST_SKIP() << "no X server: " << why;
    const passwd* user = getuid() == 0 ? getpwnam("nobody") : nullptr;
    if (getuid() == 0 && user == nullptr) GTEST_SKIP() << "no user nobody to run xscreensaver as";
    // Tried as the user who will run the hacks, because root's own access would prove nothing
    // about nobody's. The 9 characters cut off are "VPC_DISK=".
    const std::string reach = std::string("test -x '") + HACKS_DIR + "/vortle' && test -r '" +
                              SaverEnvironmentDisk().substr(9) + "/VORTLE.EXE'";
    if (RunCommand("/bin/sh", {"-c", reach}, {}, user).code != 0)
        GTEST_SKIP() << "the build tree is closed to " << (user ? user->pw_name : "this user")
                     << ", whom xscreensaver would run the hacks as";
    for (const SaverCase& saver : Savers) {
        // A fresh home for each saver gives it a drive of its own and also marks its process:
        // ProgramWithHome finds the hack by this path, whatever else runs on the machine.
        const fs::path home = MakeTempDirectory("home");
        // Mode one with entry 0 selects the only program listed, so no other hack can be picked.
        // The command is followed by a backslash and an n as two characters, which end an entry of
        // that list, and then by the real end of the line.
        WriteHostFile(home / ".xscreensaver",
                      "mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\n"
                      "splash: False\ndpmsEnabled: False\n"
                      "programs: " +
                          std::string(HACKS_DIR) + "/" + saver.command + " --root \\n\n");
        if (user != nullptr) {
            ASSERT_EQ(chown(home.c_str(), user->pw_uid, user->pw_gid), 0);
            ASSERT_EQ(chown((home / ".xscreensaver").c_str(), user->pw_uid, user->pw_gid), 0);
        }
        const std::vector<std::string> env{"DISPLAY=" + DisplayName(server),
                                           "HOME=" + home.string(), SaverEnvironmentDisk()};
        const std::string log = (home / "xscreensaver.log").string();
        // StartCommand takes a path and does not search, so env does the search along PATH. It
        // then becomes xscreensaver under the same pid, which is what lets the test wait for the
        // daemon at the end.
        const pid_t daemon =
            StartCommand("/usr/bin/env", {"xscreensaver", "-no-splash"}, env, user, log);
        auto command = [&](const char* what) {
            return RunCommand("/usr/bin/env", {"xscreensaver-command", what}, env).code == 0;
        };
        // Repeated until it succeeds, because the daemon needs some time after its start before it
        // can answer a command.
        EXPECT_TRUE(Within(30, [&] { return command("-activate"); })) << ReadHostFile(log);
        pid_t hack = 0;
        EXPECT_TRUE(Within(
            30, [&] { return (hack = ProgramWithHome(saver.programFile, home.string())) != 0; }))
            << saver.command << " did not start:\n"
            << ReadHostFile(log);
        if (hack != 0) {
            const std::string window = EnvironmentOf(hack, "XSCREENSAVER_WINDOW");
            ASSERT_FALSE(window.empty());
            Symmetry seen;
            // Base 0 lets stoul take the window's number in decimal or, with a leading 0x, in
            // hexadecimal.
            EXPECT_TRUE(ShowsPicture(server, std::stoul(window, nullptr, 0), saver, seen))
                << saver.command << ": " << seen.drawn << " drawn, " << seen.broken
                << " not symmetric";
            EXPECT_TRUE(command("-deactivate"));
            EXPECT_TRUE(Within(30, [&] { return ProcessEnded(hack); }))
                << saver.command << " outlived its deactivation";
        }
        command("-exit");
        // Any ending of its own will do here; only -1, which means the daemon had to be killed,
        // fails the test.
        EXPECT_NE(ExitCodeWithin(daemon, 30), -1) << "xscreensaver did not exit";
        fs::remove_all(home);
    }
    StopXServer(server);
}
#endif

} // namespace
