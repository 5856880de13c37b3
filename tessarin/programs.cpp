#include "tessarin/programs.h"

#include "platform/dos/dos.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/memory.h"
#include "platform/video/bios.h"
#include "platform/video/console.h"
#include "tessarin/tessarin.h"
#include "tui/fields.h"
#include "tui/screen.h"
#include "tui/window.h"

namespace {

String255 ProgramPath(const ShortString<8>& name) {
    String255 path = Tessarin.DiskDirectory;
    path.Append(name.View());
    path.Append(".EXE");
    return path;
}

// A child that crashed or was killed may leave the adapter in graphics mode;
// Tessarin's screen needs the text mode back.
void BackToTextMode() {
    const uint8_t mode = VideoCurrentMode();
    if (mode != ColourTextMode && mode != MonoTextMode) SelectTextMode(StartupTextMode());
}

} // namespace

void ShowMessage(std::string_view text, std::string_view path) {
    String255 message = text;
    message.Append(path);
    MessageBox(14, 4, 15, message);
}

void FindDiskDirectory() {
    // SplitPath hands back three parts; only the directory is kept.
    ShortString<8> name;
    ShortString<4> ext;
    SplitPath(OwnProgramPath().View(), Tessarin.DiskDirectory, name, ext);
}

void StartProgramRow(int16_t row) {
    const ShortString<8>& name = Tessarin.ProgramTable[row];
    const String255 path = ProgramPath(name);
    if (FileExists(path.View()))
        LaunchProgram(name);
    else
        ShowMessage("SORRY Can't find file: ", path.View());
}

void LaunchProgram(const ShortString<8>& name) {
    SaveArea(Tessarin.ScreenSaveArea, 1, 1, 80, 25);
    ResetScreenWindow();
    SetTextBackground(0);
    ClearWindow();
    SetTextColor(14);
    SetCursorShape(Tessarin.StartupCursorShape);
    String255 loading = "       Loading ";
    loading.Append(name.View());
    loading.Append(". . . ");
    WriteText(loading);

    const String255 path = ProgramPath(name);
    RunProgram(path.View(), "");
    // Kept at once, before later calls can change it, but reported only after RestoreArea, which
    // would otherwise paint over the message box.
    const uint16_t startError = LastDosError();
    HideCursorKeepShape();
    // A child that ends with 0 returns to the menu without a prompt.
    if (ChildExitCode() != 0) {
        // The child's last screen stays under the prompt, a picture too: in
        // a graphics mode the console draws the prompt into it, yellow on
        // red, and the front ends show those cells in the text colours
        // whatever palette the child left.
        ResetScreenWindow();
        MoveCursor(10, 24);
        SetTextBackground(4);
        WriteText("Press Any Key to return to Tessarin Menu");
        // A special key arrives as 0 and a second code; both are taken so that the second doesn't
        // reach the menu as a key of its own.
        if (ReadKey() == 0) ReadKey();
    }
    // The saved area holds text cells, so the text mode must be back before they are restored.
    BackToTextMode();
    RestoreArea(Tessarin.ScreenSaveArea, 1, 1, 80, 25);

    switch (startError) {
    case DosFileNotFound:
        ShowMessage("ERROR! File Not Found: ", path.View());
        break;
    case DosNoMemory:
        ShowMessage("ERROR! Out Of Memory");
        break;
    case DosBadEnvironment:
        ShowMessage("ERROR! Invalid Environment! (?)");
        break;
    case DosBadFormat:
        ShowMessage("ERROR! Program may be corrupted: ", path.View());
        break;
    default:
        break;
    }
}
