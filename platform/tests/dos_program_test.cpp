#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/base/keys.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"
#include "platform/machine/keyboard.h"
#include "testkit/drives.h"

using namespace testdrives;

namespace {

const std::string StandInLine = "CAROMY is not on this copy of the disk.";
constexpr int StandInColumn = 20, StandInRow = 11;

// Polls the screen every 2 ms until the line stands there or the time is up. The steady clock
// keeps a change of the system time from stretching or cutting the wait.
bool ScreenShowsStandIn(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (ScreenText(StandInColumn, StandInRow, static_cast<int>(StandInLine.size())) ==
            StandInLine)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

class DosRunProgram : public ::testing::Test {
  protected:
    TemporaryDrives drives;
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use
        // VPC_DISK without a null check of their own.
        ASSERT_NE(std::getenv("VPC_DISK"), nullptr) << "the tests run beside the disk";
        drives.StartMachine();
    }
    // The disk of the build, where the stand-ins lie.
    void UseBuiltDisk() {
        diskForMachine = std::getenv("VPC_DISK");
        startForMachine = drives.start.string();
        StartTestMachine(UseDrives);
    }
};

TEST_F(DosRunProgram, AFileThatCannotBeStartedGivesItsDosCode) {
    WriteHostFile(drives.disk / "TEXT.EXE", "just text\n", 0755);
    WriteHostFile(drives.disk / "PLAIN.EXE", "#!/bin/sh\nexit 0\n", 0644);
    std::filesystem::create_directories(drives.disk / "DIR.EXE");
    // Code 2 is a missing file in a directory that exists, 3 a missing directory or drive, and 11
    // a file that is there but cannot be run. PLAIN.EXE is a good script that lacks only the
    // execute bit.
    const struct {
        const char* path;
        uint16_t code;
    } cases[] = {
        {"A:\\MISSING.EXE", 2}, {"A:\\NODIR\\X.EXE", 3}, {"Q:\\X.EXE", 3},
        {"A:\\TEXT.EXE", 11},   {"A:\\PLAIN.EXE", 11},   {"A:\\DIR.EXE", 11},
    };
    for (const auto& k : cases) {
        RunProgram(k.path, "");
        EXPECT_EQ(LastDosError(), k.code) << k.path;
        // A failed start leaves the exit word 0, the same as a clean end, so only LastDosError
        // tells the two apart.
        EXPECT_EQ(ChildExitCode(), 0) << k.path;
    }
}

TEST_F(DosRunProgram, AProgramFileIsFoundOnlyOnItsDrive) {
    const std::filesystem::path outside = MakeTempDirectory("outside");
    // The exit codes tell the two RUN.EXE files apart: a 5 would mean that a link had led off the
    // drive.
    WriteHostFile(outside / "RUN.EXE", "#!/bin/sh\nexit 5\n", 0755);
    WriteHostFile(drives.disk / "BIN" / "RUN.EXE", "#!/bin/sh\nexit 6\n", 0755);
    std::filesystem::create_symlink(outside / "RUN.EXE", drives.disk / "OUT.EXE");
    std::filesystem::create_symlink("../" + outside.filename().string() + "/RUN.EXE",
                                    drives.disk / "UP.EXE");
    std::filesystem::create_symlink("BIN/RUN.EXE", drives.disk / "IN.EXE");
    // A link that leaves the drive counts as a missing file, whether it is absolute or climbs
    // through "..". One that stays inside is followed, and gives the 6 of BIN/RUN.EXE.
    const struct {
        const char* path;
        uint16_t error, exitCode;
    } cases[] = {{"A:\\OUT.EXE", 2, 0}, {"A:\\UP.EXE", 2, 0}, {"A:\\IN.EXE", 0, 6}};
    for (const auto& k : cases) {
        RunProgram(k.path, "");
        EXPECT_EQ(LastDosError(), k.error) << k.path;
        EXPECT_EQ(ChildExitCode(), k.exitCode) << k.path;
    }
    std::filesystem::remove_all(outside);
}

TEST_F(DosRunProgram, ChildExitCodeTellsTheCodeAndHowTheChildEnded) {
    WriteHostFile(drives.disk / "SEVEN.EXE", "#!/bin/sh\nexit 7\n", 0755);
    WriteHostFile(drives.disk / "CRASH.EXE", "#!/bin/sh\nkill -SEGV $$\n", 0755);
    WriteHostFile(drives.disk / "BREAK.EXE", "#!/bin/sh\nkill -INT $$\n", 0755);
    // The low byte is the program's own code and the high byte tells how it ended: SIGINT gives 1
    // there, SIGSEGV 2. The lower-case path must still find SEVEN.EXE.
    const struct {
        const char* path;
        uint16_t exitCode;
    } cases[] = {{"A:\\seven.exe", 7}, {"A:\\CRASH.EXE", 0x0200}, {"A:\\BREAK.EXE", 0x0100}};
    for (const auto& k : cases) {
        RunProgram(k.path, "");
        // A crash is no DOS error: the start worked, and the exit word alone carries the bad end.
        EXPECT_EQ(LastDosError(), 0) << k.path;
        EXPECT_EQ(ChildExitCode(), k.exitCode) << k.path;
    }
    EXPECT_EQ(TheMachine().foregroundPid.load(), getpid());
}

TEST_F(DosRunProgram, ArgumentsAreSplitOnBlanksAndNeverSeenByAShell) {
    // The script writes its argument count and then each argument, every one closed by a bar, to a
    // file named after its own path.
    WriteHostFile(drives.disk / "ARGS.EXE", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.out\"\n",
                  0755);
    // Outer and doubled blanks vanish, which leaves two arguments. A shell would expand ${IFS} to
    // a blank and run touch, so the text must arrive letter for letter and no HACKED file may
    // appear.
    RunProgram("A:\\ARGS.EXE", "  one;touch${IFS}HACKED  $(two)  ");
    EXPECT_EQ(LastDosError(), 0);
    EXPECT_EQ(ReadHostFile(drives.disk / "ARGS.EXE.out"), "2|one;touch${IFS}HACKED|$(two)|");
    EXPECT_FALSE(std::filesystem::exists(drives.disk / "HACKED"));
}

TEST_F(DosRunProgram, TheChildDrawsOnTheParentsScreenAndItsLastScreenStays) {
    UseBuiltDisk();
    PushKey(KeyWordForCharacter(KeyEnter)); // typed ahead, the stand-in's one key
    RunProgram("A:\\Caromy.exe", "");
    EXPECT_EQ(LastDosError(), 0);
    EXPECT_EQ(ChildExitCode(), 0);
    EXPECT_EQ(ScreenText(StandInColumn, StandInRow, static_cast<int>(StandInLine.size())),
              StandInLine);
    EXPECT_EQ(ScreenAttribute(StandInColumn, StandInRow), 0x1E);
    // The typed-ahead key is gone, so the child read it from the same keyboard the parent pushed
    // it to.
    EXPECT_FALSE(KeyWaiting());
}

// Kept outside the test so that the settings lambdas, which capture nothing, can read it.
int memoryForMachine = 640;

TEST_F(DosRunProgram, AProgramNeedingMoreMemoryThanIsFreeGivesCode8AndDoesNotStart) {
    // The stand-in carries a need of 32 KB; DOS and the parent keep 128 KB.
    for (const int kb : {128 + 31, 128 + 32, 0}) {
        memoryForMachine = kb;
        diskForMachine = std::getenv("VPC_DISK");
        startForMachine = drives.start.string();
        StartTestMachine([](MachineSettings& s) {
            UseDrives(s);
            s.memoryKb = memoryForMachine;
        });
        const bool fits = kb >= 128 + 32;
        PushKey(KeyWordForCharacter(KeyEnter));
        RunProgram("A:\\CAROMY.EXE", "");
        EXPECT_EQ(LastDosError(), fits ? 0 : DosNoMemory) << kb;
        EXPECT_EQ(ChildExitCode(), 0) << kb;
        // Nothing ran: the key is still there and the screen is blank.
        EXPECT_EQ(KeyWaiting(), !fits) << kb;
        EXPECT_EQ(ScreenText(StandInColumn, StandInRow, 6) == "CAROMY", fits) << kb;
    }
    // A file that states no need (a script) starts in any memory.
    WriteHostFile(drives.disk / "SEVEN.EXE", "#!/bin/sh\nexit 7\n", 0755);
    memoryForMachine = 0;
    drives.StartMachine([](MachineSettings& s) { s.memoryKb = memoryForMachine; });
    RunProgram("A:\\SEVEN.EXE", "");
    EXPECT_EQ(LastDosError(), 0);
    EXPECT_EQ(ChildExitCode(), 7);
}

TEST_F(DosRunProgram, CtrlBreakEndsTheChildAloneAndSaysSoInTheHighByte) {
    UseBuiltDisk();
    // RunProgram returns only when the child has ended, so it needs a thread of its own while the
    // test watches the screen.
    std::thread parent([] { RunProgram("A:\\CAROMY.EXE", ""); });
    const bool shown = ScreenShowsStandIn(10000);
    const pid_t child = TheMachine().foregroundPid.load();
    // Without the pid check the SIGINT could hit the test process itself.
    if (shown && child != getpid())
        kill(child, SIGINT);
    else
        PushKey(KeyWordForCharacter(KeyEnter)); // let it end, so the thread can be joined
    parent.join();
    // The fatal checks wait until after the join: leaving the test with the thread still joinable
    // would terminate the whole process.
    ASSERT_TRUE(shown) << ScreenDump();
    ASSERT_NE(child, getpid());
    EXPECT_EQ(LastDosError(), 0);
    EXPECT_EQ(ChildExitCode(), 0x0100);
    EXPECT_EQ(TheMachine().foregroundPid.load(), getpid());
}

// Stands between the test and a host that dies: as the child subreaper it
// inherits the orphaned program and ends with that program's exit code.
[[noreturn]] void HostThatDiesUnderItsChild() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    int report[2];
    // The helpers leave by _exit, so a forked copy of the test process neither runs its exit
    // handlers nor flushes copied output.
    if (pipe(report) != 0) _exit(90);
    const pid_t host = fork();
    if (host == 0) {
        CreateMachine(TheMachine().settings); // a machine of this host's own
        pid_t child = -1;
        if (SpawnOnMachine(std::string(std::getenv("VPC_DISK")) + "/CAROMY.EXE", "", child) != 0)
            _exit(91);
        if (!ScreenShowsStandIn(10000)) _exit(92);
        // Only the host learns the pid from SpawnOnMachine, so it passes it up the pipe before
        // dying.
        if (write(report[1], &child, sizeof child) != sizeof child) _exit(93);
        _exit(0); // the host dies with its child still waiting for a key
    }
    pid_t child = -1;
    if (read(report[0], &child, sizeof child) != sizeof child) _exit(94);
    // Once the host is reaped its orphan belongs to this process. Before that, waitpid on the
    // child would fail, as it is not yet a child of ours.
    waitpid(host, nullptr, 0);
    // 5000 turns of 2 ms give the program about ten seconds to notice. An end by signal becomes
    // 95, so it cannot pass for an exit code of 1.
    for (int i = 0; i < 5000; ++i) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 95);
        usleep(2000);
    }
    kill(child, SIGKILL);
    _exit(96); // the child outlived its host
}

// Host, child, grandchild: the child dies, and the grandchild it started must
// not stay on the machine reading the host's keys. As subreaper this host
// inherits the orphan and can tell how it ended.
[[noreturn]] void ChildThatDiesUnderItsOwnChild() {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const MachineSettings settings =
        TheMachine().settings; // the machine goes before the new one comes
    CreateMachine(settings);
    pid_t middle = -1;
    if (SpawnOnMachine(VPC_PROBE, "", middle) != 0) _exit(91);
    for (int i = 0; i < 5000 && ScreenText(1, 1, 11) != "Probe ready"; ++i)
        usleep(2000);
    PushKey(KeyWordForCharacter('c')); // the probe starts the stand-in
    if (!ScreenShowsStandIn(10000)) _exit(92);
    // The stand-in may draw before the probe, back from starting it, has
    // named it the machine's foreground program.
    pid_t grandchild = TheMachine().foregroundPid.load();
    for (int i = 0; i < 5000 && (grandchild == getpid() || grandchild == middle); ++i) {
        usleep(2000);
        grandchild = TheMachine().foregroundPid.load();
    }
    if (grandchild == getpid() || grandchild == middle) _exit(93);
    // SIGKILL cannot be caught, so the middle program gets no chance to end its own child first.
    kill(middle, SIGKILL);
    waitpid(middle, nullptr, 0);
    for (int i = 0; i < 5000; ++i) {
        int status = 0;
        if (waitpid(grandchild, &status, WNOHANG) == grandchild)
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 95);
        usleep(2000);
    }
    kill(grandchild, SIGKILL);
    _exit(96); // the grandchild outlived the program that started it
}

TEST_F(DosRunProgram, AProgramEndsWhenTheProgramThatStartedItEnds) {
    UseBuiltDisk();
    const pid_t host = fork();
    // Never returns, so the forked copy cannot run on into the checks below.
    if (host == 0) ChildThatDiesUnderItsOwnChild();
    int status = 0;
    ASSERT_EQ(waitpid(host, &status, 0), host);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "ended as a program whose host is gone ends";
}

// A program started with a setting it cannot take: one line on standard
// error, exit code 2, and no machine at all.
TEST(ProgramStart, ABadSettingOrMachineIsOneLineAndExitCode2) {
    // Far longer than the message may be: the checks want its first digits in a line under 200
    // characters.
    const std::string huge(10000, '7');
    const int empty = memfd_create("empty machine", 0); // inherited on purpose
    ASSERT_GE(empty, 0);
    const std::string emptyMachine = std::to_string(empty) + "," + std::to_string(empty);
    struct Case {
        const char* variable;
        std::string value;
        const char* said;
    };
    const Case cases[] = {
        {"VPC_SPEED", "1e-300", "VPC_SPEED=1e-300"},
        {"VPC_SEED", huge, "VPC_SEED=7777"},
        {"VPC_DISK", "/no/such/directory", "VPC_DISK=/no/such/directory"},
        {"VPC_ADAPTER", "cga", "VPC_ADAPTER=cga"},
        {"VPC_MACHINE_FD", emptyMachine, "VPC_MACHINE_FD does not name a machine"},
    };
    for (const Case& c : cases) {
        int errors[2];
        ASSERT_EQ(pipe(errors), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Cleared before the case's own variable is set, since the last case sets this very
            // one.
            unsetenv("VPC_MACHINE_FD");
            setenv("VPC_DISPLAY", "headless", 1);
            setenv(c.variable, c.value.c_str(), 1);
            dup2(errors[1], 2);
            execl(VPC_PROBE, VPC_PROBE, static_cast<char*>(nullptr));
            _exit(127);
        }
        // The read loop sees the end of the pipe only when every write end is closed, this one
        // included.
        close(errors[1]);
        std::string said;
        char buffer[4096];
        // Reads to the end before waiting, so a child with much to say cannot block on a full
        // pipe.
        for (ssize_t n; (n = read(errors[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        close(errors[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << c.variable;
        EXPECT_EQ(WEXITSTATUS(status), 2) << c.variable;
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        // The first newline must be the last character. Empty output would pass here, as npos
        // equals 0 - 1, but fails the search above.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
        EXPECT_LT(said.size(), 200u) << said;
    }
    close(empty);
}

TEST_F(DosRunProgram, AnAttachedChildWhoseHostDiesEndsWithExitCode1) {
    UseBuiltDisk();
    // The subreaper role is taken in a forked process, so the test process itself stays as it was.
    const pid_t reaper = fork();
    if (reaper == 0) HostThatDiesUnderItsChild();
    int status = 0;
    ASSERT_EQ(waitpid(reaper, &status, 0), reaper);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
