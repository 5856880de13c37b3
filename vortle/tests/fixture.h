// A fresh headless machine, fresh drives and a fresh Vortle for every test,
// with the kit's key scripts for operations that wait for keys.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/dos/random.h"
#include "platform/machine/machine.h"
#include "platform/video/graphics.h"
#include "testkit/drives.h"
#include "testkit/key_script.h"
#include "testkit/testing.h"
#include "tui/screen.h"
#include "tui/window.h"
#include "vortle/vortle.h"

inline const Key PgDn = Extended(ScanPgDn);

class VortleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drives.StartMachine();
        Kit = KitSettings{};
        ResetScreenWindow();
        ResetVortleState();
        SeedRandomWith(1234);
    }
    void TearDown() override { ReturnToTextMode(); }

    testdrives::TemporaryDrives drives;
};

// The colour number of a pixel of the whole screen.
inline uint8_t Pixel(int x, int y) {
    return TheMachine().frame[y][x];
}

// The menu screen as the command loop runs over it: the bar on row 1, the
// settings window and the footer.
void ShowVortleMenuScreen();
