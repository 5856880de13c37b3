/*
 * Checks the settings window of the menu screen: how it shows the six numbers, how each is edited,
 * and how it follows a loaded setup. A test scripts keys, runs an edit or load function under
 * them, then compares Vortle.settings with the cells and attributes on the screen. The fixture
 * draws the menu screen first, since the edits and redraws work on that window. Snapshots taken in
 * mid-script catch messages that are gone by the time the function returns.
 */
#include "vortle/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "vortle/setups.h"

namespace {

class VortleSettingsWindow : public VortleTest {
  protected:
    // The base fixture goes first, and the menu screen is then drawn from the state it leaves,
    // with Average 1536 and Echo 4999.
    void SetUp() override {
        VortleTest::SetUp();
        ShowVortleMenuScreen();
    }
};

// The row of a snapshot that holds the text, or 0.
int RowWith(const Snapshot& s, const std::string& text) {
    // Rows count from 1, which leaves 0 free to mean that the text is nowhere on the screen.
    for (int row = 1; row <= 25; ++row)
        if (s.Text(1, row, 80).find(text) != std::string::npos) return row;
    return 0;
}

std::string Cells(int column, int row, int count) {
    return ScreenText(column, row, count);
}

TEST_F(VortleSettingsWindow, ShowsTheSixSettingsInTheirPlaces) {
    EXPECT_EQ(Cells(13, 11, 50), "  Average Length:   1536      no. Vortles:   2    ");
    EXPECT_EQ(Cells(13, 14, 50), "  Echo Duration:    4999      no. Steps:     2    ");
    EXPECT_EQ(Cells(13, 17, 50), "  Straight Length:  1         Delay Factor:  0    ");
    EXPECT_EQ(ScreenAttribute(15, 11), 0x6E); // label yellow on brown
    EXPECT_EQ(ScreenAttribute(33, 11), 0x1E); // value yellow on blue
    EXPECT_EQ(ScreenAttribute(32, 11), 0x1E); // with a blank before it
}

TEST_F(VortleSettingsWindow, VortleCountOutsideOneToTenIsRefused) {
    KeyScript script;
    // The field starts as 2. Del and 0 make it 0, which is refused; after Esc, Del and 11 make it
    // 11, refused too; two Dels and 10 make it 10, which is taken. The message names 0 as a bound,
    // but 0 itself is refused.
    script << Del << Plain('0') << Enter << Look() << Esc << Del << Then("11") << Enter << Look()
           << Esc << Del << Del << Then("10") << Enter;
    const auto looks = script.Run(EditVortleCount);
    ASSERT_EQ(looks.size(), 2u);
    for (const Snapshot& s : looks) {
        const int row = RowWith(s, "SORRY! Must be between 0 and 10");
        ASSERT_NE(row, 0);
        // find counts from 0 and screen columns from 1, hence the + 1.
        const std::size_t column = s.Text(1, row, 80).find("SORRY!") + 1;
        EXPECT_EQ(s.Attribute(static_cast<int>(column), row), 0x0A);         // light green on black
        // Two columns left of the text and one row above it lies the corner of the message's
        // frame.
        EXPECT_EQ(s.Attribute(static_cast<int>(column) - 2, row - 1), 0x09); // light blue frame
    }
    EXPECT_EQ(Vortle.settings.VortleCount, 10);
    EXPECT_EQ(Cells(58, 11, 4), "10  ");
}

TEST_F(VortleSettingsWindow, EchoTakesNineThousandNineHundredNinetyNine) {
    KeyScript script;
    script << Del << Del << Del << Del << Then("9999") << Enter;
    script.Run(EditEcho);
    EXPECT_EQ(Vortle.settings.Echo, 9999);
}

TEST_F(VortleSettingsWindow, ALoadedEchoTooLargeIsRefusedAndEditedFromTheLargestValue) {
    Vortle.settings.Echo = 12345;
    // The value was set behind the window's back, so the field is redrawn to show 12345 before the
    // edit begins.
    RefreshSettingField(EchoField);
    KeyScript script;
    // The first snapshot holds the refusal of 12345. Esc closes it, the second snapshot shows the
    // field now holding 9999, and Enter accepts that.
    script << Look() << Esc << Look() << Enter;
    const auto looks = script.Run(EditEcho);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_NE(RowWith(looks[0], "SORRY! Must be smaller than 10000"), 0);
    EXPECT_EQ(RowWith(looks[1], "SORRY!"), 0);
    // 12345 was drawn over five cells, one past the value area: all of them
    // show the value edited now.
    EXPECT_EQ(looks[1].Text(32, 14, 7), " 9999  ");
    // Columns 32 to 36 are the value area, a blank and four digits. Column 37, where the fifth
    // digit of 12345 stood, must be back in the label's color.
    EXPECT_EQ(looks[1].Attributes(32, 14, 7), "1E 1E 1E 1E 1E 6E 6E");
    EXPECT_EQ(Vortle.settings.Echo, 9999);
}

TEST_F(VortleSettingsWindow, AShortLoadedValueLeavesNothingOfALongerOneBefore) {
    // Writes the current state with another Echo straight to the start drive, so numbers the
    // editor would refuse can be loaded.
    const auto writeSetup = [&](const char* name, int16_t echo) {
        SetupRecord record = CurrentSetup();
        record.settings.Echo = echo;
        const SetupBytes bytes = EncodeSetupRecord(record);
        testdrives::WriteHostFile(drives.start / name, std::string(bytes.begin(), bytes.end()));
    };
    writeSetup("LONG.VTL", 12345);
    writeSetup("SHORT.VTL", 222);
    KeyScript script;
    script << Then("long") << Enter;
    script.Run(LoadSetup);
    EXPECT_EQ(Cells(32, 14, 7), " 12345 ");
    KeyScript again;
    again << Then("short") << Enter;
    again.Run(LoadSetup);
    EXPECT_EQ(Cells(13, 14, 50), "  Echo Duration:    222       no. Steps:     2    ");
    EXPECT_EQ(ScreenAttributes(32, 14, 7), "1E 1E 1E 1E 1E 6E 6E");
}

TEST_F(VortleSettingsWindow, EscKeepsThePreviousValue) {
    KeyScript script;
    // Del takes the first digit and 7 goes in its place, so 1536 becomes 7536 in the field. Esc
    // drops that, both in the settings and on the screen.
    script << Del << Plain('7') << Esc;
    script.Run(EditAverage);
    EXPECT_EQ(Vortle.settings.Average, 1536);
    EXPECT_EQ(Cells(33, 11, 4), "1536");
}

TEST_F(VortleSettingsWindow, EditAllStopsAtARefusedValueAndGoesOn) {
    KeyScript script;
    // Typing starts at the front of a field: Del turns 1536 into 536, and 8 makes it 8536. An
    // Enter alone keeps the value. After the refused 12 the same field is edited again, so two
    // Dels clear it before 3 is typed, and the remaining fields follow.
    script << Del << Plain('8') << Enter                  // Average 8536
           << Enter                                       // Echo 4999
           << Del << Plain('5') << Enter                  // Straight 5
           << Del << Then("12") << Enter << Look() << Esc // no. Vortles 12
           << Del << Del << Plain('3') << Enter           // then 3
           << Del << Plain('4') << Enter                  // no. Steps 4
           << Del << Plain('9') << Enter;                 // Delay Factor 9
    const auto looks = script.Run(EditAllSettings);
    ASSERT_EQ(looks.size(), 1u);
    EXPECT_NE(RowWith(looks[0], "SORRY! Must be between 0 and 10"), 0);
    EXPECT_EQ(Vortle.settings.Average, 8536);
    EXPECT_EQ(Vortle.settings.Echo, 4999);
    EXPECT_EQ(Vortle.settings.Straight, 5);
    EXPECT_EQ(Vortle.settings.VortleCount, 3);
    EXPECT_EQ(Vortle.settings.StepCount, 4);
    EXPECT_EQ(Vortle.settings.DelayFactor, 9);
}

} // namespace
