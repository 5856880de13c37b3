/*
 * Hands the command line and RunVortle to the host's RunOnMachine.
 */
#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "vortle/program.h"

PROGRAM_MEMORY_NEED(96);

int main(int c, char** v) {
    return RunOnMachine(c, v, RunVortle);
}
