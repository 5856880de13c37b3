// The page's module: every program of the disk linked in, started on one
// machine by the page's own start.
#include "platform/host/page.h"

// Each program's whole run, as its own main calls it. Declared here rather
// than by the programs' headers, whose own names (QuitCommand, ...) are
// each program's and meet only in this file.
void RunLauncher();
void VortleMain();
void FrostlinMain();

namespace {

// The memory needs are what each program file states natively (its main's
// PROGRAM_MEMORY_NEED), so RunProgram refuses the same starts in the page.
constexpr LinkedProgram programs[] = {
    {"TESSARIN.EXE", RunLauncher, 48},
    {"VORTLE.EXE", VortleMain, 96},
    {"FROSTLIN.EXE", FrostlinMain, 112},
};

} // namespace

int main() {
    return RunPage(programs);
}
