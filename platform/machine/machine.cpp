/*
 * Creates, attaches and drops the shared mapping that holds the machine record, and gives the rest
 * of the program its way into it. The host makes the record with CreateMachine and names its
 * descriptors in an environment entry; a child reads that entry in AttachMachine and maps the same
 * record. Both fill one process-wide attachment, which memory and port access go through, so one
 * of them has to run first. The functions that are handed a Machine or a GraphicsText work on that
 * argument instead.
 */
#include "platform/machine/machine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "platform/base/adapter_look.h"

namespace {

constexpr uint32_t MachineMagic = 0x43505620; // " VPC"
constexpr uint32_t MachineVersion = 5;

// What this process holds of its machine. A default one stands for no machine: HaveMachine tests
// the pointer, and DestroyMachine goes back to this state by assigning a fresh Attachment.
struct Attachment {
    Machine* machine = nullptr;
    bool host = false;
    int memoryFd = -1;
    int aliveReadFd = -1;  // inherited by children; reads EOF once the host is gone
    int aliveWriteFd = -1; // host only, never inherited
    char environmentEntry[64] = {};
};

Attachment attachment;
uint32_t generation = 0;
uint8_t (*printerPortStatus)() = nullptr;

// Slots fill from the front and are not freed, so the first null one ends the list.
constexpr int MaxListeners = 8;
void (*listeners[MaxListeners])() = {};

// Where a real-mode address lands in the machine, or nullptr.
uint8_t* AddressOf(uint16_t segment, uint16_t offset) {
    // The sum is kept in 32 bits and does not wrap at 1 MB. B800:0010 gives 0xB8010, which is
    // index 0x8010 of videoRam.
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    Machine& m = *attachment.machine;
    if (linear >= VideoRamBase && linear < VideoRamBase + VideoRamSize)
        return &m.videoRam[linear - VideoRamBase];
    return nullptr;
}

// The BIOS data area is read-only here; the kit reads the printer port base.
bool BiosDataWord(uint32_t linear, uint16_t& value) {
    // Only the even address of the word matches, so PeekByte clears bit 0 before it asks.
    if (linear == 0x408) {
        value = ParallelPortBase;
        return true;
    }
    return false;
}

void MapMachine(int fd) {
    void* p = mmap(nullptr, sizeof(Machine), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        std::perror("vpc: cannot map the machine");
        std::_Exit(1);
    }
    attachment.machine = static_cast<Machine*>(p);
}

// An attached program must not outlive its host: one thread sleeps in poll()
// on the liveness pipe and ends the program when the host's end closes.
void WatchHost(int fd) {
    std::thread([fd] {
        for (;;) {
            // A hang-up wakes poll although only POLLIN is asked for; read then returns 0 for the
            // closed pipe, and the program ends.
            pollfd p{fd, POLLIN, 0};
            int n = poll(&p, 1, -1);
            if (n < 0 && errno == EINTR) continue;
            char c;
            if (n > 0 && read(fd, &c, 1) <= 0) std::_Exit(1);
            if (n < 0) return;
        }
    }).detach();
}

// A signal nobody else sends, so that an ending parent reads as the end of
// the host does: exit code 1.
int ParentGoneSignal() {
    return SIGRTMIN + 1;
}

// Runs as a signal handler, where _exit may be called but exit, with its atexit work, may not.
void EndWithParent(int) {
    _exit(1);
}

} // namespace

Machine& TheMachine() {
    return *attachment.machine;
}
bool HaveMachine() {
    return attachment.machine != nullptr;
}
bool IsMachineHost() {
    return attachment.host;
}

void ConnectPrinterPort(uint8_t (*status)()) {
    printerPortStatus = status;
}

uint32_t MachineGeneration() {
    return generation;
}

// Because slots fill from the front, a function already registered is met before a free slot, so
// it is never entered twice. A ninth different function aborts the program.
void CallWhenMachineGoes(void (*forget)()) {
    for (auto& listener : listeners) {
        if (listener == forget) return;
        if (listener == nullptr) {
            listener = forget;
            return;
        }
    }
    std::fprintf(stderr, "vpc: too many listeners for the machine's end\n");
    std::abort();
}

void CreateMachine(const MachineSettings& asked) {
    const MachineSettings settings = asked; // may be the old machine's, which goes now
    DestroyMachine();
    ++generation;
    int fd = memfd_create("vpc-machine", 0); // inherited by children on purpose
    // A new memory file is empty; it needs the record's full size before the mapping can be
    // touched.
    if (fd < 0 || ftruncate(fd, sizeof(Machine)) != 0) {
        std::perror("vpc: cannot create the machine");
        std::_Exit(1);
    }
    MapMachine(fd);
    Machine* m = new (attachment.machine) Machine{};
    m->magic = MachineMagic;
    m->version = MachineVersion;
    m->settings = settings;
    m->foregroundPid = getpid();
    SetRunningProgramName(*m, program_invocation_short_name);
    attachment.host = true;
    attachment.memoryFd = fd;

    int alive[2];
    if (pipe(alive) != 0) {
        std::perror("vpc: cannot create the machine");
        std::_Exit(1);
    }
    // Programs started by exec must not keep the write end: with a copy open in a child, the pipe
    // would not reach end of file when the host dies, and WatchHost would sleep on.
    fcntl(alive[1], F_SETFD, FD_CLOEXEC);
    attachment.aliveReadFd = alive[0];
    attachment.aliveWriteFd = alive[1];
    // The third number is this process's id, which the child compares with its own parent's id.
    std::snprintf(attachment.environmentEntry, sizeof attachment.environmentEntry,
                  "VPC_MACHINE_FD=%d,%d,%d", fd, alive[0], static_cast<int>(getpid()));
    // Comes after the settings are stored, since the reset reads the adapter and printer from
    // them.
    ResetMachine();
}

bool AttachMachine() {
    const char* name = std::getenv("VPC_MACHINE_FD");
    if (name == nullptr) return false;
    int fd = -1, aliveFd = -1, parent = 0;
    const int fields = std::sscanf(name, "%d,%d,%d", &fd, &aliveFd, &parent);
    struct stat machineFile {};
    // Two numbers are enough, the parent's id being optional. The size is checked because touching
    // a mapped page beyond the end of its file raises SIGBUS.
    if (fields < 2 || fcntl(fd, F_GETFD) < 0 || fstat(fd, &machineFile) != 0 ||
        machineFile.st_size < static_cast<off_t>(sizeof(Machine))) {
        std::fprintf(stderr, "vpc: VPC_MACHINE_FD does not name a machine\n");
        std::_Exit(2);
    }
    // A program ends with the program that started it, as on DOS: the
    // kernel ends this one when its parent goes, and a parent already gone
    // before that was asked for shows as a parent of another number.
    if (fields == 3) {
        struct sigaction action {};
        action.sa_handler = EndWithParent;
        sigemptyset(&action.sa_mask);
        // The handler is installed before the signal is asked for; the default action would kill
        // the program by signal rather than end it with exit code 1.
        sigaction(ParentGoneSignal(), &action, nullptr);
        prctl(PR_SET_PDEATHSIG, ParentGoneSignal());
        if (getppid() != parent) std::_Exit(1);
    }
    ++generation;
    MapMachine(fd);
    if (attachment.machine->magic != MachineMagic ||
        attachment.machine->version != MachineVersion) {
        std::fprintf(stderr, "vpc: VPC_MACHINE_FD names a machine of another version\n");
        std::_Exit(2);
    }
    attachment.host = false;
    attachment.memoryFd = fd;
    attachment.aliveReadFd = aliveFd;
    // Carries this process's id instead of the parent's, so that a program started from here is
    // tied to this one.
    std::snprintf(attachment.environmentEntry, sizeof attachment.environmentEntry,
                  "VPC_MACHINE_FD=%d,%d,%d", fd, aliveFd, static_cast<int>(getpid()));
    WatchHost(aliveFd);
    return true;
}

void DestroyMachine() {
    if (attachment.machine == nullptr) return;
    // Listeners run while the record is still mapped, as they may hold pointers into it.
    for (auto listener : listeners)
        if (listener != nullptr) listener();
    munmap(attachment.machine, sizeof(Machine));
    if (attachment.memoryFd >= 0) close(attachment.memoryFd);
    // An attached process leaves its read end open, since the WatchHost thread still polls it.
    if (attachment.host) {
        close(attachment.aliveReadFd);
        close(attachment.aliveWriteFd);
    }
    attachment = Attachment{};
}

// Needs a machine and its settings; the settings, the counters and the running program's name stay
// as they are.
void ResetMachine() {
    Machine& m = TheMachine();
    const bool mono = m.settings.adapter == Adapter::Mono;
    m.startupMode = mono ? MonoTextMode : ColourTextMode;
    m.displayMode = m.startupMode;
    m.activePage = 0;
    BlankVideoRam(m);
    std::memset(m.frame, 0, sizeof m.frame);
    std::memcpy(m.palette, StandardPalette, sizeof StandardPalette);
    std::memset(m.cursorColumn, 0, sizeof m.cursorColumn);
    std::memset(m.cursorRow, 0, sizeof m.cursorRow);
    m.cursorShape = mono ? 0x0B0C : 0x0607;
    // Empties the ring by moving the head up to the tail; the key words themselves stay in place.
    m.keyHead.store(m.keyTail.load());
    m.printerStatus =
        std::strcmp(m.settings.printer, "off") == 0 ? PrinterStatusOff : PrinterStatusReady;
}

// Covers the whole window, mono and colour pages alike, as (character, attribute) pairs. Clearing
// the drawn flags is enough to forget the picture's text, because GraphicsTextAt looks at them
// before the cells.
void BlankVideoRam(Machine& m) {
    for (uint32_t i = 0; i < VideoRamSize; i += 2) {
        m.videoRam[i] = ' ';
        m.videoRam[i + 1] = 0x07;
    }
    std::memset(m.graphicsText.drawn, 0, sizeof m.graphicsText.drawn);
}

// Leaves character and attribute untouched when it returns false. Row 2, column 5 is cell 165,
// held in bytes 330 and 331.
bool GraphicsTextAt(const GraphicsText& text, int row, int column, uint8_t& character,
                    uint8_t& attribute) {
    if (row < 0 || row >= ScreenRows || column < 0 || column >= ScreenColumns) return false;
    const int cell = row * ScreenColumns + column;
    if (text.drawn[cell] == 0) return false;
    character = text.cells[cell * 2];
    attribute = text.cells[cell * 2 + 1];
    return true;
}

bool AnyGraphicsText(const GraphicsText& text) {
    for (const uint8_t drawn : text.drawn)
        if (drawn != 0) return true;
    return false;
}

void PutGraphicsText(GraphicsText& text, int row, int column, uint8_t character,
                     uint8_t attribute) {
    if (row < 0 || row >= ScreenRows || column < 0 || column >= ScreenColumns) return;
    const int cell = row * ScreenColumns + column;
    text.cells[cell * 2] = character;
    text.cells[cell * 2 + 1] = attribute;
    text.drawn[cell] = 1;
}

void DropGraphicsText(GraphicsText& text, int left, int top, int right, int bottom) {
    constexpr int CellWidth = GraphicsWidth / ScreenColumns,
                  CellHeight = GraphicsHeight / ScreenRows;
    static_assert(CellWidth * ScreenColumns == GraphicsWidth &&
                      CellHeight * ScreenRows == GraphicsHeight,
                  "the text cells tile the picture");
    // Empty boxes and those wholly outside have to go before the clamping, which would otherwise
    // pull a box left of the picture onto column 0.
    if (left > right || top > bottom || right < 0 || bottom < 0 || left >= GraphicsWidth ||
        top >= GraphicsHeight)
        return;
    // Cells are 8 by 14 pixels, and both edges count as touched: pixels (10, 20) to (30, 40) clear
    // columns 1 to 3 of rows 1 and 2.
    left = std::max(left, 0) / CellWidth;
    top = std::max(top, 0) / CellHeight;
    right = std::min(right, GraphicsWidth - 1) / CellWidth;
    bottom = std::min(bottom, GraphicsHeight - 1) / CellHeight;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            text.drawn[row * ScreenColumns + column] = 0;
}

// Points into the attachment itself, so the text changes with the next create, attach or destroy.
const char* MachineEnvironmentEntry() {
    return attachment.environmentEntry;
}

uint8_t PeekByte(uint16_t segment, uint16_t offset) {
    if (uint8_t* p = AddressOf(segment, offset)) return *p;
    uint16_t word;
    const uint32_t linear = (static_cast<uint32_t>(segment) << 4) + offset;
    // The low byte lies at the even address: 0040:0008 reads 0x78 and 0040:0009 reads 0x03.
    if (BiosDataWord(linear & ~1u, word)) return (linear & 1) ? word >> 8 : word & 0xFF;
    return 0xFF;
}

void PokeByte(uint16_t segment, uint16_t offset, uint8_t value) {
    if (uint8_t* p = AddressOf(segment, offset)) *p = value;
}

// Low byte first. The second offset wraps within the segment, so a word at offset FFFF takes its
// high byte from offset 0000.
uint16_t PeekWord(uint16_t segment, uint16_t offset) {
    return static_cast<uint16_t>(PeekByte(segment, offset) |
                                 (PeekByte(segment, static_cast<uint16_t>(offset + 1)) << 8));
}

void PokeWord(uint16_t segment, uint16_t offset, uint16_t value) {
    PokeByte(segment, offset, static_cast<uint8_t>(value));
    PokeByte(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

uint8_t PortIn(uint16_t port) {
    Machine& m = TheMachine();
    if (port == RetraceStatusPort) {
        // Alternate the retrace and display-enable bits so every wait ends.
        const uint32_t n = m.retraceCounter.fetch_add(1, std::memory_order_relaxed);
        return (n & 1) ? 0x09 : 0x00;
    }
    // A printer that cannot take a byte (its file cannot be written) shows
    // as one switched off, so a program asks before it prints, not after.
    if (port == ParallelPortBase + 1)
        return printerPortStatus != nullptr ? printerPortStatus() : m.printerStatus;
    return 0xFF;
}

uint16_t TextSegmentOfMode(uint8_t mode) {
    return mode == MonoTextMode ? MonoTextSegment : ColourTextSegment;
}

const uint8_t* VisibleTextPage(const Machine& m) {
    if (m.displayMode == MonoTextMode) return &m.videoRam[0];
    const uint32_t page = m.activePage & 7;
    // Colour pages start at index 0x8000, so page 2 begins at 0xA000. The mask keeps the page in 0
    // to 7, and page 7 ends exactly at the end of videoRam.
    return &m.videoRam[(ColourTextSegment << 4) - VideoRamBase + page * TextPageBytes];
}

void SetRunningProgramName(Machine& m, const char* name) {
    char bytes[RunningProgramWords * 8] = {};
    // Copies at most 31 bytes and pads with NULs, so the last byte stays NUL and no old name shows
    // through.
    std::strncpy(bytes, name, sizeof bytes - 1);
    for (int i = 0; i < RunningProgramWords; ++i) {
        uint64_t word;
        std::memcpy(&word, bytes + i * 8, 8);
        m.runningProgram[i].store(word, std::memory_order_relaxed);
    }
}

std::string RunningProgramName(const Machine& m) {
    // One byte more than the words hold, so the text ends in a NUL whatever they contain.
    char bytes[RunningProgramWords * 8 + 1] = {};
    for (int i = 0; i < RunningProgramWords; ++i) {
        const uint64_t word = m.runningProgram[i].load(std::memory_order_relaxed);
        std::memcpy(bytes + i * 8, &word, 8);
    }
    return bytes;
}
