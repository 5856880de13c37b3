// The page's tests' own module: Tessarin, with the front ends' test program
// (the probe) as the program file PIPEWYN.EXE, so that a child can end the
// ways no program of the disk ends on demand (a run-time error). Only the
// page's tests build it; the page itself holds the disk's programs only.
#include "platform/host/page.h"

int TessarinProgramFile(int argc, char** argv);
int ProbeProgramFile(int argc, char** argv);
uint32_t TessarinProgramFileMemoryNeed();
void FreshTessarin();

namespace {

// The probe states no memory need, so it starts in any memory, as natively.
const LinkedProgram programs[] = {
    {"TESSARIN.EXE", TessarinProgramFile, TessarinProgramFileMemoryNeed(), FreshTessarin},
    {"PIPEWYN.EXE", ProbeProgramFile, 0},
};

} // namespace

int main() {
    return RunPage(programs);
}
