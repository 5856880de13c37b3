// The page's module: every program file of the disk linked in, each by its
// own main (renamed by the build, see CMakeLists.txt), started on one machine
// by the page's own start.
#include "platform/host/page.h"

int TessarinProgramFile(int argc, char** argv);
int VortleProgramFile(int argc, char** argv);
int FrostlinProgramFile(int argc, char** argv);
int CaromyProgramFile(int argc, char** argv);
int DunelotProgramFile(int argc, char** argv);
int PipewynProgramFile(int argc, char** argv);
// Each program's records as a new process of it has them (fresh_state.cpp).
void FreshTessarin();
void FreshVortle();
void FreshFrostlin();

namespace {

// The memory needs are what each program file states natively (its main's
// PROGRAM_MEMORY_NEED), so RunProgram refuses the same starts in the page.
constexpr LinkedProgram programs[] = {
    {"TESSARIN.EXE", TessarinProgramFile, 48, FreshTessarin},
    {"VORTLE.EXE", VortleProgramFile, 96, FreshVortle},
    {"FROSTLIN.EXE", FrostlinProgramFile, 112, FreshFrostlin},
    {"CAROMY.EXE", CaromyProgramFile, 32},
    {"DUNELOT.EXE", DunelotProgramFile, 32},
    {"PIPEWYN.EXE", PipewynProgramFile, 32},
};

} // namespace

int main() {
    return RunPage(programs);
}
