/*
 * Runs one program of the disk inside the browser page. RunPage reads the settings, settles on a
 * program name, creates the machine, opens the canvas front end and hands over to RunProgram,
 * whose result goes to the page's script. Refusals before the machine exists return 2; failures
 * after it return 1.
 */
#include "platform/host/page.h"

#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/display/canvas/canvas.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"
#include "platform/dos/printer.h"
#include "platform/dos/unwind.h"
#include "platform/host/host.h"
#include "platform/host/settings.h"
#include "platform/machine/machine.h"
#include "platform/video/console.h"

namespace {

// The hook is optional: on a page that sets no vpcShowLine the line is dropped.
EM_JS(void, ShowPageLine, (const char* line), {
    if (Module.vpcShowLine) Module.vpcShowLine(UTF8ToString(line));
});

// The page shows a program's end (and a way to start again) as it likes.
EM_JS(void, TellPageEnded, (const char* name, int code, int broken), {
    if (Module.vpcEnded) Module.vpcEnded(UTF8ToString(name), code, broken != 0);
});

} // namespace

// A program's start in the page: on the page's machine, as a program a
// parent started natively attaches to its parent's; its end unwinds to
// RunProgram.
int RunOnMachine(int argc, char** argv, void (*programMain)()) {
    SetProgramArguments(argc, argv);
    ResetConsole();
    programMain();
    EndProgram(0);
}

int RunPage(std::span<const LinkedProgram> programs) {
    Settings asked;
    std::string error;
    if (!LoadSettings(asked, error)) {
        ShowPageLine(error.c_str());
        return 2;
    }
    SetLinkedPrograms(programs);
    const char* program = SettingAsSet("VPC_PROGRAM");
    std::string name = program != nullptr ? program : "TESSARIN.EXE";
    // The match against the linked programs below is exact, so case and extension are settled
    // first: tessarin becomes TESSARIN, then TESSARIN.EXE.
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (name.find('.') == std::string::npos) name += ".EXE";
    // The names are gathered during the search, so a refusal can list what the disk holds.
    std::string names;
    bool known = false;
    for (const LinkedProgram& p : programs) {
        names += names.empty() ? "" : ", ";
        names += p.fileName;
        known = known || name == p.fileName;
    }
    if (!known || name.find_first_of("\\/:") != std::string::npos) {
        ShowPageLine(
            ("vpc: program=" + name + " is not a program of the disk; it holds " + names).c_str());
        return 2;
    }

    CreateMachine(asked.machine);
    ConnectPrinterPort(PrinterPortStatus);
    UnwindProgramEnds();
    if (!CanvasFrontEnd().open(asked.frontEnds, error)) {
        ShowPageLine(error.c_str());
        return 1;
    }
    ResetConsole();
    RunProgram("A:\\" + name, "");
    if (LastDosError() != 0) {
        ShowPageLine(
            ("vpc: " + name + " cannot start (DOS error " + std::to_string(LastDosError()) + ")")
                .c_str());
        return 1;
    }
    // The low byte is the exit code and the bits above it tell how the program ended: 0x0103 gives
    // code 3 and broken true, 0x0003 gives code 3 and broken false.
    const int code = ChildExitCode() & 0xFF;
    TellPageEnded(name.c_str(), code, ChildExitCode() >> 8 == 1);
    return code;
}
