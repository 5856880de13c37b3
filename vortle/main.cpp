#include "platform/host/host.h"
#include "vortle/program.h"

int main(int c, char** v) {
    return RunOnMachine(c, v, VortleMain);
}
