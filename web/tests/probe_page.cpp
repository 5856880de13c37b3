// The page's tests' own module: Tessarin, with the front ends' test program
// (the probe) as the program file PIPEWYN.EXE, so that a child can end the
// ways no program of the disk ends on demand (a run-time error). Only the
// page's tests build it; the page itself holds the disk's programs only.
#include "platform/host/page.h"

int TessarinProgramFile(int argc, char** argv);
int ProbeProgramFile(int argc, char** argv);
void FreshTessarin();

namespace {

constexpr LinkedProgram programs[] = {
    {"TESSARIN.EXE", TessarinProgramFile, 48, FreshTessarin},
    {"PIPEWYN.EXE", ProbeProgramFile, 32},
};

} // namespace

int main() {
    return RunPage(programs);
}
