// A fresh headless machine and a fresh Tessarin for every test, with A: and
// C: in temporary directories the test fills.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "tessarin/launcher.h"
#include "tessarin/tessarin.h"
#include "testkit/drives.h"
#include "testkit/key_script.h"
#include "testkit/testing.h"

// The disk's program files, as the build made them.
inline std::filesystem::path BuiltDisk() {
    return BuildDiskDirectory();
}

class TessarinTest : public ::testing::Test {
  protected:
    testdrives::TemporaryDrives drives;

    void StartMachine(void (*more)(MachineSettings&) = nullptr) {
        drives.StartMachine(more);
        Kit = KitSettings{};
        ResetScreenWindow();
        SetAsideMenuBar();
        Tessarin = TessarinState{};
        Tessarin.DiskDirectory = "A:\\";
    }
    void SetUp() override { StartMachine(); }

    // Tessarin's menu screen as its start draws it.
    void DrawLauncherScreen() {
        HideCursor();
        SetTextBackground(1);
        ClearWindow();
        SetAsideMenuBar();
        BuildLauncherMenu();
        ShowMenuBar(Tessarin.LauncherMenuBar);
        ShowStatusLine();
    }

    // The menu bar's lists and windows live for a program's whole run; kept
    // reachable when a test builds another, the leak checker of the
    // sanitizer build leaves them be.
    static void SetAsideMenuBar() {
        static std::deque<MenuBar>& spentBars = *new std::deque<MenuBar>;
        spentBars.push_back(Tessarin.LauncherMenuBar);
        Tessarin.LauncherMenuBar = MenuBar{};
    }

    void Put(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        testdrives::WriteHostFile(drives.disk / name, bytes, mode);
    }
    // A program file of the disk under the name Tessarin asks for. A link
    // would lead off the drive, where no program is found: a hard link, or
    // a copy across file systems.
    void PutProgram(const std::string& name, const std::string& builtName) {
        std::error_code linkFailed;
        std::filesystem::create_hard_link(BuiltDisk() / builtName, drives.disk / name, linkFailed);
        if (linkFailed) std::filesystem::copy_file(BuiltDisk() / builtName, drives.disk / name);
    }
};

// Lines "line 1" ... "line n", each ended by CR LF.
inline std::string NumberedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    return text;
}

// Waits, on a helper thread, until the screen shows a text, then looks and
// presses keys. For a child's screen, which no key read of the test's own
// marks as ready. A text that never comes fails the test at once with the
// screen shown instead; the keys are pressed even then, and a program they
// do not end fails the test as stuck rather than hanging it.
class WhenScreenShows {
  public:
    WhenScreenShows(int column, int row, std::string text, std::vector<Key> keys)
        : helper_([=, this] {
              shown_ = WaitForScreenText(column, row, text);
              seen_ = TakeSnapshot();
              if (!shown_)
                  ADD_FAILURE() << "the screen never showed \"" << text << "\" at column " << column
                                << ", row " << row << "; it showed:\n"
                                << ScreenRowsForFailure();
              for (Key k : keys)
                  PushKey(k.word);
              WatchForAStuckKeyRead(finished_, "the program still waits for a key after the "
                                               "keys pressed when its screen showed");
          }) {}
    ~WhenScreenShows() { Join(); }
    void Join() {
        finished_ = true;
        if (helper_.joinable()) helper_.join();
    }
    bool Shown() {
        Join();
        return shown_;
    }
    const Snapshot& Seen() {
        Join();
        return seen_;
    }

  private:
    Snapshot seen_;
    bool shown_ = false;
    std::atomic<bool> finished_ = false;
    std::thread helper_;
};
