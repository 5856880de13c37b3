// What the DOS services hand the program's end: a device they opened that
// must be closed, its failure reported, before the program ends.
#pragma once

// The printer registers its close when it first opens or is asked about;
// EndProgram then calls it, so the end of a program needs no knowledge of
// the devices (and they, in reporting a failure, may end the program).
void CloseAtProgramEnd(void (*close)());
