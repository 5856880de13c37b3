/*
 * Keeps copies of the program's arguments without argv[0], numbered from 1; a number outside the
 * range gives an empty string.
 */
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"

namespace {

std::vector<std::string> arguments;

} // namespace

void SetProgramArguments(int argc, char** argv) {
    arguments.clear();
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i)
        arguments.emplace_back(argv[i]);
}

int ProgramArgumentCount() {
    return static_cast<int>(arguments.size());
}

std::string ProgramArgument(int n) {
    if (n < 1 || n > ProgramArgumentCount()) return {};
    // Argument 1 is element 0.
    return arguments[static_cast<std::size_t>(n - 1)];
}
