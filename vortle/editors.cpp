/*
 * Runs three full-screen editors that change the color table, the palette and the background
 * directly in Vortle's shared state, so there is no cancel: each key press takes effect at once.
 * All three open through OpenEditor, loop on ReadEditorKey until Esc or Q, and leave through
 * CloseEditor. The table's bars stand on the left and the palette strip runs along the bottom,
 * both numbered from 1 to 15. Marks such as the arrow and row frame are moved by erasing them at
 * the old position, changing the value, then drawing them again.
 */
#include "vortle/editors.h"

#include <cstdint>
#include <string>

#include "platform/base/keys.h"
#include "platform/dos/random.h"
#include "platform/machine/keyboard.h"
#include "platform/video/graphics.h"
#include "tui/window.h"
#include "vortle/colours.h"
#include "vortle/pictures.h"
#include "vortle/vortle.h"

namespace {

constexpr int16_t TextCentre = 380;

// The editors' help texts, a line every 10 pixels from the first y.
struct EditorTexts {
    const char* heading;
    const char* const* lines;
    // Must equal the number of strings in lines, since DrawTexts has no other end mark.
    int lineCount;
    // Set by hand 20 pixels below the last help line: nine lines end at 110 + 80 = 190, so the
    // closing line is at 210. Adding a line means moving this too.
    int16_t closingY;
    const char* closing;
};

const char* const TableLines[] = {
    "The table on the left shows your color TABLE; this",
    "is the place where Vortle looks when it decides what",
    "color to use. The strip below shows the color PALETTE",
    "These are the colors available for use. If all the",
    "colors in the TABLE are set to blue, then the Vortles",
    "will always be blue. If one is set to white, then one",
    "out of fifteen Vortles will be white. Select TABLE",
    "entry by using UP & DN arrows, assign a color from",
    "the PALETTE by using the Left and Right arrows.     ",
};

const char* const PaletteLines[] = {
    "The table on the left shows your color TABLE; this",
    "is the place where Vortle looks when it decides what",
    "color to use. The strip below shows the color PALETTE",
    "These are the colors available for use.  You can ",
    "assign any of the sixty-four colors available to any",
    "of the fifteen slots in the PALETTE.  Palette information",
    "is saved with the FILE + SAVE SET UP option, so it",
    "would be worth your time to save a set up containing",
    "your favorite palette once you have it defined.      ",
    "Select the PALETTE entry by using the Left and Right arrows.",
    "Then change its value using the up & down arrows.",
};

const char* const BackgroundLines[] = {
    "The table on the left shows your color TABLE; this",
    "is the place where Vortle looks when it decides what",
    "color to use. The strip below shows the color PALETTE",
    "These are the colors available for use.           ",
    "Use the arrow keys to cycle through the available",
    "Colors.                                            ",
};

const EditorTexts TableTexts = {"COLOR TABLE DEFINITION", TableLines, 9, 210,
                                "use <ESC> or \"Q\" when finished."};
const EditorTexts PaletteTexts = {"MASTER PALETTE DEFINITION", PaletteLines, 11, 230,
                                  "Use <ESC> or \"Q\" when finished."};
const EditorTexts BackgroundTexts = {"BACKGROUND COLOR DEFINITION", BackgroundLines, 6, 180,
                                     "Bash <ESC> or \"Q\" when finished."};

// Text, arrow and frame are drawn in this colour; it must differ from the
// background's colour number to be seen.
uint16_t drawingColour = 15;

// White is used unless the background is white. Then a random colour from 1 to 15 is drawn until
// it differs, which leaves 1 to 14. Colour 0 is excluded because Erase draws with it.
void ChooseDrawingColour() {
    drawingColour = 15;
    if (BackgroundColor() == 15) {
        do
            drawingColour = static_cast<uint16_t>(RandomBelow(15) + 1);
        while (drawingColour == BackgroundColor());
    }
    SetDrawColor(drawingColour);
}

void DrawTableBar(int i) {
    SetBarFill(1, static_cast<uint16_t>(Vortle.ColorTable[i]));
    // Bars are 18 pixels high on a pitch of 20: bar 1 covers y 20 to 37 and bar 15 covers 300 to
    // 317. The gap leaves room for the row frame.
    FillBar(30, static_cast<int16_t>(20 * i), 70, static_cast<int16_t>(20 * i + 17));
}

void DrawScreenParts() {
    for (int i = 1; i <= ColorTableSize; ++i)
        DrawTableBar(i);
    for (int i = 1; i <= 15; ++i) {
        SetBarFill(1, static_cast<uint16_t>(i));
        // Swatch 1 covers x 225 to 248 and swatch 15 covers 575 to 598. DrawArrow and
        // ShowPaletteNumber use the same pitch of 25, so the three must change together.
        FillBar(static_cast<int16_t>(200 + 25 * i), 300, static_cast<int16_t>(223 + 25 * i), 330);
    }
}

void DrawTexts(const EditorTexts& t) {
    DrawText(50, 10, " Color Table");
    DrawText(380, 282, " Color Palette");
    DrawText(TextCentre, 100, t.heading);
    for (int i = 0; i < t.lineCount; ++i)
        DrawText(TextCentre, static_cast<int16_t>(110 + 10 * i), t.lines[i]);
    DrawText(TextCentre, t.closingY, t.closing);
}

void DrawArrow(int c) {
    // For colour 1 the shaft runs down x 236 from y 288 to 298, just above the strip at 300. The
    // next three strokes draw the head and end back at the tip.
    MovePen(static_cast<int16_t>(211 + 25 * c), 288);
    DrawLineBy(0, 10);
    DrawLineBy(3, -3);
    DrawLineBy(-6, 0);
    DrawLineBy(3, 3);
}

void DrawRowFrame(int r) {
    // One pixel outside the bar on every side, so neither drawing nor erasing it touches the bar.
    // Row 1's frame ends at y 38 and row 2's begins at 39, so neighbours do not overlap.
    DrawRectangle(29, static_cast<int16_t>(20 * r - 1), 71, static_cast<int16_t>(20 * r + 18));
}

// Erasing draws the mark again in colour 0.
template <class Mark> void Erase(Mark mark) {
    // The mark is drawn from current values, so this must be called before the row, slot or colour
    // it depends on changes; otherwise the old mark stays on the screen.
    SetDrawColor(0);
    mark();
    SetDrawColor(drawingColour);
}

void ShowPaletteNumber(int i) {
    SetBarFill(1, 0);
    // Blanks the space below the swatch first, because drawing text leaves the old digits showing
    // through.
    FillBar(static_cast<int16_t>(200 + 25 * i), 331, static_cast<int16_t>(223 + 25 * i), 349);
    DrawText(static_cast<int16_t>(211 + 25 * i), 340,
             std::to_string(Vortle.CurrentPalette.colours[i]));
}

void OpenEditor(const EditorTexts& texts) {
    // Must happen while the text screen is still up, since hiding copies the window's cells from
    // it.
    HideWindow(Vortle.SettingsWindow);
    EnterGraphicsScreen();
    // Comes after EnterGraphicsScreen, which sets the background this choice is compared with.
    ChooseDrawingColour();
    DrawScreenParts();
    DrawTexts(texts);
}

void CloseEditor() {
    ReturnToTextMode();
    ShowMenuScreen();
}

// A key as the editors read it: the first byte, and for an extended key the
// scan code that followed. The exit test looks at the last byte read.
struct EditorKey {
    uint8_t first;
    uint8_t last;
    bool extended;
};

EditorKey ReadEditorKey(bool upperCase) {
    EditorKey k{};
    k.first = ReadKey();
    // Only the first byte is converted; the scan code of an extended key is left as it is.
    if (upperCase && k.first >= 'a' && k.first <= 'z') k.first = static_cast<uint8_t>(k.first - 32);
    k.extended = k.first == 0;
    // A first byte of 0 announces a second one. It must be read here, or it would be taken for the
    // next key press.
    k.last = k.extended ? ReadKey() : k.first;
    return k;
}

// One step up or down a range that wraps round at its ends.
int StepUp(int value, int low, int high) {
    return value + 1 > high ? low : value + 1;
}
int StepDown(int value, int low, int high) {
    // Works in int, so stepping down from 0 gives -1 and wraps to high, even when the caller's
    // value is unsigned.
    return value - 1 < low ? high : value - 1;
}
int Stepped(bool up, int value, int low, int high) {
    return up ? StepUp(value, low, high) : StepDown(value, low, high);
}

} // namespace

void EditColorTable() {
    OpenEditor(TableTexts);
    int r = 1;
    // Both marks capture by reference and look up the row and its colour at each call, so the same
    // lambda serves for erasing and redrawing.
    auto frame = [&] { DrawRowFrame(r); };
    auto arrow = [&] { DrawArrow(Vortle.ColorTable[r]); };
    frame();
    arrow();
    for (;;) {
        const EditorKey k = ReadEditorKey(true);
        // The extended flag matters: a plain 'P' has the same code as the Down arrow's scan code.
        if (k.extended && (k.last == ScanDown || k.last == ScanUp)) {
            Erase(frame);
            // The arrow is moved as well, because the new row usually holds another colour.
            Erase(arrow);
            // Down counts as a step up, since row numbers grow towards the bottom. From row 15 it
            // wraps to row 1.
            r = Stepped(k.last == ScanDown, r, 1, ColorTableSize);
            frame();
            arrow();
        } else if (k.extended && (k.last == ScanRight || k.last == ScanLeft)) {
            // Has to precede the assignment, as the arrow's position comes from the table entry
            // itself.
            Erase(arrow);
            Vortle.ColorTable[r] =
                static_cast<int16_t>(Stepped(k.last == ScanRight, Vortle.ColorTable[r], 1, 15));
            arrow();
            DrawTableBar(r);
        }
        if (k.last == KeyEsc || k.last == 'Q') break;
    }
    CloseEditor();
}

void EditPalette() {
    OpenEditor(PaletteTexts);
    for (int i = 1; i <= 15; ++i)
        ShowPaletteNumber(i);
    // The selected palette slot. Slot 0 cannot be reached here; EditBackground writes that entry.
    int s = 1;
    auto arrow = [&] { DrawArrow(s); };
    arrow();
    for (;;) {
        const EditorKey k = ReadEditorKey(true);
        if (k.extended && (k.last == ScanRight || k.last == ScanLeft)) {
            Erase(arrow);
            s = Stepped(k.last == ScanRight, s, 1, 15);
            arrow();
        } else if (k.extended && (k.last == ScanUp || k.last == ScanDown)) {
            uint8_t& entry = Vortle.CurrentPalette.colours[s];
            // Here Up raises the value, and 63 wraps to 0.
            entry = static_cast<uint8_t>(Stepped(k.last == ScanUp, entry, 0, 63));
            // Resending the palette recolours what is already drawn, so the bars need no
            // redrawing; only the number does.
            SetPalette(Vortle.CurrentPalette);
            ShowPaletteNumber(s);
        }
        if (k.last == KeyEsc || k.last == 'Q') break;
    }
    CloseEditor();
}

void EditBackground() {
    OpenEditor(BackgroundTexts);
    for (;;) {
        // Letters are not converted to upper case in this editor, so the exit test accepts both
        // 'Q' and 'q'.
        const EditorKey k = ReadEditorKey(false);
        uint16_t& background = Vortle.BackgroundIndex;
        if (k.extended && (k.last == ScanDown || k.last == ScanRight))
            background = static_cast<uint16_t>(StepUp(background, 0, 15));
        else if (k.extended && (k.last == ScanUp || k.last == ScanLeft))
            background = static_cast<uint16_t>(StepDown(background, 0, 15));
        SetBackgroundColor(Vortle.BackgroundIndex);
        // A saved setup carries the background's hardware colour in entry 0.
        if (Vortle.BackgroundIndex <= 15)
            Vortle.CurrentPalette.colours[0] =
                Vortle.CurrentPalette.colours[Vortle.BackgroundIndex];
        // Text in the background's own colour would vanish, so a new colour is chosen and the
        // texts are drawn again. If they were in 7 and the background reaches 7, they return to
        // 15.
        if (BackgroundColor() == drawingColour) {
            ChooseDrawingColour();
            DrawTexts(BackgroundTexts);
        }
        if (k.last == KeyEsc || k.last == 'Q' || k.last == 'q') break;
    }
    CloseEditor();
}
