/*
 * Starts the machine with RunLauncher as the program it runs.
 */
#include "platform/dos/dos.h"
#include "platform/host/host.h"
#include "tessarin/launcher.h"

PROGRAM_MEMORY_NEED(48);

int main(int c, char** v) {
    return RunOnMachine(c, v, RunLauncher);
}
