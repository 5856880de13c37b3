// The virtual PC's hardware: one plain record in a shared memory mapping.
// The first program of a process tree creates it and hosts a front end; a
// program started through RunProgram attaches to the same record, so the
// screen and keyboard are shared exactly as on a real PC.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/machine/memory.h"

constexpr int KeyRingSize = 64;
constexpr int SettingPathCapacity = 4096;
constexpr int RunningProgramWords = 4; // 32 bytes: a DOS name, or a host command's up to 31

enum class Adapter : uint8_t { Ega, Mono, None };

// Saver: a screen saver's, drawing in a window another program gave it.
enum class DisplayKind : uint8_t { Auto, Headless, Terminal, Window, Saver };

// The shape of pictures and recordings: 640x350 as the machine holds the
// screen, or 640x480, as a monitor of the time showed it.
enum class PictureAspect : uint8_t { Native, FourByThree };

struct MachineSettings {
    Adapter adapter = Adapter::Ega;
    DisplayKind display = DisplayKind::Auto;
    int32_t memoryKb = 640; // conventional memory of the machine
    double speed = 1.0;     // 1 = a period EGA PC
    bool speedMax = false;  // no throttling at all
    bool seeded = false;    // VPC_SEED given
    uint64_t seed = 0;
    char printer[SettingPathCapacity] = {};  // file or device the printer writes to; "off"
    char diskDir[SettingPathCapacity] = {};  // host directory of drive A:
    char startDir[SettingPathCapacity] = {}; // host directory of drive C:
    PictureAspect screenshotAspect = PictureAspect::Native;
    char recordPath[SettingPathCapacity] = {}; // the GIF the whole run is recorded into
    PictureAspect recordAspect = PictureAspect::FourByThree;
    double recordMinutes = 10;               // a recording ends when it is this long
    uint32_t recordKilobytesPerMinute = 800; // its frames' budget; 0 takes every change
    // A tool's picture after a fixed count of drawing steps rather than a
    // time (the build's icons, the same in every build): the program stops
    // for good at this many key polls after the last key it took; 0 never.
    uint32_t stopAtKeyPoll = 0;
};

// The cells the BIOS text service drew into the picture in a graphics mode,
// as (character, attribute). The frame buffer has their glyphs in the
// attribute's colour numbers, as a PC draws them; a front end shows these
// cells as text in the adapter's own text colours instead, so a picture's
// palette cannot make a message unreadable. A mode set forgets them all; a
// box the graphics surface fills or puts an image into forgets the cells it
// touches (single pixels and lines do not look: a line through a message is
// shown under it).
struct GraphicsText {
    uint8_t cells[ScreenRows * ScreenColumns * 2];
    uint8_t drawn[ScreenRows * ScreenColumns]; // 1 where the cell holds text
};

struct Machine {
    uint32_t magic;
    uint32_t version;

    uint8_t videoRam[VideoRamSize];
    uint8_t frame[GraphicsHeight][GraphicsWidth]; // colour numbers 0..15
    uint8_t palette[16];                          // hardware colour 0..63 shown for each number
    GraphicsText graphicsText;                    // text drawn into the picture

    uint8_t displayMode;             // DisplayMode
    uint8_t startupMode;             // the text mode the machine came up in
    uint8_t activePage;              // text page shown
    uint8_t cursorColumn[TextPages]; // 0-based, BIOS view
    uint8_t cursorRow[TextPages];
    uint16_t cursorShape; // start scan line high byte, end line low byte

    // Keyboard ring of BIOS key words. The front end (or a test) is the only
    // writer of keyTail, the running program the only writer of keyHead.
    uint16_t keys[KeyRingSize];
    std::atomic<uint32_t> keyHead;
    std::atomic<uint32_t> keyTail; // also the futex word ReadKey sleeps on
    // Programs asleep in ReadKey with the ring empty, and a count of their
    // falling asleep (the futex word of those who wait for that).
    std::atomic<uint32_t> keyReaders;
    std::atomic<uint32_t> keyReadsBlocked;

    std::atomic<uint32_t> bellCount;      // a front end rings on every change
    std::atomic<uint32_t> seedingCount;   // seedings of this run, for VPC_SEED
    std::atomic<uint32_t> retraceCounter; // makes the retrace bit change
    // Towards settings.stopAtKeyPoll: the polls since the last key taken,
    // and 1 once the program stands still there (the word a tool waits on).
    std::atomic<uint32_t> keyPollsSinceKey;
    std::atomic<uint32_t> stoppedAtKeyPoll;
    std::atomic<int32_t> foregroundPid; // the program running now, Ctrl+Break ends it
    // The running program's file name ("VORTLE.EXE"), NUL-padded, in words
    // a front end reads while a parent or child writes them (see RunningProgramName).
    std::atomic<uint64_t> runningProgram[RunningProgramWords];
    uint8_t printerStatus;

    MachineSettings settings;
};

// The machine this process runs on. Valid after CreateMachine or AttachMachine.
Machine& TheMachine();
bool HaveMachine();
// True in the process that created the machine (and so owns the front end).
bool IsMachineHost();

// Creates a fresh machine in a shared mapping for this process and its
// children; the settings come from the caller (see LoadSettings).
void CreateMachine(const MachineSettings& settings);
// Attaches to the machine named in the environment (VPC_MACHINE_FD).
// Returns false when this process was not started on a machine.
bool AttachMachine();
// Drops this process's machine (tests create a fresh one per case).
void DestroyMachine();

// Counts the machines this process has created or attached to. State kept
// above the machine (the governor's clock, the DOS run-time's codes, an open
// printer) belongs to one generation and starts afresh when it changes.
uint32_t MachineGeneration();
// Runs forget just before this process's machine goes away, for state that
// points into its memory (an open graphics screen). Registering the same
// function again changes nothing.
void CallWhenMachineGoes(void (*forget)());
// Puts the machine into its power-on state (blank text screen in the
// start-up mode, cursor home, empty keyboard, default palette).
void ResetMachine();

// What the first parallel port's status register reads, as the printer
// behind it reports it (bit 3 set: no error). The DOS layer's printer is
// connected here by whoever starts a program on the machine; unconnected,
// the port reads as the machine's printer setting says (ready, or off).
void ConnectPrinterPort(uint8_t (*status)());

// The name of the program running now on the machine, as the window's
// title shows it; set by whoever starts a program (longer names are cut).
void SetRunningProgramName(Machine& m, const char* name);
std::string RunningProgramName(const Machine& m);

// The environment a child needs to attach to this machine ("VPC_MACHINE_FD=n,m").
const char* MachineEnvironmentEntry();

// Blanks every text page (blanks in attribute 7) and forgets the text drawn
// into the picture, as a mode set does.
void BlankVideoRam(Machine& m);

// Whether the cell at a 0-based row and column holds text the BIOS text
// service drew in a graphics mode, and which: the one test every front end
// asks before it shows a cell of a picture as text.
bool GraphicsTextAt(const GraphicsText& text, int row, int column, uint8_t& character,
                    uint8_t& attribute);
bool AnyGraphicsText(const GraphicsText& text);
void PutGraphicsText(GraphicsText& text, int row, int column, uint8_t character, uint8_t attribute);
// Forgets the cells that pixels from (left, top) to (right, bottom) touch.
void DropGraphicsText(GraphicsText& text, int left, int top, int right, int bottom);

// The text page shown now, as front ends read it: 2000 cells of (character, attribute).
const uint8_t* VisibleTextPage(const Machine& m);

// Where a text page of the current text mode lies in video RAM.
uint16_t TextSegmentOfMode(uint8_t mode);
