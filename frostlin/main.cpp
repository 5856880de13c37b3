#include "frostlin/flow.h"
#include "platform/host/host.h"

int main(int c, char** v) {
    return RunOnMachine(c, v, FrostlinMain);
}
