// The last child's exit code, as RunProgram left it on either target.
#include "platform/dos/dos.h"
#include "platform/dos/inner/runtime.h"
#include "platform/machine/machine.h"

namespace {

// On the machine it ran on: a new machine has started no child yet.
struct ChildEnd {
    uint32_t generation = 0;
    uint16_t code = 0;
};
ChildEnd lastChild;

} // namespace

void SetChildExitCode(uint16_t code) {
    lastChild = {MachineGeneration(), code};
}

uint16_t ChildExitCode() {
    return lastChild.generation == MachineGeneration() ? lastChild.code : 0;
}
