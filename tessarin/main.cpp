#include "platform/host/host.h"
#include "tessarin/launcher.h"

int main(int c, char** v) {
    return RunOnMachine(c, v, RunLauncher);
}
