#include "vortle/vortle.h"

VortleState Vortle;

void ResetVortleState() {
    Vortle = VortleState{};
}
