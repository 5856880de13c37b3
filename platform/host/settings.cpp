/*
 * Turns the VPC_ environment variables into one checked Settings value. Small readers each parse
 * one variable's text and store it in the machine's or the front ends' part; the table of
 * declarations ties each variable to its reader, its default and its help texts. LoadSettings
 * walks that table from top to bottom and stops at the first value a reader refuses, so a later
 * row can override what an earlier one stored. The machine's paths are fixed character arrays,
 * which is why they pass through a length check.
 */
#include "platform/host/settings.h"

#include "platform/base/setting_words.h"
#include "platform/dos/host_hooks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

namespace {

// The governor divides by the factor: beyond these bounds it would be
// rounded to nothing or to no throttling at all.
constexpr double MinimumSpeed = 0.01;
constexpr double MaximumSpeed = 1000;
constexpr uint64_t MaximumMemoryKb = 640;
// A day: far beyond any recording worth keeping, and still a bounded file.
constexpr double MaximumRecordMinutes = 1440;
// Below this a minute would hardly hold a screen of text; above it the
// budget no longer holds anything back.
constexpr uint64_t MinimumRecordRate = 100;
constexpr uint64_t MaximumRecordRate = 1000000;

// Two words may share a value: sdl and window both open the window.
constexpr SettingWord<DisplayKind> displayWords[] = {
    {"terminal", DisplayKind::Terminal}, {"headless", DisplayKind::Headless},
    {"sdl", DisplayKind::Window},        {"window", DisplayKind::Window},
    {"auto", DisplayKind::Auto},
};
// The first member is true only for auto, so a named kind can be told from one that was left open
// even where both carry Quadrants.
constexpr SettingWord<PictureChoice> pictureWords[] = {
    {"auto", {true, PictureKind::Quadrants}},
    {"kitty", {false, PictureKind::Kitty}},
    {"sixel", {false, PictureKind::Sixel}},
    {"sextants", {false, PictureKind::Sextants}},
    {"quadrants", {false, PictureKind::Quadrants}},
    // The best the font surely has, as auto picks without pixels.
    {"symbols", {false, PictureKind::Quadrants}},
    {"halfblocks", {false, PictureKind::HalfBlocks}},
};
constexpr SettingWord<ColourChoice> colourWords[] = {
    {"auto", {true, ColourDepth::Ansi16}},
    {"24bit", {false, ColourDepth::TrueColour}},
    {"256", {false, ColourDepth::Ansi256}},
    {"16", {false, ColourDepth::Ansi16}},
};
constexpr SettingWord<WindowScale> scaleWords[] = {
    {"sharp", WindowScale::Sharp},
    {"integer", WindowScale::Integer},
    {"fit", WindowScale::Fit},
};
constexpr SettingWord<bool> vsyncWords[] = {{"on", true}, {"off", false}};
constexpr SettingWord<Adapter> adapterWords[] = {
    {"ega", Adapter::Ega}, {"mono", Adapter::Mono}, {"none", Adapter::None}};
constexpr SettingWord<PictureAspect> aspectWords[] = {{"native", PictureAspect::Native},
                                                      {"4:3", PictureAspect::FourByThree}};
// The words map to themselves, so a match yields the spelling of this table, whatever case the
// user typed.
constexpr SettingWord<std::string_view> printerWords[] = {
    {"auto", "auto"}, {"cups", "cups"}, {"off", "off"}};
constexpr std::string_view CupsPrefix = "cups:";

// A path that does not fit is refused: cut, it would name another place.
bool CopySetting(char (&to)[SettingPathCapacity], std::string_view from) {
    // A length equal to the capacity is refused too, since the closing zero byte needs the last
    // place. On refusal the target keeps what it held.
    if (from.size() >= SettingPathCapacity) return false;
    std::memcpy(to, from.data(), from.size());
    to[from.size()] = '\0';
    return true;
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    // getcwd fails when the directory has been removed or its path does not fit the buffer; the
    // root then stands in, so callers get a usable absolute path and need no error case.
    if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
    return buffer;
}

// Stores a value that was understood and reports whether there was one. An empty optional leaves
// the field at its earlier value, so a reader can return this result directly as its verdict.
template <class Value, class Field> bool Put(const std::optional<Value>& value, Field& field) {
    if (value) field = *value;
    return value.has_value();
}

// Each reader below takes a setting's value as written (never empty): what
// it means, or nothing when it is not understood.

std::optional<double> SpeedFactor(std::string_view value) {
    const std::optional<SettingNumber> n = ReadNumber(value);
    // The range test is written as a negated "inside" rather than as two "outside" tests, because
    // comparisons with a NaN are false: this form refuses one, the other would let it through.
    if (!n || !(n->value >= MinimumSpeed && n->value <= MaximumSpeed)) return std::nullopt;
    return n->value;
}

std::optional<int32_t> MemoryKb(std::string_view value) {
    // One trailing K is dropped, so 512K and 512 mean the same.
    if (value.ends_with('K') || value.ends_with('k')) value.remove_suffix(1);
    const std::optional<uint64_t> kb = ReadWholeNumber(value);
    if (!kb || *kb > MaximumMemoryKb) return std::nullopt;
    // The bound of 640 checked above makes the narrowing lossless.
    return static_cast<int32_t>(*kb);
}

// The printer's words, and the cups: before a destination's name, are words
// in any case; a file or device keeps its name as written.
std::string PrinterSetting(std::string_view value) {
    // The order decides what a value means: first a whole word, then the cups: prefix, then a
    // path. OFF becomes off, CUPS:Office becomes cups:Office with the destination's case kept, and
    // a file that is really called off can still be named as ./off.
    if (const auto word = ReadWord(value, printerWords)) return std::string(*word);
    if (value.size() >= CupsPrefix.size() &&
        SameIgnoringCase(value.substr(0, CupsPrefix.size()), CupsPrefix))
        return std::string(CupsPrefix) + std::string(value.substr(CupsPrefix.size()));
    return std::string(value);
}

std::optional<double> RecordMinutes(std::string_view value) {
    const std::optional<SettingNumber> n = ReadNumber(value);
    // Zero is refused while any fraction above it is accepted, so 0.5 is half a minute; the upper
    // bound itself is allowed.
    if (!n || !(n->value > 0 && n->value <= MaximumRecordMinutes)) return std::nullopt;
    return n->value;
}

// Kilobytes a minute, or max: no budget at all.
std::optional<uint32_t> RecordRate(std::string_view value) {
    // Zero stands for "no budget" in the result. It cannot be confused with a typed number,
    // because numbers below 100 are refused.
    if (SameIgnoringCase(value, "max")) return 0;
    const std::optional<uint64_t> n = ReadWholeNumber(value);
    if (!n || *n < MinimumRecordRate || *n > MaximumRecordRate) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

bool IsDirectory(const char* path) {
    // stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
    // examined counts as none.
    struct stat state;
    return stat(path, &state) == 0 && S_ISDIR(state.st_mode);
}

bool ReadDisplay(std::string_view v, Settings& s) {
    return Put(ReadWord(v, displayWords), s.machine.display);
}
bool ReadTerminalGraphics(std::string_view v, Settings& s) {
    return Put(ReadWord(v, pictureWords), s.frontEnds.terminalGraphics);
}
bool ReadTerminalColours(std::string_view v, Settings& s) {
    return Put(ReadWord(v, colourWords), s.frontEnds.terminalColours);
}
bool ReadScale(std::string_view v, Settings& s) {
    return Put(ReadWord(v, scaleWords), s.frontEnds.window.scale);
}
bool ReadVsync(std::string_view v, Settings& s) {
    return Put(ReadWord(v, vsyncWords), s.frontEnds.window.vsync);
}
bool ReadWindowTrace(std::string_view v, Settings& s) {
    s.frontEnds.windowTrace = v;
    return true;
}
bool ReadSpeed(std::string_view v, Settings& s) {
    // The assignment's own value, true, is the verdict. The numeric speed is left at its start
    // value, so users of the settings have to look at speedMax first.
    if (SameIgnoringCase(v, "max")) return s.machine.speedMax = true;
    return Put(SpeedFactor(v), s.machine.speed);
}
bool ReadSeed(std::string_view v, Settings& s) {
    // One result serves twice: it marks the machine as seeded and tells the caller the value was
    // understood. The mark is what tells a seed of 0 from no seed.
    return s.machine.seeded = Put(ReadWholeNumber(v), s.machine.seed);
}
bool ReadAdapter(std::string_view v, Settings& s) {
    return Put(ReadWord(v, adapterWords), s.machine.adapter);
}
bool ReadMemory(std::string_view v, Settings& s) {
    return Put(MemoryKb(v), s.machine.memoryKb);
}
bool ReadPrinter(std::string_view v, Settings& s) {
    // The string PrinterSetting builds lives until the end of this statement, long enough for the
    // copy into the machine's array.
    return CopySetting(s.machine.printer, PrinterSetting(v));
}
bool ReadDisk(std::string_view v, Settings& s) {
    // The copy comes first because stat needs a zero-terminated string, which a string_view does
    // not promise. A path that is too long fails in the copy and the directory test is skipped.
    return CopySetting(s.machine.diskDir, v) && IsDirectory(s.machine.diskDir);
}
bool ReadScreenshot(std::string_view v, Settings& s) {
    s.frontEnds.screenshot = v;
    return true;
}
bool ReadScreenshotAspect(std::string_view v, Settings& s) {
    return Put(ReadWord(v, aspectWords), s.machine.screenshotAspect);
}
bool ReadRecord(std::string_view v, Settings& s) {
    return CopySetting(s.machine.recordPath, v);
}
bool ReadRecordAspect(std::string_view v, Settings& s) {
    return Put(ReadWord(v, aspectWords), s.machine.recordAspect);
}
bool ReadRecordMinutes(std::string_view v, Settings& s) {
    return Put(RecordMinutes(v), s.machine.recordMinutes);
}
bool ReadRecordRate(std::string_view v, Settings& s) {
    return Put(RecordRate(v), s.machine.recordKilobytesPerMinute);
}
// A window id as xscreensaver gives it (0x hex or decimal), or root.
bool ReadSaverWindow(std::string_view v, Settings& s) {
    // Set here and not from VPC_DISPLAY: a saver window implies its own kind of display, whatever
    // was asked for earlier in the table.
    s.machine.display = DisplayKind::Saver;
    if (SameIgnoringCase(v, "root")) {
        s.frontEnds.saverWindow = 0;
        return true;
    }
    int base = 10;
    // At least one character must follow the prefix. A bare 0x is therefore read as decimal and
    // refused at the x.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        v.remove_prefix(2);
        base = 16;
    }
    if (v.empty() || v.size() > 16) return false;
    unsigned long id = 0;
    for (char c : v) {
        // Stays -1 for a character that is no digit in this base, so letters are refused in a
        // decimal id.
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        // The decimal bound is tested before multiplying, so the id stays within 32 bits. After
        // 429496729 a final 5 passes, giving 4294967295, while a 6 is refused because the limit
        // drops to 429496728. The test for -1 has to come first, as the subtraction expects a real
        // digit.
        if (digit < 0 || (base == 10 && id > (0xffffffffUL - digit) / 10)) return false;
        id = id * base + static_cast<unsigned long>(digit);
    }
    // X ids have 29 bits; 0 would be the root by another name.
    if (id == 0 || id > 0x1fffffffUL) return false;
    s.frontEnds.saverWindow = id;
    return true;
}
// The page holds its programs: it checks the name against them itself.
bool ReadProgram(std::string_view, Settings&) {
    return true;
}

// The table is a template argument, so each word table gets a function of its own with the plain
// signature that takesFor needs; the value itself plays no part.
template <auto& words> std::string Words(std::string_view) {
    return WordList(words);
}
std::string DiskTakes(std::string_view v) {
    // A disk path can be refused for its length or for not being a directory, and the same length
    // test as in CopySetting tells which of the two the user is told.
    return v.size() >= SettingPathCapacity ? "a directory of a shorter path"
                                           : "an existing directory";
}

// Supplies the printer's value when the variable is unset, so that the default too is written by
// ReadPrinter.
std::string Auto() {
    return "auto";
}

constexpr auto Everywhere = SettingReach::Everywhere;
// The settings of every start, and the page's own. A help line names the
// words a user picks from; the line about a bad value lists them all.
const SettingDeclaration declared[] = {
    {"VPC_DISPLAY", ReadDisplay, nullptr, Words<displayWords>, "auto", nullptr,
     "window, terminal, headless or auto (the default)", false, Everywhere},
    {"VPC_SCALE", ReadScale, nullptr, Words<scaleWords>, "sharp", nullptr,
     "the window's scaling: sharp (the default), integer or fit", false, Everywhere},
    {"VPC_VSYNC", ReadVsync, nullptr, Words<vsyncWords>, "on", nullptr,
     "the window's vsync: on (the default) or off", false, Everywhere},
    {"VPC_WINDOW_TRACE", ReadWindowTrace, "a file", nullptr, nullptr, nullptr,
     "a file that gets the window's presenting figures", true, Everywhere},
    {"VPC_TERMINAL_GRAPHICS", ReadTerminalGraphics, nullptr, Words<pictureWords>, "auto", nullptr,
     "the terminal's pictures: sixel, kitty, sextants, quadrants, halfblocks or auto (the default)",
     false, Everywhere},
    {"VPC_TERMINAL_COLOURS", ReadTerminalColours, nullptr, Words<colourWords>, "auto", nullptr,
     "the terminal's colours: 24bit, 256, 16 or auto (the default)", false, Everywhere},
    {"VPC_SPEED", ReadSpeed, "a factor from 0.01 to 1000 (1 = a period EGA PC) or max", nullptr,
     "1", nullptr, "1 (the default) a period EGA PC, 2 twice as fast, max unthrottled", false,
     Everywhere},
    {"VPC_SEED", ReadSeed, "a whole number from 0 to 18446744073709551615", nullptr, nullptr,
     nullptr, "a whole number: the same keys give the same pictures", false, Everywhere},
    {"VPC_ADAPTER", ReadAdapter, nullptr, Words<adapterWords>, "ega", nullptr,
     "ega (the default), mono or none", false, Everywhere},
    {"VPC_MEMORY", ReadMemory, "kilobytes of conventional memory, 0 to 640", nullptr, "640",
     nullptr, "conventional memory in KB, 0 to 640 (640 by default)", false, Everywhere},
    {"VPC_PRINTER", ReadPrinter, "a file or device of a shorter path", nullptr, "auto", Auto,
     "auto (the default), cups, cups:NAME, a file, a device or off", false, Everywhere},
    {"VPC_DISK", ReadDisk, nullptr, DiskTakes, "the installed disk", ExecutableDirectory,
     "the directory that is drive A: (by default the installed disk)", true, Everywhere},
    {"VPC_SCREENSHOT", ReadScreenshot, "a PNG file", nullptr, nullptr, nullptr,
     "headless: a PNG file that gets the last screen", true, Everywhere},
    {"VPC_SCREENSHOT_ASPECT", ReadScreenshotAspect, nullptr, Words<aspectWords>, "native", nullptr,
     "screenshots native (640x350, the default) or 4:3", false, Everywhere},
    {"VPC_RECORD", ReadRecord, "a GIF file of a shorter path", nullptr, nullptr, nullptr,
     "a GIF file that gets the whole run, animated", true, Everywhere},
    {"VPC_RECORD_ASPECT", ReadRecordAspect, nullptr, Words<aspectWords>, "4:3", nullptr,
     "recordings 4:3 (640x480, the default) or native", false, Everywhere},
    {"VPC_RECORD_MINUTES", ReadRecordMinutes, "minutes above 0 and up to 1440, such as 10 or 0.5",
     nullptr, "10", nullptr, "a recording's longest length in minutes (10 by default)", false,
     Everywhere},
    {"VPC_RECORD_RATE", ReadRecordRate, "kilobytes a minute from 100 to 1000000, or max", nullptr,
     "800", nullptr, "a recording's kilobytes a minute (800 by default) or max", false, Everywhere},
    // After VPC_DISPLAY, which it overrides.
    {"VPC_SAVER_WINDOW", ReadSaverWindow, "an X window id (such as 0x1a00003) or root", nullptr,
     nullptr, nullptr, "the window a screen saver draws in (a launcher's --screensaver sets it)",
     false, SettingReach::Launcher},
    {"VPC_PROGRAM", ReadProgram, "a program of the disk", nullptr, "TESSARIN.EXE", nullptr,
     "the page's program (TESSARIN.EXE by default)", false, SettingReach::Page},
};

} // namespace

std::string ExecutableDirectory() {
    const std::string path = OwnExecutablePath();
    // Without a known executable path the current directory is the best remaining guess.
    if (path.empty()) return CurrentDirectory();
    auto slash = path.rfind('/');
    // For a program directly in the root the part before the slash would be empty, so the root is
    // given by name. Otherwise /opt/vpc/run gives /opt/vpc.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::span<const SettingDeclaration> DeclaredSettings() {
    // The table has static storage, so the span stays valid for the whole run.
    return declared;
}

const char* SettingAsSet(std::string_view variable) {
    for (const SettingDeclaration& d : declared)
        if (variable == d.variable) {
            // The lookup uses the table's own string, as getenv needs a zero-terminated name and
            // the caller's view may not be one. The pointer returned belongs to the environment,
            // so copy the text before changing that variable.
            const char* set = std::getenv(d.variable);
            return set != nullptr && *set != '\0' ? set : nullptr;
        }
    return nullptr;
}

bool LoadSettings(Settings& s, std::string& error) {
    // Starting afresh discards whatever the caller's object held. After a failure it holds the
    // rows read so far, so it should not be used then.
    s = Settings{};
    // Neither defaultValue nor reach is looked at here. A row without whenUnset keeps the start
    // value from Settings, so changing a default means changing it there as well as in the table's
    // texts.
    for (const SettingDeclaration& d : declared) {
        const char* set = SettingAsSet(d.variable);
        std::string value;
        if (set != nullptr)
            value = set;
        else if (d.whenUnset != nullptr)
            value = d.whenUnset();
        else
            continue;
        // A value from whenUnset passes the same checks as one the user set: if the executable's
        // directory is too long for the array, the start fails with a line about VPC_DISK although
        // nobody set it.
        if (!d.read(value, s)) {
            // Each row fills either takes or takesFor; with both null this would call a null
            // pointer.
            error = BadSetting(d.variable, value, d.takes ? d.takes : d.takesFor(value));
            return false;
        }
    }
    CopySetting(s.machine.startDir, CurrentDirectory()); // getcwd never gives more than fits
    return true;
}
