// Keys for the ring, snapshots of the screen, and a driver that presses keys
// and looks at the screen while an operation waits for a key: for the
// in-process tests of the kit and of the programs.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/keys.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_reading.h"
#include "platform/video/bios.h"
#include "platform/video/console.h"
#include "testkit/testing.h"

// A key for the ring: a plain character or an extended key.
struct Key {
    uint16_t word;
};
inline Key Plain(uint8_t c) {
    return {KeyWordForCharacter(c)};
}
inline Key Extended(uint8_t scan) {
    return {ExtendedKeyWord(scan)};
}
inline const Key Enter = Plain(KeyEnter);
inline const Key Esc = Plain(KeyEsc);
inline const Key Tab = Plain(KeyTab);
inline const Key Space = Plain(KeySpace);
inline const Key Backspace = Plain(KeyBackspace);
inline const Key Up = Extended(ScanUp);
inline const Key Down = Extended(ScanDown);
inline const Key Left = Extended(ScanLeft);
inline const Key Right = Extended(ScanRight);
inline const Key ShiftTab = Extended(ScanShiftTab);
inline const Key Del = Extended(ScanDel);
inline const Key CtrlLeft = Extended(ScanCtrlLeft);
inline const Key CtrlRight = Extended(ScanCtrlRight);

inline void Press(std::initializer_list<Key> keys) {
    for (Key k : keys)
        ASSERT_TRUE(PushKey(k.word));
}
inline void Press(const std::vector<Key>& keys) {
    for (Key k : keys)
        ASSERT_TRUE(PushKey(k.word));
}
inline void Type(const char* text) {
    TypeText(text);
}

inline uint32_t Bells() {
    return TheMachine().bellCount.load();
}

// The screen as the user saw it at one moment.
struct Snapshot {
    std::string cells;                       // 2000 x (character, attribute)
    uint8_t cursorColumn = 0, cursorRow = 0; // 1-based
    uint16_t cursorShape = 0;

    std::string Text(int column, int row, int count) const {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += cells[((row - 1) * 80 + column - 1 + i) * 2];
        return text;
    }
    uint8_t Character(int column, int row) const {
        return static_cast<uint8_t>(cells[((row - 1) * 80 + column - 1) * 2]);
    }
    uint8_t Attribute(int column, int row) const {
        return static_cast<uint8_t>(cells[((row - 1) * 80 + column - 1) * 2 + 1]);
    }
    std::string Attributes(int column, int row, int count) const {
        return AttributesIn(reinterpret_cast<const uint8_t*>(cells.data()), column, row, count);
    }
};

inline Snapshot TakeSnapshot() {
    const ScreenReading reading; // often from a helper thread while the program writes
    const Machine& m = TheMachine();
    Snapshot s;
    s.cells.assign(reinterpret_cast<const char*>(VisibleTextPage(m)), 4000);
    s.cursorColumn = static_cast<uint8_t>(m.cursorColumn[0] + 1);
    s.cursorRow = static_cast<uint8_t>(m.cursorRow[0] + 1);
    s.cursorShape = m.cursorShape;
    return s;
}

// How long a test lets a program sleep in a key read, the ring empty and the
// screen unchanged, before it counts as stuck. Only a key can wake such a
// program, and no one is left to press one: a slow machine (a sanitizer
// build on two busy cores) makes that state come later, never last longer.
constexpr auto StuckKeyReadLimit = std::chrono::seconds(10);

// A test whose program waits for a key no one will press would hang until
// ctest's time limit; it fails here instead, with the screen it was left
// on. The program sleeps on the test's own thread and cannot be woken, so
// the test process ends with the failure.
[[noreturn]] inline void FailStuckTest(const std::string& why) {
    ADD_FAILURE() << why << "\nThe screen:\n" << ScreenRowsForFailure();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

// Until finished is set, watches for the program stuck in a key read.
inline void WatchForAStuckKeyRead(const std::atomic<bool>& finished, const char* why) {
    using Clock = std::chrono::steady_clock;
    std::string lastScreen;
    Clock::time_point stillSince = Clock::now();
    while (!finished.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const std::string screen = TakeSnapshot().cells;
        if (!ProgramReadingKeys() || screen != lastScreen) {
            lastScreen = screen;
            stillSince = Clock::now();
        } else if (Clock::now() - stillSince >= StuckKeyReadLimit) {
            FailStuckTest(why);
        }
    }
}

// Waits until the screen shows a text at (column, row). A screen that
// changes is a program at work, however slowly; one that stood still for
// StuckKeyReadLimit will not show it any more, and a minute is the most a
// screen that keeps changing gets. False when it gave up.
inline bool WaitForScreenText(int column, int row, const std::string& text) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point cap = Clock::now() + std::chrono::minutes(1);
    std::string lastScreen;
    Clock::time_point stillSince = Clock::now();
    for (;;) {
        if (ScreenText(column, row, static_cast<int>(text.size())) == text) return true;
        const Clock::time_point now = Clock::now();
        const std::string screen = TakeSnapshot().cells;
        if (screen != lastScreen) {
            lastScreen = screen;
            stillSince = now;
        }
        if (now - stillSince >= StuckKeyReadLimit || now >= cap) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A step of a script: a key to press, or a look at the screen.
struct Step {
    bool look = false;
    Key key{0};
};
inline Step Look() {
    return {true, {0}};
}
inline Step Then(Key k) {
    return {false, k};
}
inline std::vector<Step> Then(const char* text) {
    std::vector<Step> steps;
    for (; *text; ++text)
        steps.push_back(Then(Plain(static_cast<uint8_t>(*text))));
    return steps;
}

// Runs an operation that reads keys on this thread while a helper plays the
// script: each step waits until every key so far has been read and the
// operation sleeps in its next key read, then presses a key or takes a
// snapshot. The script's last key must end the operation.
class KeyScript {
  public:
    KeyScript& operator<<(Step s) {
        steps_.push_back(s);
        return *this;
    }
    KeyScript& operator<<(Key k) { return *this << Then(k); }
    KeyScript& operator<<(const std::vector<Step>& steps) {
        steps_.insert(steps_.end(), steps.begin(), steps.end());
        return *this;
    }

    // The operation not reading the next key within a generous 20 seconds,
    // or still reading keys once the script is played, fails the test with
    // the screen it showed; one that ends before the script's last step
    // fails it too.
    std::vector<Snapshot> Run(const std::function<void()>& operation) {
        std::vector<Snapshot> snapshots;
        std::atomic<bool> finished = false;
        bool endedEarly = false;
        auto nextRead = [&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!WaitUntilReadingKeys(100)) {
                if (finished.load()) return false;
                if (std::chrono::steady_clock::now() >= deadline)
                    FailStuckTest("the operation never waited for the script's next key");
            }
            return true;
        };
        std::thread helper([&] {
            for (const Step& step : steps_) {
                if (!nextRead()) {
                    endedEarly = true;
                    return;
                }
                if (step.look)
                    snapshots.push_back(TakeSnapshot());
                else
                    PushKey(step.key.word);
            }
            WatchForAStuckKeyRead(finished,
                                  "the operation still waits for a key after the script's last");
        });
        operation();
        finished = true;
        helper.join();
        EXPECT_FALSE(endedEarly) << "the operation ended before the script's last step";
        return snapshots;
    }

  private:
    std::vector<Step> steps_;
};
