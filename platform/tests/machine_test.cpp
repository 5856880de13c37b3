/*
 * Exercises the machine below the keyboard: memory by segment and offset, ports, the text screen
 * and the random numbers. Screen tests draw through the video calls or by poking 0xB800, then look
 * at the result with ScreenText and ScreenAttribute. Those two count columns and rows from 1,
 * while the video calls count from 0 and take the row first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/dos/random.h"
#include "platform/machine/machine.h"
#include "platform/video/bios.h"
#include "testkit/testing.h"

namespace {

class Machine_ : public ::testing::Test {
  protected:
    void SetUp() override { StartTestMachine(); }
};

TEST_F(Machine_, VideoRamIsReachedBySegmentAndOffset) {
    PokeByte(0xB800, 0, 'A');
    PokeByte(0xB800, 1, 0x4F);
    EXPECT_EQ(ScreenText(1, 1, 1), "A");
    EXPECT_EQ(ScreenAttribute(1, 1), 0x4F);
    // 24 rows of 160 bytes plus 79 cells of 2 give 3998; the low byte 0x5A is 'Z', the high byte
    // its attribute.
    PokeWord(0xB800, 3998, 0x1E5A); // the last cell
    EXPECT_EQ(ScreenText(80, 25, 1), "Z");
    EXPECT_EQ(ScreenAttribute(80, 25), 0x1E);
    // Page 1 lies 0x100 paragraphs on and is not shown.
    PokeByte(0xB900, 0, 'P');
    EXPECT_EQ(PeekByte(0xB800, 4096), 'P');
    EXPECT_EQ(ScreenText(1, 1, 1), "A");
}

TEST_F(Machine_, AddressesOutsideTheMachineAreHarmless) {
    // The top of the adapter window is the last byte backed; beyond it
    // writes are dropped and reads float high, as on an empty bus.
    PokeByte(0xBFFF, 0x000F, 0x55);
    // Both pairs name linear address 0xBFFFF: 0xBFFF0 + 0x000F and 0xB0000 + 0xFFFF.
    EXPECT_EQ(PeekByte(0xB000, 0xFFFF), 0x55);
    PokeByte(0xC000, 0, 1);
    PokeByte(0x0000, 0, 1);
    PokeByte(0xFFFF, 0xFFFF, 1);
    EXPECT_EQ(PeekByte(0xC000, 0), 0xFF);
    EXPECT_EQ(PeekByte(0x1234, 0x5678), 0xFF);
    // The BIOS data area tells where the first parallel port is.
    EXPECT_EQ(PeekWord(0x40, 8), ParallelPortBase);
}

TEST_F(Machine_, TheRetraceBitChangesSoEveryWaitEnds) {
    // Two reads in a row must differ, so a loop polling for either state of the bit gets out.
    const uint8_t first = PortIn(RetraceStatusPort) & 1;
    const uint8_t second = PortIn(RetraceStatusPort) & 1;
    EXPECT_NE(first, second);
    EXPECT_EQ(PortIn(ParallelPortBase + 1), PrinterStatusReady);
}

TEST_F(Machine_, ScrollingUpMovesRowsAndBlanksTheNewOnes) {
    for (int r = 0; r < 4; ++r) {
        VideoSetCursorPosition(0, static_cast<uint8_t>(r), 0);
        VideoWriteCharAttr(0, static_cast<uint8_t>('a' + r), 0x07, 3);
    }
    VideoScrollUp(1, 0x30, 0, 1, 3, 1); // only column 1 (0-based)
    // The rows were aaa, bbb, ccc, ddd; only the middle letter moves up, and the last row gets a
    // blank there in attribute 0x30.
    EXPECT_EQ(ScreenText(1, 1, 3), "aba");
    EXPECT_EQ(ScreenText(1, 3, 3), "cdc");
    EXPECT_EQ(ScreenText(1, 4, 3), "d d");
    EXPECT_EQ(ScreenAttribute(2, 4), 0x30);
    VideoScrollUp(0, 0x07, 0, 0, 200, 200); // 0 lines blanks, a box past the edge is cut
    EXPECT_EQ(ScreenText(1, 1, 3), "   ");
}

TEST_F(Machine_, AWriteAtTheCursorNeverRunsPastThePage) {
    VideoSetCursorPosition(0, 24, 78);
    // Only two cells remain from column 78, so the count of 60000 must be cut to 2.
    VideoWriteCharAttr(0, '#', 0x07, 60000);
    EXPECT_EQ(ScreenText(79, 25, 2), "##");
    EXPECT_EQ(PeekByte(0xB800, 4000), ' '); // the byte after the page is untouched
    const CursorState c = VideoReadCursor(0);
    EXPECT_EQ(c.row, 24);
    EXPECT_EQ(c.column, 78);
}

TEST_F(Machine_, TheTeletypeScrollsAtTheBottom) {
    VideoSetCursorPosition(0, 24, 0);
    // The cursor starts on the bottom row, so the line feed has to scroll "end" up to row 24
    // before "new" is written.
    for (char c : std::string("end\r\nnew"))
        DosWriteChar(static_cast<uint8_t>(c));
    EXPECT_EQ(ScreenText(1, 24, 3), "end");
    EXPECT_EQ(ScreenText(1, 25, 3), "new");
}

TEST_F(Machine_, TheCursorShapeIsReadAsItWasSet) {
    VideoSetCursorShape(0x0F0F);
    EXPECT_EQ(VideoReadCursor(0).shape, 0x0F0F);
}

TEST(Random, BelowStaysInRangeAndZeroGivesZero) {
    StartTestMachine();
    SeedRandomWith(1);
    EXPECT_EQ(RandomBelow(0), 0);
    bool seen[7] = {};
    for (int i = 0; i < 1000; ++i) {
        const uint16_t r = RandomBelow(7);
        ASSERT_LT(r, 7);
        seen[r] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);
    // Checks the bound near the top of the 16-bit range, where the result must still stay below
    // the limit.
    for (int i = 0; i < 1000; ++i)
        ASSERT_LT(RandomBelow(65535), 65535);
}

TEST(Random, AFixedSeedGivesTheSameSequenceOfSeedings) {
    auto firstValues = [] {
        // Each call restarts the machine with the same seed, so the second run must repeat all
        // three values of the first.
        StartTestMachine([](MachineSettings& s) {
            s.seeded = true;
            s.seed = 1234;
        });
        std::vector<uint16_t> values;
        for (int seeding = 0; seeding < 3; ++seeding) {
            SeedRandom();
            values.push_back(RandomBelow(60000));
        }
        return values;
    };
    const auto a = firstValues();
    const auto b = firstValues();
    EXPECT_EQ(a, b);
    EXPECT_NE(a[0], a[1]) << "successive seedings still differ";
    EXPECT_NE(a[1], a[2]);
}

} // namespace
