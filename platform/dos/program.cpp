// Child programs: a program file of the disk is a host executable, started
// on this same machine (it inherits the machine's descriptors and finds them
// named in its environment), so it draws on the screen the parent sees.
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/host_hooks.h"
#include "platform/dos/inner/beneath.h"
#include "platform/dos/inner/dospath.h"
#include "platform/dos/inner/runtime.h"
#include "platform/machine/governor.h"
#include "platform/machine/machine.h"

extern char** environ;

namespace {

constexpr std::string_view MachineVariable = "VPC_MACHINE_FD=";

// How a child ended, as DOS tells it: the exit code in the low byte, the
// way it ended in the high byte.
constexpr uint16_t EndedNormally = 0;
constexpr uint16_t EndedByBreak = 1;
constexpr uint16_t EndedByFault = 2;

uint16_t DosExitCodeOf(int status) {
    if (WIFEXITED(status))
        return static_cast<uint16_t>(EndedNormally << 8 | (WEXITSTATUS(status) & 0xFF));
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) return EndedByBreak << 8;
    return EndedByFault << 8;
}

uint16_t SpawnErrorCode(int error) {
    switch (error) {
    case ENOMEM:
    case EAGAIN:
        return DosNoMemory;
    case E2BIG:
        return DosBadEnvironment;
    case ENOENT:
        return DosFileNotFound;
    default:
        return DosBadFormat;
    }
}

// Waits for the child without being cut short by a signal. A child that
// cannot be waited for any more has vanished, which DOS would call a fault.
uint16_t WaitForChild(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return EndedByFault << 8;
    }
    return DosExitCodeOf(status);
}

// The memory need a program file carries (see PROGRAM_MEMORY_NEED), in
// bytes; 0 for a file that states none (a script, a foreign program).
uint32_t MemoryNeedOf(const std::string& hostPath) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    auto readAt = [fd](void* to, std::size_t size, uint64_t offset) {
        return pread(fd, to, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
    };
    uint32_t need = 0;
    Elf64_Ehdr header;
    if (readAt(&header, sizeof header, 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr) &&
        header.e_shstrndx < header.e_shnum) {
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        Elf64_Shdr& names = sections[header.e_shstrndx];
        if (readAt(sections.data(), sections.size() * sizeof(Elf64_Shdr), header.e_shoff) &&
            names.sh_size < (1u << 20)) {
            std::string nameTable(names.sh_size, '\0');
            constexpr std::string_view wanted = ".vpc_memory_need";
            if (readAt(nameTable.data(), nameTable.size(), names.sh_offset)) {
                for (const Elf64_Shdr& section : sections) {
                    if (section.sh_name >= nameTable.size() ||
                        std::string_view(nameTable.c_str() + section.sh_name) != wanted ||
                        section.sh_size < sizeof(ProgramMemoryNeed))
                        continue;
                    ProgramMemoryNeed note;
                    if (readAt(&note, sizeof note, section.sh_offset) &&
                        std::memcmp(note.mark, "VPCMEMKB", 8) == 0 && note.kilobytes <= 1024)
                        need = note.kilobytes * 1024;
                    break;
                }
            }
        }
    }
    close(fd);
    return need;
}

// The host file a DOS program path names, found beneath its drive as
// every DOS file is: a link that leads off the drive is a program that is
// not there. Started by the place it was found at, so that no link changed
// meanwhile can send the start elsewhere. 0, or the DOS code.
uint16_t ProgramFileOf(std::string_view dosPath, std::string& hostPath) {
    DrivePath path;
    if (!DrivePathOf(dosPath, path)) return DosPathNotFound;
    const int fd = OpenBeneath(path, O_PATH);
    if (fd < 0) return errno == ENOENT ? MissingPathCode(path) : DosPathNotFound;
    char found[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), found, sizeof found - 1);
    close(fd);
    hostPath =
        n > 0 && found[0] == '/' ? std::string(found, static_cast<std::size_t>(n)) : path.Host();
    return 0;
}

} // namespace

uint16_t CheckProgramFile(const std::string& hostPath) {
    struct stat s;
    if (stat(hostPath.c_str(), &s) != 0)
        return errno == ENOENT ? MissingPathCode(hostPath) : DosPathNotFound;
    // Root may run anything; a file nobody may execute is still no program.
    if (!S_ISREG(s.st_mode) || (s.st_mode & 0111) == 0 || access(hostPath.c_str(), X_OK) != 0)
        return DosBadFormat;
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return DosBadFormat;
    unsigned char magic[4] = {};
    const ssize_t n = read(fd, magic, sizeof magic);
    close(fd);
    const bool elf = n == 4 && std::memcmp(magic,
                                           "\x7f"
                                           "ELF",
                                           4) == 0;
    const bool script = n >= 2 && magic[0] == '#' && magic[1] == '!';
    return (elf || script) ? 0 : DosBadFormat;
}

uint16_t SpawnOnMachine(const std::string& hostPath, std::string_view arguments, pid_t& pid,
                        bool breakIgnoredBefore) {
    // The command tail becomes separate arguments; no shell ever sees it.
    std::vector<std::string> words{hostPath};
    for (std::size_t i = 0; i < arguments.size();) {
        while (i < arguments.size() && (arguments[i] == ' ' || arguments[i] == '\t'))
            ++i;
        std::size_t end = i;
        while (end < arguments.size() && arguments[end] != ' ' && arguments[end] != '\t')
            ++end;
        if (end > i) words.emplace_back(arguments.substr(i, end - i));
        i = end;
    }
    for (const std::string& w : words)
        if (w.find('\0') != std::string::npos) return DosBadEnvironment;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    // The child attaches to this machine, never to one a grandparent named.
    std::vector<char*> envp;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::string_view(*e).substr(0, MachineVariable.size()) != MachineVariable)
            envp.push_back(*e);
    std::string machineEntry = HaveMachine() ? MachineEnvironmentEntry() : "";
    if (!machineEntry.empty()) envp.push_back(machineEntry.data());
    envp.push_back(nullptr);

    // The parent ignores Ctrl+Break while it waits; the child must not
    // inherit that, nor a blocked signal mask. What was ignored when the
    // first program started (nohup, a background job) stays ignored.
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return DosNoMemory;
    sigset_t defaults, none;
    sigemptyset(&defaults);
    if (!breakIgnoredBefore) sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGPIPE);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const int error =
        posix_spawn(&pid, hostPath.c_str(), nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    return error == 0 ? 0 : SpawnErrorCode(error);
}

void RunProgram(std::string_view path, std::string_view arguments) {
    SetChildExitCode(0);
    std::string hostPath;
    if (const uint16_t code = ProgramFileOf(path, hostPath); code != 0) {
        SetLastDosError(code);
        return;
    }
    if (const uint16_t code = CheckProgramFile(hostPath); code != 0) {
        SetLastDosError(code);
        return;
    }
    // As DOS did: a program that does not fit in the free memory is not started.
    if (MemoryNeedOf(hostPath) > FreeMemory()) {
        SetLastDosError(DosNoMemory);
        return;
    }

    // Ctrl+Break belongs to the child while it runs: the parent's own
    // handler is set aside so that the break ends the child alone.
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &saved);

    pid_t pid = -1;
    const uint16_t code = SpawnOnMachine(hostPath, arguments, pid, saved.sa_handler == SIG_IGN);
    if (code == 0) {
        Machine* m = HaveMachine() ? &TheMachine() : nullptr;
        // The window's title names the child while it runs, by its own file name.
        const std::string parentName = m ? RunningProgramName(*m) : std::string();
        if (m) {
            SetRunningProgramName(*m, std::filesystem::path(hostPath).filename().c_str());
            m->foregroundPid.store(pid);
        }
        SetChildExitCode(WaitForChild(pid));
        if (m) {
            m->foregroundPid.store(getpid());
            SetRunningProgramName(*m, parentName.c_str());
        }
    }
    sigaction(SIGINT, &saved, nullptr);
    // The parent did nothing while the child ran; it owes the governor no time.
    ResyncGovernor();
    SetLastDosError(code);
}
