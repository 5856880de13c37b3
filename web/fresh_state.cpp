// A program's own records as a new process of it has them. Natively every
// run of a program file is a new process; in the module the records of a
// program Tessarin ran before are still there, so each run starts from these.
#include "frostlin/frostlin.h"
#include "frostlin/growth.h"
#include "tessarin/tessarin.h"
#include "vortle/vortle.h"

void FreshTessarin() {
    Tessarin = TessarinState{};
}

void FreshVortle() {
    ResetVortleState();
}

void FreshFrostlin() {
    ReleaseFigure();
    Frostlin = FrostlinState{};
}
