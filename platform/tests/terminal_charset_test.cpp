// The terminal front end in each charset a locale may give it: a framed
// launcher screen recorded as the terminal would draw it from the bytes
// sent, the bytes themselves checked for what the terminal would misread.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/display/terminal/inner/caps.h"
#include "platform/display/terminal/inner/charset.h"
#include "platform/display/terminal/inner/compose.h"
#include "platform/display/terminal/inner/detect.h"
#include "platform/display/terminal/inner/output.h"
#include "platform/display/terminal/inner/symbols.h"
#include "testkit/terminal_screen_model.h"

namespace {

constexpr TerminalCharset allCharsets[] = {TerminalCharset::Utf8, TerminalCharset::Ascii,
                                           TerminalCharset::Latin1, TerminalCharset::Latin9};

// An 80 x 25 text page of the launcher's kind: a menu bar, a pulled-down
// menu in a double frame with a single-line divider, a window of single
// lines with a tee and a cross, a shaded shadow and full blocks, and text
// with letters and signs beyond ASCII.
struct LauncherPage {
    uint8_t bytes[ScreenColumns * ScreenRows * 2];
    LauncherPage() {
        for (int i = 0; i < ScreenColumns * ScreenRows; ++i) {
            bytes[2 * i] = ' ';
            bytes[2 * i + 1] = 0x17;
        }
        Put(1, 1, std::string(80, ' '), 0x70);
        Put(2, 1, " File  Run  Document  Print Doc  Help ", 0x70);
        Put(7, 2, "\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb", 0x1F);
        Put(7, 3, "\xba Vortle   \xba", 0x1F);
        Put(7, 4, "\xba Frostlin \xba", 0x1F);
        Put(7, 5, "\xc7\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xb6", 0x1F);
        Put(7, 6, "\xba Caf\x82 \xab\x18  \xba", 0x1F);
        Put(7, 7, "\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc", 0x1F);
        Put(8, 8, "\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0\xb0", 0x08);
        Put(30, 10, "\xda\xc4\xc4\xc4\xc2\xc4\xc4\xc4\xbf", 0x4E);
        Put(30, 11, "\xb3 1 \xb3 2 \xb3", 0x4E);
        Put(30, 12, "\xc3\xc4\xc4\xc4\xc5\xc4\xc4\xc4\xb4", 0x4E);
        Put(30, 13, "\xc0\xc4\xc4\xc4\xc1\xc4\xc4\xc4\xd9", 0x4E);
        Put(30, 15, "\xdb\xdb\xdb 10\xf8 \xf1\xe3", 0x1E);
        Put(1, 25, " Esc closes the menu ", 0x30);
    }
    void Put(int column, int row, const std::string& text, uint8_t attribute) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::size_t at = ((row - 1) * ScreenColumns + column - 1 + i) * 2;
            bytes[at] = static_cast<uint8_t>(text[i]);
            bytes[at + 1] = attribute;
        }
    }
};

TerminalFrame FrameOf(const uint8_t* cells, ColourDepth depth = ColourDepth::Ansi16) {
    TerminalFrame frame;
    ClearTerminalFrame(frame, 80, 25);
    TextScreen screen;
    screen.cells = cells;
    screen.cursorShape = 0x2000;
    ComposeTextScreen(screen, depth, frame);
    return frame;
}

// The bytes must mean the same to a terminal of the charset: nothing from
// 0x80 in ASCII, nothing in the C1 controls 0x80..0x9F in 8859, and no
// frame that leaves the line-drawing set in.
void ExpectReadableIn(TerminalCharset charset, const std::string& bytes) {
    if (charset == TerminalCharset::Utf8) return;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const bool allowed = c < 0x80 || (charset != TerminalCharset::Ascii && c >= 0xA0);
        ASSERT_TRUE(allowed) << "byte " << int(c) << " at " << i << " in "
                             << TerminalCharsetName(charset);
    }
    ScreenModel check(80, 25);
    check.charset = charset;
    check.Apply(bytes);
    EXPECT_FALSE(check.lineDrawing) << "the line-drawing set is left in";
}

void ExpectShowsAsShown(const ScreenModel& screen, const TerminalFrame& frame,
                        TerminalCharset charset) {
    ASSERT_EQ(screen.unknown, "");
    for (int r = 0; r < frame.rows; ++r)
        for (int c = 0; c < frame.columns; ++c)
            ASSERT_EQ(ScreenModel::Seen(screen.At(c, r)),
                      ScreenModel::Seen(CellAsShown(CellAt(frame, c, r), charset)))
                << "cell at column " << c + 1 << ", row " << r + 1;
}

TEST(TerminalCharset, ComesFromTheLocalesCodesetOrItsName) {
    struct Case {
        const char* codeset;
        TerminalCharset charset;
    };
    const Case codesets[] = {
        {"UTF-8", TerminalCharset::Utf8},           {"utf8", TerminalCharset::Utf8},
        {"ANSI_X3.4-1968", TerminalCharset::Ascii}, {"ISO-8859-1", TerminalCharset::Latin1},
        {"ISO8859-1", TerminalCharset::Latin1},     {"ISO-8859-15", TerminalCharset::Latin9},
        {"KOI8-R", TerminalCharset::Ascii},         {"", TerminalCharset::Ascii},
    };
    for (const Case& c : codesets)
        EXPECT_EQ(CharsetOfCodeset(c.codeset), c.charset) << c.codeset;
    const Case names[] = {
        {"C", TerminalCharset::Ascii},
        {"C.UTF-8", TerminalCharset::Utf8},
        {"de_DE.ISO-8859-15@euro", TerminalCharset::Latin9},
        {"fr_FR.utf8@euro", TerminalCharset::Utf8},
        {"en_US", TerminalCharset::Ascii},
    };
    for (const Case& c : names)
        EXPECT_EQ(CharsetOfLocaleName(c.codeset), c.charset) << c.codeset;
}

// The locale as the environment names it, read without setlocale: C and
// C.UTF-8 are on every machine; a locale that is not installed counts by
// the codeset its name gives.
TEST(TerminalCharset, TheUsersLocaleIsReadFromTheEnvironment) {
    const char* was = std::getenv("LC_ALL");
    const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
    const std::pair<const char*, TerminalCharset> cases[] = {
        {"C", TerminalCharset::Ascii},
        {"POSIX", TerminalCharset::Ascii},
        {"C.UTF-8", TerminalCharset::Utf8},
        {"xx_NOWHERE.ISO-8859-1", TerminalCharset::Latin1},
        {"xx_NOWHERE.UTF-8", TerminalCharset::Utf8},
    };
    for (const auto& [locale, charset] : cases) {
        setenv("LC_ALL", locale, 1);
        EXPECT_EQ(LocaleCharset(), charset) << locale;
    }
    if (saved)
        setenv("LC_ALL", saved->c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// The framed screen in each charset, as the terminal draws it.
TEST(TerminalCharset, AFramedScreenIsRecordedInEachCharset) {
    auto page = std::make_unique<LauncherPage>();
    const TerminalFrame frame = FrameOf(page->bytes);
    std::string utf8;
    for (TerminalCharset charset : allCharsets) {
        SCOPED_TRACE(TerminalCharsetName(charset));
        TerminalWriter writer;
        writer.charset = charset;
        std::string out;
        WriteFrameChanges(writer, frame, out);
        if (charset == TerminalCharset::Utf8) utf8 = out;
        ExpectReadableIn(charset, out);
        ScreenModel screen(80, 25);
        screen.charset = charset;
        screen.Apply(out);
        ExpectShowsAsShown(screen, frame, charset);
        EXPECT_EQ(screen.lineDrawingIns, screen.lineDrawingOuts) << "designators balanced";
        EXPECT_TRUE(screen.Shows(" File  Run  Document  Print Doc  Help "));

        const bool single = charset != TerminalCharset::Utf8;
        // The menu's double frame: single lines where the set has no double ones.
        EXPECT_EQ(screen.Row(1).substr(screen.Row(1).find(single ? "┌" : "╔")),
                  single ? "┌──────────┐" + std::string(62, ' ')
                         : "╔══════════╗" + std::string(62, ' '));
        EXPECT_EQ(screen.At(6, 4).glyph, single ? U'├' : U'╟');
        EXPECT_EQ(screen.At(17, 4).glyph, single ? U'┤' : U'╢');
        EXPECT_EQ(screen.At(6, 6).glyph, single ? U'└' : U'╚');
        EXPECT_EQ(screen.At(17, 6).glyph, single ? U'┘' : U'╝');
        EXPECT_EQ(screen.At(8, 4).glyph, U'─');
        // The window of single lines.
        const char32_t box[4][9] = {
            {U'┌', U'─', U'─', U'─', U'┬', U'─', U'─', U'─', U'┐'},
            {U'│', U' ', U'1', U' ', U'│', U' ', U'2', U' ', U'│'},
            {U'├', U'─', U'─', U'─', U'┼', U'─', U'─', U'─', U'┤'},
            {U'└', U'─', U'─', U'─', U'┴', U'─', U'─', U'─', U'┘'},
        };
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 9; ++c)
                EXPECT_EQ(screen.At(29 + c, 9 + r).glyph, box[r][c])
                    << "column " << c << ", row " << r;

        // The text: é is in 8859-1 and -15, ½ only in -1, ↑ in neither.
        const bool latin = charset == TerminalCharset::Latin1 || charset == TerminalCharset::Latin9;
        EXPECT_EQ(screen.At(11, 5).glyph, single && !latin ? U'e' : U'é');
        EXPECT_EQ(screen.At(13, 5).glyph,
                  charset == TerminalCharset::Utf8 || charset == TerminalCharset::Latin1 ? U'½'
                                                                                         : U'?');
        EXPECT_EQ(screen.At(14, 5).glyph, single ? U'^' : U'↑');
        // The shadow in the set's one shade; ° and ± in every set, π by the line-drawing set.
        EXPECT_EQ(screen.At(7, 7).glyph, single ? U'▒' : U'░');
        EXPECT_EQ(screen.Row(14).substr(screen.Row(14).find("10")),
                  "10° ±π" + std::string(41, ' '));
        // A full block is a blank in its colour, which looks the same.
        const TerminalCell block = screen.At(29, 14);
        EXPECT_EQ(block.glyph, single ? U' ' : U'█');
        EXPECT_EQ(single ? block.background : block.foreground, AnsiOfTextColour(14));
    }

    // The same writer without a charset writes UTF-8 as it always has.
    TerminalWriter plain;
    std::string before;
    WriteFrameChanges(plain, frame, before);
    EXPECT_EQ(utf8, before);
}

// Frames of lines go through the line-drawing set and straight back, blanks
// inside a frame leave it in, and a frame never ends in it.
TEST(TerminalCharset, LinesSwitchTheLineDrawingSetInAndOut) {
    struct Case {
        const char* cells;
        const char* bytes;
    };
    const Case cases[] = {
        {"\xc9\xcd\xcd\xbb", "\x1b(0lqqk\x1b(B"},
        {"\xb3  \xb3", "\x1b(0x  x\x1b(B"},
        {"\xb3"
         "ab\xb3",
         "\x1b(0x\x1b(Bab\x1b(0x\x1b(B"},
        {"x_y", "x_y"},
    };
    for (const Case& c : cases) {
        auto page = std::make_unique<LauncherPage>();
        page->Put(1, 1, std::string(80, ' '), 0x17);
        TerminalWriter writer;
        writer.charset = TerminalCharset::Ascii;
        std::string out;
        WriteFrameChanges(writer, FrameOf(page->bytes), out);
        page->Put(1, 1, c.cells, 0x17);
        out.clear();
        WriteFrameChanges(writer, FrameOf(page->bytes), out);
        EXPECT_EQ(out, std::string("\x1b[1;1H\x1b[0;37;44m") + c.bytes);
    }
}

// Scattered changes of every character, colour and cursor: whatever the
// writer sends again or skips, each frame's bytes stay readable and the
// terminal ends up showing the last frame.
TEST(TerminalCharset, KeepsTheScreenRightOverManyRandomChanges) {
    for (TerminalCharset charset : allCharsets) {
        SCOPED_TRACE(TerminalCharsetName(charset));
        auto page = std::make_unique<LauncherPage>();
        TerminalWriter writer;
        writer.charset = charset;
        ScreenModel screen(80, 25);
        screen.charset = charset;
        uint32_t seed = 777;
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
        for (int round = 0; round < 40; ++round) {
            for (int k = 0; k < 40; ++k) {
                const int cell = static_cast<int>(next() % 2000);
                page->bytes[2 * cell] = static_cast<uint8_t>(next() & 0xFF);
                // Runs of one colour, so unchanged gaps are sent again.
                page->bytes[2 * cell + 1] = (next() & 3) == 0 ? 0x4E : 0x17;
            }
            const TerminalFrame frame = FrameOf(page->bytes);
            std::string out;
            WriteFrameChanges(writer, frame, out);
            ExpectReadableIn(charset, out);
            screen.Apply(out);
            ExpectShowsAsShown(screen, frame, charset);
            ASSERT_FALSE(screen.lineDrawing) << "round " << round;
        }
    }
}

TEST(TerminalCharset, TheLastScreenLeftAboveThePromptIsReadableToo) {
    auto page = std::make_unique<LauncherPage>();
    const TerminalFrame frame = FrameOf(page->bytes, ColourDepth::Ansi256);
    for (TerminalCharset charset : allCharsets) {
        SCOPED_TRACE(TerminalCharsetName(charset));
        std::string out;
        WriteFrameAsLines(frame, ColourDepth::Ansi256,
                          TerminalColourOfText(0, ColourDepth::Ansi256), out, charset);
        ExpectReadableIn(charset, out);
        ScreenModel screen(80, 26); // a row for the prompt under the lines
        screen.charset = charset;
        screen.Apply(out);
        EXPECT_EQ(screen.unknown, "");
        // Each line gives the set back before its end.
        for (std::size_t from = 0, end; (end = out.find("\r\n", from)) != std::string::npos;
             from = end + 2) {
            ScreenModel line(80, 1);
            line.Apply(out.substr(from, end - from));
            EXPECT_FALSE(line.lineDrawing) << out.substr(from, end - from);
        }
        EXPECT_EQ(screen.At(6, 1).glyph, charset == TerminalCharset::Utf8 ? U'╔' : U'┌');
    }
}

TEST(TerminalCharset, TheGiveBackSwitchesTheLineDrawingSetOut) {
    for (bool keyboard : {false, true}) {
        const std::string lines = TerminalGiveBackSequence(true, keyboard, true);
        const std::string plain = TerminalGiveBackSequence(true, keyboard);
        EXPECT_NE(lines.find(LineDrawingOut), std::string::npos);
        EXPECT_EQ(plain.find(LineDrawingOut), std::string::npos) << "UTF-8: as it always was";
        EXPECT_EQ(lines.find('\x18'), 0u) << "after a cancel of whatever was cut off";
    }
}

// Block symbols need UTF-8: without it a picture is cells of one colour,
// unless the terminal draws pixels.
TEST(TerminalCharset, PicturesWithoutUtf8AreCellsOfOneColourOrPixels) {
    TerminalCapabilities caps = CapabilitiesFor("truecolor", "xterm-256color");
    caps.charset = TerminalCharset::Latin1;
    TerminalAnswers answers;
    EXPECT_EQ(ChoosePictureKind(caps, answers), PictureKind::ColourCells);
    answers.sixel = true;
    EXPECT_EQ(ChoosePictureKind(caps, answers), PictureKind::Sixel);
    EXPECT_EQ(PictureKindIn(PictureKind::Sextants, TerminalCharset::Ascii),
              PictureKind::ColourCells);
    EXPECT_EQ(PictureKindIn(PictureKind::Kitty, TerminalCharset::Ascii), PictureKind::Kitty);
    EXPECT_EQ(PictureKindIn(PictureKind::Quadrants, TerminalCharset::Utf8), PictureKind::Quadrants);

    // A line one pixel wide across a black picture stays a line of cells.
    struct Picture {
        uint8_t pixels[GraphicsHeight][GraphicsWidth] = {};
        uint8_t palette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    };
    auto picture = std::make_unique<Picture>();
    for (int x = 0; x < GraphicsWidth; ++x)
        picture->pixels[175][x] = 14;
    TerminalFrame frame;
    PrepareTerminalFrame(frame, 80, 25, true, PictureKind::ColourCells);
    ComposeSymbolScreen(picture->pixels, picture->palette, ColourDepth::Ansi16,
                        PictureKind::ColourCells, frame);
    const PictureArea area = PictureAreaFor(80, 25);
    int yellow = 0;
    for (const TerminalCell& cell : frame.cells) {
        EXPECT_EQ(cell.glyph, U' ');
        yellow += cell.background == AnsiOfTextColour(14);
    }
    EXPECT_EQ(yellow, area.columns);
    TerminalWriter writer;
    writer.charset = TerminalCharset::Ascii;
    std::string out;
    WriteFrameChanges(writer, frame, out);
    ExpectReadableIn(TerminalCharset::Ascii, out);
}

} // namespace
