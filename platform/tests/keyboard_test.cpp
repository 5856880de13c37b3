/*
 * Feeds the test machine's keyboard 16-bit key words through PushKey or TypeText and checks the
 * bytes ReadKey hands back. Keys queue in a ring of KeyRingSize places, and an extended key takes
 * two reads to leave it. ReadKey blocks while nothing is queued, so a test pushes first or lets a
 * second thread do it.
 */
#include <gtest/gtest.h>

#include "platform/base/keys.h"
#include "platform/machine/keyboard.h"
#include "testkit/testing.h"
#include <chrono>
#include <thread>

namespace {

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override { StartTestMachine(); }
};

TEST_F(Keyboard, AnExtendedKeyReadsAsZeroThenItsScanCode) {
    for (uint8_t scan : {ScanShiftTab, ScanUp, ScanLeft, ScanRight, ScanDown, ScanPgDn, ScanDel,
                         ScanCtrlLeft, ScanCtrlRight, ScanF1, ScanHome, ScanEnd}) {
        PushKey(ExtendedKeyWord(scan));
        // Stops the test here on failure, since ReadKey would otherwise wait for a key nobody
        // sends.
        ASSERT_TRUE(KeyWaiting());
        EXPECT_EQ(ReadKey(), 0);
        EXPECT_TRUE(KeyWaiting()) << "the scan code is still to come";
        EXPECT_EQ(ReadKey(), scan);
        EXPECT_FALSE(KeyWaiting());
    }
}

TEST_F(Keyboard, TypeAheadIsKeptInOrder) {
    EXPECT_FALSE(KeyWaiting());
    TypeText("Ab1");
    PushKey(ExtendedKeyWord(ScanUp));
    PushKey(KeyWordForCharacter(KeyEsc));
    // Five keys give six bytes: ScanUp is read as 0, then as its scan code.
    const uint8_t expected[] = {'A', 'b', '1', 0, ScanUp, KeyEsc};
    for (uint8_t e : expected)
        EXPECT_EQ(ReadKey(), e);
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(Keyboard, PlainKeysCarryThePcScanCodes) {
    // High byte is the scan code, low byte the character: 0x1E and 0x61 for 'a'.
    EXPECT_EQ(KeyWordForCharacter('a'), 0x1E61);
    EXPECT_EQ(KeyWordForCharacter('Q'), 0x1051);
    EXPECT_EQ(KeyWordForCharacter(KeyEnter), 0x1C0D);
    EXPECT_EQ(KeyWordForCharacter(KeyEsc), 0x011B);
    EXPECT_EQ(KeyWordForCharacter(KeySpace), 0x3920);
    EXPECT_EQ(KeyWordForCharacter('1'), 0x0231);
}

TEST_F(Keyboard, AFullRingDropsKeysAndBeeps) {
    const uint32_t bells = TheMachine().bellCount.load();
    for (int i = 0; i < KeyRingSize; ++i)
        EXPECT_TRUE(PushKey(KeyWordForCharacter('x')));
    EXPECT_FALSE(PushKey(KeyWordForCharacter('y')));
    EXPECT_EQ(TheMachine().bellCount.load(), bells + 1);
    for (int i = 0; i < KeyRingSize; ++i)
        EXPECT_EQ(ReadKey(), 'x');
    EXPECT_FALSE(KeyWaiting());
}

TEST_F(Keyboard, ReadKeyWaitsForAKeyFromAnotherThreadWhichSeesItWaiting) {
    EXPECT_FALSE(WaitUntilReadingKeys(0)) << "nobody reads keys yet";
    bool sawReader = false;
    std::thread typist([&] {
        // The push follows even if this wait gives up, so ReadKey below still returns and the test
        // fails rather than hangs.
        sawReader = WaitUntilReadingKeys(20000);
        PushKey(KeyWordForCharacter('z'));
    });
    EXPECT_EQ(ReadKey(), 'z');
    typist.join();
    EXPECT_TRUE(sawReader);
    EXPECT_FALSE(WaitUntilReadingKeys(0)) << "the reader has its key and reads no more";
}

TEST_F(Keyboard, ClearingForgetsAHalfReadExtendedKey) {
    PushKey(ExtendedKeyWord(ScanDown));
    TypeText("k");
    EXPECT_EQ(ReadKey(), 0);
    ClearKeyboard();
    EXPECT_FALSE(KeyWaiting());
}

} // namespace
