#include "frostlin/flow.h"
#include "platform/host.h"

int main(int c, char** v) {
    return RunOnMachine(c, v, FrostlinMain);
}
