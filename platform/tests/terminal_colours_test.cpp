// The colours a terminal is written in: what real terminals answered when
// asked whether they take 24-bit colours, the depth chosen from that, TERM,
// COLORTERM and the setting, and the adapter's colours in 256 colours.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "platform/base/adapter_look.h"
#include "platform/display/terminal/inner/compose.h"
#include "platform/display/terminal/inner/detect.h"
#include "platform/display/terminal/inner/symbols.h"
#include "platform/host/settings.h"
#include "testkit/terminal_screen_model.h"
#include "testkit/testing.h"

namespace {

// --- The answers, as the terminals gave them to TerminalQuestions.

struct ColourAnswerCase {
    const char* terminal;
    std::vector<std::string> reads; // the answer as it came, read by read
    bool attributes, named, readBack;
};

const ColourAnswerCase colourAnswerCases[] = {
    // xterm 379 as Debian starts it: the capability questions go
    // unanswered (allowTcapOps is off), the colour comes back with colons.
    {"xterm",
     {"\x1bP1$r0;48:2::1:2:3m\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
     true,
     false,
     true},
    // xterm -xrm '*allowTcapOps: true': RGB with 8 bits a colour, no Tc.
    {"xterm with capability answers",
     {"\x1bP1+r524742=38\x1b\\\x1bP0+r\x1b\\\x1bP1$r0;48:2::1:2:3m\x1b\\"
      "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
     true,
     true,
     true},
    // The same with '*directColor: false': RGB is -1, and the colour comes
    // back as the nearest of the 256.
    {"xterm without direct colour",
     {"\x1bP1+r524742=2D31\x1b\\\x1bP0+r\x1b\\\x1bP1$r0;48:5:16m\x1b\\"
      "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
     true,
     false,
     false},
    // xterm -tn xterm -xrm '*colorMode: false' took 48;2;1;2;3 for bold,
    // faint and italic (the pen is put back at once).
    {"xterm without colours",
     {"\x1bP1$r0;1;2;3m\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;28c"},
     true,
     false,
     false},
    // xterm -ti vt340, the answer cut by the reads inside the control string.
    {"xterm as a VT340 cut up",
     {"\x1bP1$r0;48:2", "::1:2:3m\x1b", "\\\x1b[?63;1;2;4;6;9;15;16;22;28c"},
     true,
     false,
     true},
    // tmux 3.3a answers neither question, by default, with the RGB
    // terminal feature or the Tc override, alone or in xterm: the same
    // bytes all four times.
    {"tmux", {"\x1b[?1;2c"}, true, false, false},
    // The semicolon form of the same answer, and Tc given as a flag.
    {"semicolons", {"\x1bP1$r0;48;2;1;2;3m\x1b\\\x1b[?62;c"}, true, false, true},
    {"Tc as a flag", {"\x1bP1+r5463\x1b\\\x1b[?62;c"}, true, true, false},
    // Near misses: another colour back, an answer of no, a name not asked.
    {"other colour", {"\x1bP1$r0;48:2::1:2:4m\x1b\\\x1b[?62;c"}, true, false, false},
    {"refused", {"\x1bP0$r\x1b\\\x1bP0+r524742\x1b\\\x1b[?62;c"}, true, false, false},
    {"other name", {"\x1bP1+r636f6c6f7273=323536\x1b\\\x1b[?62;c"}, true, false, false},
    // A silent terminal: nothing at all within the time.
    {"silent", {}, false, false, false},
};

class TerminalColourAnswers : public testing::TestWithParam<ColourAnswerCase> {};

TEST_P(TerminalColourAnswers, SayWhetherTheTerminalTakes24BitColours) {
    const ColourAnswerCase& c = GetParam();
    TerminalAnswers answers;
    std::string pending, typed;
    for (const std::string& read : c.reads)
        ParseTerminalAnswers(read, answers, pending, typed);
    EXPECT_EQ(answers.attributes, c.attributes);
    EXPECT_EQ(answers.directColourNamed, c.named);
    EXPECT_EQ(answers.colourReadBack, c.readBack);
    EXPECT_EQ(typed, "") << "no keys out of an answer";
    EXPECT_EQ(pending, "");
}

INSTANTIATE_TEST_SUITE_P(RecordedAnswers, TerminalColourAnswers,
                         testing::ValuesIn(colourAnswerCases),
                         [](const testing::TestParamInfo<ColourAnswerCase>& info) {
                             std::string name;
                             for (const char* p = info.param.terminal; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

// --- The choice.

TEST(TerminalColourDepth, ComesFromTheSettingTheEnvironmentAndTheAnswers) {
    enum Heard { Nothing, Named, ReadBack };
    struct Case {
        const char* setting;
        const char* colorTerm;
        const char* term;
        const char* tmux;
        Heard heard;
        ColourQuestions asked;
        ColourDepth depth;
    };
    constexpr auto None = ColourQuestions::None;
    constexpr auto Capability = ColourQuestions::Capability;
    constexpr auto Both = ColourQuestions::CapabilityAndReadBack;
    constexpr auto C16 = ColourDepth::Ansi16, C256 = ColourDepth::Ansi256,
                   C24 = ColourDepth::TrueColour;
    const char* const tmux = "/tmp/tmux-0/default,7,0";
    const Case cases[] = {
        // xterm says xterm-256color and no COLORTERM; its answer decides.
        {nullptr, nullptr, "xterm-256color", nullptr, ReadBack, Both, C24},
        {nullptr, nullptr, "xterm-256color", nullptr, Named, Both, C24},
        {"auto", nullptr, "xterm-256color", nullptr, Nothing, Both, C256},
        {nullptr, nullptr, "xterm", nullptr, ReadBack, Both, C24},
        {nullptr, nullptr, "xterm", nullptr, Nothing, Both, C16},
        {nullptr, nullptr, "rxvt-unicode-256color", nullptr, Nothing, Both, C256},
        // COLORTERM is believed without asking.
        {nullptr, "truecolor", "xterm", nullptr, Nothing, None, C24},
        {nullptr, "24bit", "tmux-256color", tmux, Nothing, None, C24},
        {nullptr, "yes", "xterm", nullptr, Nothing, Both, C16},
        // tmux: only its own word on the capability counts; a colour read
        // back would say what tmux keeps, not what it passes on.
        {nullptr, nullptr, "tmux-256color", tmux, Nothing, Capability, C256},
        {nullptr, nullptr, "tmux-256color", tmux, ReadBack, Capability, C256},
        {nullptr, nullptr, "tmux-256color", tmux, Named, Capability, C24},
        {nullptr, nullptr, "screen", tmux, Nothing, Capability, C16},
        // screen may hand the questions on: not asked, and an answer from
        // the terminal outside it is not taken.
        {nullptr, nullptr, "screen-256color", nullptr, Named, None, C256},
        {nullptr, nullptr, "screen", nullptr, ReadBack, None, C16},
        // The setting goes before everything.
        {"16", "truecolor", "xterm-256color", nullptr, ReadBack, None, C16},
        {"256", nullptr, "xterm", nullptr, Nothing, None, C256},
        {"24BIT", nullptr, "linux", nullptr, Nothing, None, C24},
        {nullptr, nullptr, "linux", nullptr, Nothing, Both, C16},
    };
    for (const Case& c : cases) {
        Settings s;
        std::string error;
        ASSERT_TRUE(LoadSettingsWith({{"VPC_TERMINAL_COLOURS", c.setting}}, s, error)) << error;
        const ColourChoice choice = s.frontEnds.terminalColours;
        const TerminalCapabilities caps = CapabilitiesFor(c.colorTerm, c.term, c.tmux);
        TerminalAnswers answers;
        answers.attributes = true;
        answers.directColourNamed = c.heard == Named;
        answers.colourReadBack = c.heard == ReadBack;
        const std::string what = std::string(c.setting ? c.setting : "-") + " / " +
                                 (c.colorTerm ? c.colorTerm : "-") + " / " + c.term +
                                 (c.tmux ? " in tmux" : "") + " / heard " + std::to_string(c.heard);
        EXPECT_EQ(ColourQuestionsFor(caps, choice), c.asked) << what;
        EXPECT_EQ(ChooseColourDepth(caps, answers, choice), c.depth) << what;
    }
}

TEST(TerminalColourDepth, TheQuestionsComeBeforeTheAttributesThatEndTheWait) {
    const std::string all = TerminalQuestions(false, ColourQuestions::CapabilityAndReadBack);
    const std::size_t attributes = all.find("\x1b[c");
    EXPECT_EQ(attributes, all.size() - 3);
    EXPECT_LT(all.find("\x1bP+q524742\x1b\\"), attributes) << "RGB";
    EXPECT_LT(all.find("\x1bP+q5463\x1b\\"), attributes) << "Tc";
    // The colour is set, asked back and reset with nothing drawn between.
    EXPECT_LT(all.find("\x1b[48;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"), attributes);
    const std::string capability = TerminalQuestions(false, ColourQuestions::Capability);
    EXPECT_NE(capability.find("\x1bP+q524742"), std::string::npos);
    EXPECT_EQ(capability.find("$q"), std::string::npos) << "no read-back through tmux";
    EXPECT_EQ(TerminalQuestions(false, ColourQuestions::None), "\x1b[14t\x1b[16t\x1b[c");
}

TEST(TerminalColourSetting, TakesEachDepthInAnyCaseAndRefusesOthersClearly) {
    struct Case {
        const char* value;
        bool ok, automatic;
        ColourDepth depth;
    };
    const Case cases[] = {
        {nullptr, true, true, ColourDepth::Ansi16},
        {"", true, true, ColourDepth::Ansi16},
        {"AUTO", true, true, ColourDepth::Ansi16},
        {"24bit", true, false, ColourDepth::TrueColour},
        {"24Bit", true, false, ColourDepth::TrueColour},
        {"256", true, false, ColourDepth::Ansi256},
        {"16", true, false, ColourDepth::Ansi16},
        {"truecolor", false, true, ColourDepth::Ansi16},
        {"8", false, true, ColourDepth::Ansi16},
        {" 256", false, true, ColourDepth::Ansi16},
    };
    for (const Case& c : cases) {
        Settings s;
        std::string error;
        const std::string what = c.value ? c.value : "(unset)";
        EXPECT_EQ(LoadSettingsWith({{"VPC_TERMINAL_COLOURS", c.value}}, s, error), c.ok) << what;
        const ColourChoice choice = s.frontEnds.terminalColours;
        EXPECT_EQ(choice.automatic, c.automatic) << what;
        EXPECT_EQ(choice.depth, c.depth) << what;
        if (!c.ok) {
            EXPECT_EQ(error, "vpc: VPC_TERMINAL_COLOURS=" + what +
                                 " is not understood; it takes auto, 24bit, 256 or 16");
        }
    }
}

// --- The adapter's colours in 256 colours.

// The colour a terminal shows for an index 16..255 of the cube and ramp.
uint32_t RgbOf256(unsigned index) {
    if (index >= 232) {
        const uint32_t grey = 8 + 10 * (index - 232);
        return grey << 16 | grey << 8 | grey;
    }
    const unsigned i = index - 16;
    auto level = [](unsigned n) { return n == 0 ? 0u : 55u + 40u * n; };
    return level(i / 36) << 16 | level(i / 6 % 6) << 8 | level(i % 6);
}

TEST(TerminalColours256, TextColoursAreTheNearestOfTheCubeAndTheGreyRamp) {
    // Blue, green, cyan, red, magenta, brown from the cube; the two greys
    // from the ramp, which is nearer to them than the cube's 95 and 175.
    constexpr unsigned expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                       240, 63, 83, 87, 203, 207, 227, 231};
    for (uint8_t colour = 0; colour < 16; ++colour)
        EXPECT_EQ(TerminalColourOfText(colour, ColourDepth::Ansi256), expected[colour])
            << "text colour " << int(colour);
    EXPECT_EQ(RgbOf256(TerminalColourOfText(6, ColourDepth::Ansi256)), 0xAF5F00u)
        << "brown stays brown, never the olive of yellow's dark half";
}

TEST(TerminalColours256, EveryHardwareColourStaysNearAndApartFromTheOthers) {
    std::set<TerminalColour> seen;
    for (uint8_t hardware = 0; hardware < 64; ++hardware) {
        const TerminalColour index = TerminalColourOfHardware(hardware, ColourDepth::Ansi256);
        ASSERT_GE(index, 16u) << "never the terminal's own 16 colours";
        ASSERT_LE(index, 255u);
        const uint32_t exact = HardwareColourRgb(hardware), shown = RgbOf256(index);
        for (int shift = 0; shift <= 16; shift += 8) {
            const int d = int((exact >> shift) & 0xFF) - int((shown >> shift) & 0xFF);
            EXPECT_LE(std::abs(d), 10) << "hardware colour " << int(hardware);
        }
        seen.insert(index);
    }
    EXPECT_EQ(seen.size(), 64u) << "colours the adapter tells apart stay apart";
    EXPECT_EQ(TerminalColourOfHardware(20, ColourDepth::Ansi256), 130u) << "brown";
    EXPECT_EQ(TerminalColourOfHardware(6, ColourDepth::Ansi256), 142u) << "olive is olive";
}

TEST(TerminalColours256, CellsAndTheLastScreenAreSentAsIndicesOfThe256) {
    uint8_t page[ScreenColumns * ScreenRows * 2] = {};
    for (int i = 0; i < ScreenColumns * ScreenRows; ++i) {
        page[2 * i] = ' ';
        page[2 * i + 1] = 0x07;
    }
    page[0] = 'B';
    page[1] = 0x6E; // yellow on brown, as the settings box
    TextScreen screen;
    screen.cells = page;
    screen.cursorShape = 0x2000;
    TerminalFrame frame;
    PrepareTerminalFrame(frame, 80, 25, false, PictureKind::Quadrants);
    ComposeTextScreen(screen, ColourDepth::Ansi256, frame);
    TerminalWriter writer;
    writer.depth = ColourDepth::Ansi256;
    std::string out;
    WriteFrameChanges(writer, frame, out);
    EXPECT_NE(out.find("\x1b[38;5;227;48;5;130mB"), std::string::npos) << out.substr(0, 80);
    ScreenModel model(80, 25);
    model.Apply(out);
    EXPECT_EQ(model.At(0, 0).background, 130u);
    EXPECT_EQ(model.At(1, 0).background, 16u) << "black from the cube, not the terminal's own";
    EXPECT_EQ(model.unknown, "");
    // The last screen, left on the terminal's own screen after the end.
    std::string lines;
    WriteFrameAsLines(frame, ColourDepth::Ansi256, TerminalColourOfText(0, ColourDepth::Ansi256),
                      lines);
    EXPECT_EQ(lines, "\x1b[0;38;5;227;48;5;130mB\x1b[0m\r\n");
}

TEST(TerminalColours256, MonochromeAndBlockSymbolsTakeTheDepthToo) {
    uint8_t page[ScreenColumns * ScreenRows * 2] = {};
    page[0] = 'M';
    page[1] = 0x0F; // bright
    page[3] = 0x70; // reverse
    TextScreen screen;
    screen.cells = page;
    screen.monochrome = true;
    TerminalFrame frame;
    PrepareTerminalFrame(frame, 80, 25, false, PictureKind::Quadrants);
    ComposeTextScreen(screen, ColourDepth::Ansi256, frame);
    EXPECT_EQ(CellAt(frame, 0, 0).foreground, 231u);
    EXPECT_EQ(CellAt(frame, 1, 0).background, 248u);
    EXPECT_EQ(CellAt(frame, 2, 0).background, 16u);

    static uint8_t pixels[GraphicsHeight][GraphicsWidth] = {};
    for (auto& row : pixels)
        for (uint8_t& p : row)
            p = 6; // brown through the standard palette
    uint8_t palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = StandardPalette[i];
    TerminalFrame picture;
    PrepareTerminalFrame(picture, 80, 25, true, PictureKind::Quadrants);
    ComposeSymbolScreen(pixels, palette, ColourDepth::Ansi256, PictureKind::Quadrants, picture);
    EXPECT_EQ(CellAt(picture, picture.columns / 2, picture.rows / 2).background, 130u);
}

} // namespace
