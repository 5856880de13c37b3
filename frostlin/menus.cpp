/*
 * Edits Frostlin.settings on text screens reached from the title screen. CustomizationMenu paints
 * a grey panel, sets the inner window and loops on a key: a letter opens one screen, and R returns
 * to the caller. Each screen writes its answer straight into the shared settings, so there is no
 * cancel step. The screens rely on the window and background that CustomizationMenu set, and draw
 * at positions relative to that window. Choices by key redraw until a listed key arrives, while
 * typed numbers pass through ConvertNumber and are asked for again when refused.
 */
#include "frostlin/menus.h"

#include <cctype>
#include <string>
#include <string_view>

#include "frostlin/boxes.h"
#include "frostlin/frostlin.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"

namespace {

constexpr uint8_t KeyMagenta = 5;

// The Enter key symbol ◄─┘, as the prompts show it.
constexpr std::string_view AcceptLine = "(Press \x11\xC4\xD9 to accept [default])";

void WriteAt(int column, int row, std::string_view text) {
    MoveCursor(column, row);
    WriteText(text);
}

// On the row the cursor is on: the number prompts flow down the window and
// scroll it, so they are placed by column only.
void WriteAtColumn(int column, std::string_view text) {
    MoveCursor(column, CursorRow());
    WriteText(text);
}

// The unsigned parameter keeps keys above 127 inside the range toupper accepts; a signed char
// could be negative there.
char Upper(uint8_t key) {
    return static_cast<char>(std::toupper(key));
}

// The conversion a typed number gets: leading blanks skipped, then an
// optional sign and decimal digits, or "$" and hexadecimal digits. Anything
// else, a trailing blank included, refuses the text.
struct Conversion {
    bool ok;
    // Zero whenever ok is false.
    int16_t value;
};

Conversion ConvertNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // Blanks alone are refused here. An empty line never gets this far, as the callers take it to
    // mean "keep the default".
    if (i == text.size()) return {false, 0};
    int32_t value = 0;
    if (text[i] == '$') {
        if (++i == text.size()) return {false, 0};
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (!std::isxdigit(static_cast<unsigned char>(c))) return {false, 0};
            const int digit = std::isdigit(static_cast<unsigned char>(c))
                                  ? c - '0'
                                  : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
            value = value * 16 + digit;
            // Testing after each digit also keeps the 32-bit sum from overflowing: at most 65535 *
            // 16 + 15 is reached before the text is refused.
            if (value > 0xFFFF) return {false, 0};
        }
        // A hexadecimal number fills the 16 bits, so $FFFF reads as -1.
        return {true, Wrap16(value)};
    }
    bool negative = false;
    // Either sign is stepped over, but only a minus is remembered. A sign before "$" is refused,
    // since the loop below takes decimal digits alone.
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    if (i == text.size()) return {false, 0};
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return {false, 0};
        value = value * 10 + (c - '0');
        // 32768 passes for now because the sign is applied afterwards: "-32768" is valid, while
        // "32768" is refused by the last range test.
        if (value > 32768) return {false, 0};
    }
    if (negative) value = -value;
    if (value > 32767) return {false, 0};
    return {true, static_cast<int16_t>(value)};
}

// Prints magenta letters over the first letters of the blue labels, so it must run after them, and
// a label that moves needs its letter moved too.
void ShowMenuKeyHints() {
    SetTextColor(KeyMagenta);
    WriteAt(25, 3, "CUSTOMIZATION MENU");
    WriteAt(30, 5, "G");
    WriteAt(30, 6, "C");
    WriteAt(30, 7, "S");
    WriteAt(30, 8, "P");
    WriteAt(30, 9, "T");
    WriteAt(32, 11, "R");
}

// One row of the Geometry screen: the block as a tip heading up would grow
// it, and the proportion it edits. The labels end in column 39.
struct GeometryRow {
    std::string_view picture;
    // 22 or 23, chosen so that the piece on the tip's own line falls in column 23: the Tee starts
    // at 22 because its middle character is the junction.
    int pictureColumn;
    std::string_view label;
    BlockKind block;
};
// In menu order, which is not the draw order.
constexpr GeometryRow GeometryRows[BlockKinds] = {
    {"\xBA", 23, "Straight [", Straight},
    {"\xCD\xCB\xCD", 22, "Tee [", Tee},
    {"\xC9\xCD", 23, "Right Turn [", RightTurn},
    {"\xCD\xBB", 22, "Left Turn [", LeftTurn},
    {"\xCC\xCD", 23, "Right Branch [", RightBranch},
    {"\xCD\xB9", 22, "Left Branch [", LeftBranch},
};
constexpr int GeometryLabelEnd = 39;

void WriteGeometryPrompt(const GeometryRow& row, int16_t value) {
    SetTextColor(KeyMagenta);
    WriteAtColumn(row.pictureColumn, row.picture);
    SetTextColor(TextBlue);
    // Right-aligns the label: "Straight [" has 10 characters, so it starts at column 30 and its
    // bracket lands in column 39.
    WriteAtColumn(GeometryLabelEnd + 1 - static_cast<int>(row.label.size()), row.label);
    WriteNumber(value);
    WriteText("] : ");
}

// Asks until a number or an empty line is given. After a refused entry the prompt shows [0], and
// an empty line then accepts that zero, not the earlier value.
void EnterProportion(const GeometryRow& row) {
    // A reference, so each answer is in the settings at once and the next prompt shows it as the
    // default.
    int16_t& proportion = Frostlin.settings.BlockProportions[row.block];
    for (;;) {
        WriteGeometryPrompt(row, proportion);
        const String255 line = ReadLine(3);
        if (line.Empty()) return;
        const Conversion typed = ConvertNumber(line.View());
        proportion = typed.ok ? typed.value : 0;
        if (typed.ok) return;
        WriteAtColumn(24, "<< Must Be Integer >>");
        WriteLine();
    }
}

void ShowSizeScreen() {
    ClearWindow();
    SetTextColor(TextBlue);
    WriteAt(7, 1, "Choose the Maximum number of Branches allowed per Limb:");
    WriteAt(25, 2, "[Currently : ");
    WriteNumber(Frostlin.settings.BranchLimit, 4);
    WriteText("]");
    SteppedBox(23, 44, 3, 13);
    for (int choice = 0; choice < 7; ++choice)
        WriteAt(30, 5 + choice,
                std::to_string(choice + 1) + " - " + std::to_string(BranchLimits[choice]));
    // This pass comes last because SizeMenu parks the cursor wherever it ends.
    SetTextColor(KeyMagenta);
    for (int choice = 0; choice < 7; ++choice)
        WriteAt(30, 5 + choice, std::to_string(choice + 1));
}

void ShowColorScreen() {
    ClearWindow();
    SetTextColor(TextBlue);
    SteppedBox(18, 49, 1, 13);
    WriteAt(25, 4, "1 - Red & Yellow");
    WriteAt(25, 5, "2 - Blue & Magenta");
    WriteAt(25, 6, "3 - White & Blue");
    WriteAt(25, 7, "4 - Green & Blue");
    WriteAt(25, 8, "5 - MultiColor");
    WriteAt(27, 9, "Red");
    WriteAt(35, 9, "Magenta");
    WriteAt(27, 10, "Blue");
    WriteAt(35, 10, "Green");
    WriteAt(27, 11, "Yellow");
    WriteAt(35, 11, "Negative");
    SetTextColor(KeyMagenta);
    WriteAt(24, 3, "CUSTOM COLOR MENU");
    for (int digit = 1; digit <= 5; ++digit)
        WriteAt(25, 3 + digit, std::to_string(digit));
    WriteAt(27, 9, "R");
    WriteAt(27, 10, "B");
    WriteAt(27, 11, "Y");
    WriteAt(35, 9, "M");
    WriteAt(35, 10, "G");
    WriteAt(35, 11, "N");
}

// The scheme a Color screen key chooses, 0 for a key it does not take.
int16_t SchemeForKey(uint8_t key) {
    // Scheme numbers count from 1, which leaves 0 free for "no scheme"; ApplyColorScheme subtracts
    // one to index its table, so M gives 6 and selects ColorSchemes[5].
    if (key >= '1' && key <= '5') return static_cast<int16_t>(key - '0');
    switch (Upper(key)) {
    case 'M':
        return 6;
    case 'R':
        return 7;
    case 'B':
        return 8;
    case 'Y':
        return 9;
    case 'G':
        return 10;
    case 'N':
        return 11;
    default:
        return 0;
    }
}

void ShowPauseScreen() {
    ClearWindow();
    SetTextColor(TextBlue);
    WriteAt(3, 2, "By default, Frostlin starts a new pattern whenever the maximum");
    WriteAt(2, 3, "number of allowed branches (SIZE) is reached;  a \"Y\" answer will");
    WriteAt(2, 4, "cause Frostlin to wait for a key to be pressed before restarting");
    SteppedBox(16, 51, 8, 12);
    WriteAt(19, 10, "Pause between Frostlins? [Y,N]");
}

} // namespace

// Writes a blank and steps back over it, so the cursor keeps its place. The text colour is left
// grey, which would not show on the grey panel, so callers set another colour before they write
// again.
void ParkCursor() {
    SetTextColor(PanelGrey);
    WriteText(" \b");
}

// Draws the border only and leaves the inside as it was. The top and bottom edges are inset by one
// column: for left 18 and right 49 the side is 28 characters, with corners in columns 19 and 48,
// while the body stands in 18 and 49. The bottom must be at least three rows below the top, or the
// corner rows overlap.
void SteppedBox(int left, int right, int top, int bottom) {
    const std::string side = Repeated(DoubleHorizontal, right - left - 3);
    WriteAt(left + 1, top, DoubleTopLeft + side + DoubleTopRight);
    WriteAt(left, top + 1, std::string{DoubleTopLeft, DoubleBottomRight});
    WriteAt(right - 1, top + 1, std::string{DoubleBottomLeft, DoubleTopRight});
    for (int row = top + 2; row <= bottom - 2; ++row) {
        WriteAt(left, row, std::string{DoubleVertical});
        WriteAt(right, row, std::string{DoubleVertical});
    }
    WriteAt(left, bottom - 1, std::string{DoubleBottomLeft, DoubleTopRight});
    WriteAt(right - 1, bottom - 1, std::string{DoubleTopLeft, DoubleBottomRight});
    WriteAt(left + 1, bottom, DoubleBottomLeft + side + DoubleBottomRight);
}

void CustomizationMenu() {
    // The panel's top and bottom rows are a little shorter than its body,
    // so the corners look rounded.
    SetTextWindow(6, 9, 75, 23);
    // Set before the blanks are written, since they show only as background colour.
    SetTextBackground(PanelGrey);
    WriteAt(2, 1, Repeated(' ', 68));
    WriteAt(2, 15, Repeated(' ', 68));
    SetTextWindow(6, 10, 75, 22);
    MoveCursor(1, 1);
    SetTextColor(TextBlue);
    SetTextBackground(PanelGrey);
    ClearWindow();

    // Rows and columns from here on, in the submenus too, count from this window, and their
    // ClearWindow calls clear it alone.
    SetTextWindow(MenuLeft, MenuTop, MenuRight, MenuBottom);
    uint8_t key = 0;
    do {
        // The whole menu is drawn again on each pass because a submenu has cleared it; an unknown
        // key just redraws it.
        ClearWindow();
        SetTextColor(TextBlue);
        SteppedBox(18, 49, 1, 13);
        WriteAt(30, 5, "Geometry");
        WriteAt(30, 6, "Color");
        WriteAt(30, 7, "Size");
        WriteAt(30, 8, "Pause");
        WriteAt(30, 9, "Timing");
        WriteAt(32, 11, "RUN!");
        ShowMenuKeyHints();
        MoveCursor(1, 1);
        ParkCursor();
        key = ReadKey();
        SetTextColor(TextBlue);
        switch (Upper(key)) {
        case 'G':
            GeometryMenu();
            break;
        case 'C':
            ColorMenu();
            break;
        case 'S':
            SizeMenu();
            break;
        case 'P':
            PauseMenu();
            break;
        case 'T':
            TimingMenu();
            break;
        default:
            break;
        }
        SetTextColor(TextBlue);
    } while (Upper(key) != 'R');
}

void GeometryMenu() {
    ClearWindow();
    SetTextColor(TextBlue);
    WriteAt(1, 2, "Frostlin has 6 basic building blocks: Straight, Tee, Right & Left");
    WriteAt(1, 3, "Turns, and Right & Left Branches. Changing the default proportions");
    WriteAt(1, 4, "of these building blocks will alter the shape of the Frostlins.");
    WriteAt(18, 5, AcceptLine);
    MoveCursor(1, 7);
    for (const GeometryRow& row : GeometryRows)
        EnterProportion(row);
    // The draw reads the thresholds and the total, not the proportions, so this must follow the
    // last answer. The defaults 9, 1, 1, 1, 0, 0 give thresholds 9, 10, 11, 12, 12 and total 12;
    // raising Tee to 3 makes them 9, 10, 11, 14, 14 and 14.
    ComputeThresholds(Frostlin.settings);
    SetTextColor(TextBlue);
}

void ColorMenu() {
    for (;;) {
        ShowColorScreen();
        MoveCursor(1, 1);
        ParkCursor();
        const uint8_t key = ReadKey();
        SetTextColor(TextBlue);
        if (const int16_t scheme = SchemeForKey(key); scheme != 0) {
            // Only the number is stored; the palette changes when OpenFigureScreen calls
            // ApplyColorScheme.
            Frostlin.settings.ColorScheme = scheme;
            return;
        }
    }
}

void SizeMenu() {
    for (;;) {
        ShowSizeScreen();
        // The cursor waits right after the highlighted 7.
        ParkCursor();
        const uint8_t key = ReadKey();
        SetTextColor(TextBlue);
        if (key >= '1' && key <= '7') {
            // Key 3 picks element 2, which is 2048. RunFigures tests the tip count for equality
            // with this limit, and the count starts at 4 and doubles, so a limit off that series
            // would never be met.
            Frostlin.settings.BranchLimit = BranchLimits[key - '1'];
            return;
        }
    }
}

void PauseMenu() {
    for (;;) {
        ShowPauseScreen();
        MoveCursor(1, 1);
        ParkCursor();
        const char key = Upper(ReadKey());
        if (key == 'Y' || key == 'N') {
            // Read by RunFigures after a figure is finished, to decide whether to wait for a key.
            Frostlin.settings.PauseBetweenFigures = key == 'Y';
            SetTextColor(TextBlue);
            return;
        }
    }
}

void TimingMenu() {
    ClearWindow();
    SetTextColor(TextBlue);
    WriteAt(5, 3, "Frostlin was designed to run as fast as possible, however,");
    WriteAt(5, 4, "you may find that it is more interesting to watch if the");
    WriteAt(5, 5, "Frostlin is drawn more slowly.  Enter below the number of");
    WriteAt(5, 6, "milliseconds you wish Frostlin to delay between cycles.");
    WriteAt(18, 7, AcceptLine);
    // Sets the row for the first prompt; WriteAtColumn then keeps to whatever row the cursor has
    // reached.
    MoveCursor(1, 10);
    uint16_t& delay = Frostlin.settings.GenerationDelay;
    for (;;) {
        WriteAtColumn(27, "Delay [");
        WriteNumber(delay);
        WriteText("] : ");
        const String255 line = ReadLine(4);
        // Keeps the delay shown in the brackets, which is 0 after a refused entry.
        if (line.Empty()) break;
        const Conversion typed = ConvertNumber(line.View());
        // Taken as unsigned, so a negative entry lands above the range too.
        const uint16_t value = typed.ok ? static_cast<uint16_t>(typed.value) : 0;
        // An entry of -1 has become 65535 by now and fails the upper bound, so one comparison
        // covers both ends.
        if (typed.ok && value <= 9999) {
            delay = value;
            break;
        }
        delay = 0;
        WriteAtColumn(16, "<< Must Be Integer Between 0..9999 >>");
        WriteLine();
    }
    SetTextColor(TextBlue);
}
