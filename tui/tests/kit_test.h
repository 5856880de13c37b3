// The kit's own tests' fixture.
#pragma once

#include <gtest/gtest.h>

#include "testkit/key_script.h"
#include "testkit/testing.h"
#include "tui/screen.h"
#include "tui/window.h"

// Every test starts on a freshly powered machine with the kit's settings at
// their start values and the console covering the whole screen.
class KitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartTestMachine();
        Kit = KitSettings{};
        ResetScreenWindow();
    }
};
