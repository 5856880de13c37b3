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
// What each program file states with PROGRAM_MEMORY_NEED, so RunProgram
// refuses the same starts in the page as natively.
uint32_t TessarinProgramFileMemoryNeed();
uint32_t VortleProgramFileMemoryNeed();
uint32_t FrostlinProgramFileMemoryNeed();
uint32_t CaromyProgramFileMemoryNeed();
uint32_t DunelotProgramFileMemoryNeed();
uint32_t PipewynProgramFileMemoryNeed();
// Each program's records as a new process of it has them (fresh_state.cpp).
void FreshTessarin();
void FreshVortle();
void FreshFrostlin();

namespace {

const LinkedProgram programs[] = {
    {"TESSARIN.EXE", TessarinProgramFile, TessarinProgramFileMemoryNeed(), FreshTessarin},
    {"VORTLE.EXE", VortleProgramFile, VortleProgramFileMemoryNeed(), FreshVortle},
    {"FROSTLIN.EXE", FrostlinProgramFile, FrostlinProgramFileMemoryNeed(), FreshFrostlin},
    {"CAROMY.EXE", CaromyProgramFile, CaromyProgramFileMemoryNeed()},
    {"DUNELOT.EXE", DunelotProgramFile, DunelotProgramFileMemoryNeed()},
    {"PIPEWYN.EXE", PipewynProgramFile, PipewynProgramFileMemoryNeed()},
};

} // namespace

int main() {
    return RunPage(programs);
}
