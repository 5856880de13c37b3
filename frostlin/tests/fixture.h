// A fresh headless machine and a fresh Frostlin for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frostlin/frostlin.h"
#include "platform/base/keys.h"
#include "platform/machine/keyboard.h"
#include "testkit/testing.h"

inline void ResetFrostlin() {
    ReleaseFigure();
    Frostlin = FrostlinState{};
    SetDefaultSettings(Frostlin.settings);
}

class FrostlinTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartTestMachine();
        ResetFrostlin();
    }
    void TearDown() override { ReleaseFigure(); }
};

// A run of one code page 437 character, as the screen holds it.
inline std::string Repeat(unsigned char c, int count) {
    return std::string(count, static_cast<char>(c));
}
