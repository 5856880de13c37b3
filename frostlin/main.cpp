/*
 * Starts FrostlinMain through RunOnMachine, which gets the command line and returns the exit
 * status.
 */
#include "frostlin/flow.h"
#include "platform/dos/dos.h"
#include "platform/host/host.h"

PROGRAM_MEMORY_NEED(112);

int main(int c, char** v) {
    return RunOnMachine(c, v, FrostlinMain);
}
