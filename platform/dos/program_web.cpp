// Child programs in the page: the program file on drive A: names one of the
// programs linked into the module, which runs as a call on this machine.
// Its EndProgram or run-time error unwinds back here, so it ends that
// program alone and its parent goes on, as a DOS parent did.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>
#include <string>

#include "platform/base/codepage437.h"
#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"
#include "platform/dos/inner/dospath.h"
#include "platform/dos/inner/runtime.h"
#include "platform/dos/linked_programs.h"
#include "platform/dos/unwind.h"
#include "platform/machine/governor.h"
#include "platform/machine/machine.h"
#include "platform/machine/pause_web.h"
#include "platform/video/console.h"

namespace {

std::span<const LinkedProgram> linked;

// Ctrl+Break ends the program running now, as the signal ended its process.
struct ProgramBroken {};
[[noreturn]] void BreakTheProgram() {
    throw ProgramBroken{};
}

// How a child ended, as DOS tells it: the way in the high byte.
constexpr uint16_t EndedByBreak = 1;

const LinkedProgram* LinkedProgramOf(const std::string& hostPath) {
    const std::size_t slash = hostPath.rfind('/');
    std::string name = hostPath.substr(slash == std::string::npos ? 0 : slash + 1);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const LinkedProgram& p : linked)
        if (name == p.fileName) return &p;
    return nullptr;
}

// OwnProgramPath reads the running program's file where the host keeps it;
// in the page that is a link the start of each program points anew.
constexpr const char* OwnFileLink = "/proc/self/exe";

void PointOwnFileAt(const std::string& hostPath) {
    unlink(OwnFileLink);
    if (!hostPath.empty()) symlink(hostPath.c_str(), OwnFileLink);
}

std::string OwnFile() {
    char buffer[4096];
    const ssize_t n = readlink(OwnFileLink, buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// The DOS exit code of the program's run: its own code in the low byte, how
// it ended in the high byte.
uint16_t RunToItsEnd(const LinkedProgram& program) {
    try {
        const int code = ExitCodeOfCall([&] {
            std::string name = program.fileName;
            char* argv[] = {name.data(), nullptr};
            program.main(1, argv);
            EndProgram(0);
        });
        return static_cast<uint16_t>(code & 0xFF);
    } catch (const ProgramBroken&) {
        return EndedByBreak << 8;
    }
}

} // namespace

void SetLinkedPrograms(std::span<const LinkedProgram> programs) {
    linked = programs;
    SetBreakHook(BreakTheProgram);
}

uint16_t CheckProgramFile(const std::string& hostPath) {
    struct stat s;
    if (stat(hostPath.c_str(), &s) != 0)
        return errno == ENOENT ? MissingPathCode(hostPath) : DosPathNotFound;
    if (!S_ISREG(s.st_mode) || LinkedProgramOf(hostPath) == nullptr) return DosBadFormat;
    return 0;
}

void RunProgram(std::string_view path, std::string_view arguments) {
    (void)arguments; // no program of the disk reads its command tail
    SetChildExitCode(0);
    std::string hostPath;
    if (!HostPathOf(path, hostPath)) {
        SetLastDosError(DosPathNotFound);
        return;
    }
    if (const uint16_t code = CheckProgramFile(hostPath); code != 0) {
        SetLastDosError(code);
        return;
    }
    const LinkedProgram& program = *LinkedProgramOf(hostPath);
    if (program.memoryKb * 1024 > FreeMemory()) {
        SetLastDosError(DosNoMemory);
        return;
    }
    // What a DOS program's run-time keeps of its own starts afresh for the
    // child and comes back for the parent, as two processes would have it.
    const std::string parentFile = OwnFile();
    const uint8_t parentAttribute = TextAttribute();
    const bool parentChecking = IoChecking();
    PointOwnFileAt(hostPath);
    if (program.fresh != nullptr) program.fresh();
    ResetConsole();
    SetIoChecking(true);
    const uint16_t ended = RunToItsEnd(program);
    ClosePrinter();
    PointOwnFileAt(parentFile);
    ResetConsole();
    SetTextAttribute(parentAttribute);
    SetIoChecking(parentChecking);
    SetChildExitCode(ended);
    ResyncGovernor();
    SetLastDosError(0);
}
