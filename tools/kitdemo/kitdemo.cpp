// The kit at work on one screen: a menu bar on row 1, a window of fields that
// can be hidden and shown again, and the message, question and input dialogs.
// Run it in a terminal (VPC_DISPLAY=terminal) or a window and use the keys the
// programs use: arrows, Tab, Enter, Esc and the first letters.
#include <string>

#include "platform/host/host.h"
#include "platform/machine/keyboard.h"
#include "platform/video/console.h"
#include "tui/fields.h"
#include "tui/menubar.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

// Draws a menu bar and a field window on the virtual machine's text screen, then loops: the bar
// hands back the code of the chosen entry, and one switch turns it into a dialog, a field edit or
// a change in the window's visibility. The codes tie the menu table to that switch, so a new entry
// needs its constant in both. Windows and dialogs change the area that text goes to, so the code
// returns to the whole screen between steps.
constexpr int16_t MessageCommand = 101;
constexpr int16_t QuestionCommand = 102;
constexpr int16_t InputCommand = 103;
constexpr int16_t QuitCommand = 199;
constexpr int16_t NumberCommand = 201;
constexpr int16_t AnswerCommand = 202;
constexpr int16_t NameCommand = 203;
constexpr int16_t HideCommand = 301;
constexpr int16_t ShowCommand = 302;

struct DemoEntry {
    const char* label;
    int16_t code;
};
struct DemoTitle {
    const char* title;
    uint8_t column;
    // Slots left out of the table are zero-filled, so a null label marks an unused one. A fifth
    // entry needs a larger array.
    DemoEntry entries[4];
};

const DemoTitle DemoMenus[] = {
    {"Dialogs",
     2,
     {{"Message box", MessageCommand},
      {"Ask yes/no", QuestionCommand},
      {"Input text", InputCommand},
      {"Quit", QuitCommand}}},
    {"Fields", 17, {{"Number", NumberCommand}, {"Yes/No", AnswerCommand}, {"Text", NameCommand}}},
    {"Window", 32, {{"Hide", HideCommand}, {"Show", ShowCommand}}},
};

// Everything the demo remembers, in one place.
struct KitDemo {
    MenuBar bar;
    PopupWindow window;
    // Changes together with ShowWindow and HideWindow, so choosing Hide twice hides the window
    // once.
    bool windowShown;
    DataField number;
    DataField answer;
    DataField name;
    uint16_t cursorShape;
};

KitDemo Demo;

void ShowStatus(const std::string& text) {
    // Blanks the 80 cells first, so a short message leaves no tail of a longer one.
    WriteCellRun(' ', 'H', 1, 25, 80, 0x70);
    WriteStringAt(String255(" " + text), 1, 25, 0x70);
}

void DrawBackground() {
    ResetScreenWindow();
    SetTextColor(7);
    SetTextBackground(1);
    ClearWindow();
    // Rows 3, 7, 11, 15, 19 and 23 get the text.
    for (uint8_t row = 3; row <= 23; row += 4)
        WriteStringAt("the screen under the windows  -  the screen under the windows", 10, row,
                      0x19);
    ShowMenuBar(Demo.bar);
    ShowStatus("Arrows, Tab, Enter, Esc and first letters work the menu.");
}

void BuildDemoMenu() {
    InitMenuBar(14, 2, 14, 1, 15, Demo.bar);
    for (const DemoTitle& t : DemoMenus) {
        int16_t number = 0;
        AddMenu(t.title, t.column, number, Demo.bar);
        // "Fields" fills three of its four slots and "Window" two; the null labels of the rest
        // keep them out of the bar.
        for (const DemoEntry& e : t.entries)
            if (e.label != nullptr) AddBarItem(number, e.label, e.code, Demo.bar);
    }
    BuildMenuBar(Demo.bar);
    ResetScreenWindow();
}

void BuildFieldWindow() {
    bool ok = false;
    OpenWindow(10, 8, 60, 12, DoubleFrame, 14, 6, 2, ok, Demo.window);
    Demo.windowShown = ok;
    if (!ok) return;
    WriteText("Fields of the kit, chosen from the Fields menu:");
    InitField(3, 3, "Average Length:  ", 14, 6, 14, 1, 4, true, IntegerValue(1536), Demo.number);
    InitField(3, 5, "Keep it:         ", 14, 6, 14, 1, 3, true, YesNoValue(true), Demo.answer);
    InitField(3, 7, "Name:            ", 14, 6, 14, 1, 20, true, TextValue("Vortle"), Demo.name);
}

void EditDemoField(DataField& field) {
    // Choosing a field also undoes Hide: the window has to be up and current before the field in
    // it is edited.
    if (!Demo.windowShown) {
        ShowWindow(Demo.window);
        Demo.windowShown = true;
    } else {
        SelectWindow(Demo.window);
    }
    const FieldValue value = EditField(field);
    ResetScreenWindow();
    ShowStatus("Field value: " + FieldValueText(value).Str());
}

// Returns false for Quit alone, which ends the loop in KitDemoMain; an unknown code does nothing
// and the menu runs on.
bool RunDemoCommand(int16_t code) {
    switch (code) {
    case MessageCommand:
        MessageBox(14, 4, 15, "A message box waits for Esc and nothing else");
        ShowStatus("The message box is gone.");
        break;
    case QuestionCommand:
        ShowStatus(AskYesNo(14, 4, 15, "Do you like it?") ? "Answer: yes" : "Answer: no");
        break;
    case InputCommand: {
        const String255 text = InputText(14, 1, 7, 0, 30, "File Name: ");
        ShowStatus("Typed: \"" + text.Str() + "\"");
        break;
    }
    case NumberCommand:
        EditDemoField(Demo.number);
        break;
    case AnswerCommand:
        EditDemoField(Demo.answer);
        break;
    case NameCommand:
        EditDemoField(Demo.name);
        break;
    case HideCommand:
        if (Demo.windowShown) HideWindow(Demo.window);
        Demo.windowShown = false;
        break;
    case ShowCommand:
        if (!Demo.windowShown) ShowWindow(Demo.window);
        Demo.windowShown = true;
        break;
    case QuitCommand:
        return false;
    default:
        break;
    }
    ResetScreenWindow();
    return true;
}

void KitDemoMain() {
    InitVideoSegment();
    // Read before HideCursor changes the shape, so that the last step can put it back.
    Demo.cursorShape = ReadCursorShape();
    HideCursor();
    BuildDemoMenu();
    DrawBackground();
    // Comes after DrawBackground, whose ClearWindow would wipe the window away.
    BuildFieldWindow();
    ResetScreenWindow();
    while (RunDemoCommand(RunMenuBar(Demo.bar))) {
    }
    ResetScreenWindow();
    SetTextColor(7);
    SetTextBackground(0);
    ClearWindow();
    SetCursorShape(Demo.cursorShape);
}

} // namespace

int main(int argc, char** argv) {
    return RunOnMachine(argc, argv, KitDemoMain);
}
