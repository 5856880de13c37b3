#include "platform/host/settings.h"

#include "platform/base/setting_words.h"
#include "platform/display/terminal/caps.h"
#include "platform/display/window_compose.h"
#include "platform/dos/dospath.h"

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

constexpr SettingWord<DisplayKind> displayWords[] = {
    {"terminal", DisplayKind::Terminal}, {"headless", DisplayKind::Headless},
    {"sdl", DisplayKind::Window},        {"window", DisplayKind::Window},
    {"auto", DisplayKind::Auto},
};
constexpr SettingWord<bool> vsyncWords[] = {{"on", true}, {"off", false}};
constexpr SettingWord<Adapter> adapterWords[] = {
    {"ega", Adapter::Ega}, {"mono", Adapter::Mono}, {"none", Adapter::None}};
constexpr SettingWord<PictureAspect> aspectWords[] = {{"native", PictureAspect::Native},
                                                      {"4:3", PictureAspect::FourByThree}};
constexpr SettingWord<std::string_view> printerWords[] = {
    {"auto", "auto"}, {"cups", "cups"}, {"off", "off"}};
constexpr std::string_view CupsPrefix = "cups:";

// A path that does not fit is refused: cut, it would name another place.
bool CopySetting(char (&to)[SettingPathCapacity], std::string_view from) {
    if (from.size() >= SettingPathCapacity) return false;
    std::memcpy(to, from.data(), from.size());
    to[from.size()] = '\0';
    return true;
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
    return buffer;
}

template <class Value, class Field> bool Put(const std::optional<Value>& value, Field& field) {
    if (value) field = *value;
    return value.has_value();
}

// Each reader below takes a setting's value as written (never empty): what
// it means, or nothing when it is not understood.

std::optional<double> SpeedFactor(std::string_view value) {
    const std::optional<SettingNumber> n = ReadNumber(value);
    if (!n || !(n->value >= MinimumSpeed && n->value <= MaximumSpeed)) return std::nullopt;
    return n->value;
}

std::optional<int32_t> MemoryKb(std::string_view value) {
    if (value.ends_with('K') || value.ends_with('k')) value.remove_suffix(1);
    const std::optional<uint64_t> kb = ReadWholeNumber(value);
    if (!kb || *kb > MaximumMemoryKb) return std::nullopt;
    return static_cast<int32_t>(*kb);
}

// The printer's words, and the cups: before a destination's name, are words
// in any case; a file or device keeps its name as written.
std::string PrinterSetting(std::string_view value) {
    if (const auto word = ReadWord(value, printerWords)) return std::string(*word);
    if (value.size() >= CupsPrefix.size() &&
        SameWord(value.substr(0, CupsPrefix.size()), CupsPrefix))
        return std::string(CupsPrefix) + std::string(value.substr(CupsPrefix.size()));
    return std::string(value);
}

std::optional<double> RecordMinutes(std::string_view value) {
    const std::optional<SettingNumber> n = ReadNumber(value);
    if (!n || !(n->value > 0 && n->value <= MaximumRecordMinutes)) return std::nullopt;
    return n->value;
}

// Kilobytes a minute, or max: no budget at all.
std::optional<uint32_t> RecordRate(std::string_view value) {
    if (SameWord(value, "max")) return 0;
    const std::optional<uint64_t> n = ReadWholeNumber(value);
    if (!n || *n < MinimumRecordRate || *n > MaximumRecordRate) return std::nullopt;
    return static_cast<uint32_t>(*n);
}

bool IsDirectory(const char* path) {
    struct stat state;
    return stat(path, &state) == 0 && S_ISDIR(state.st_mode);
}

bool ReadDisplay(std::string_view v, MachineSettings& s) {
    return Put(ReadWord(v, displayWords), s.display);
}
// Read by the terminal display when it starts; a bad value is told at once,
// whatever display runs. So are the window's own two, read when it opens.
bool ReadTerminalGraphics(std::string_view v, MachineSettings&) {
    PictureChoice choice;
    std::string unused;
    return ParsePictureChoice(std::string(v).c_str(), choice, unused);
}
bool ReadTerminalColours(std::string_view v, MachineSettings&) {
    ColourChoice choice;
    std::string unused;
    return ParseColourChoice(std::string(v).c_str(), choice, unused);
}
bool ReadScale(std::string_view v, MachineSettings&) {
    return ReadWord(v, WindowScaleWords).has_value();
}
bool ReadVsync(std::string_view v, MachineSettings&) {
    return ReadWord(v, vsyncWords).has_value();
}
bool ReadSpeed(std::string_view v, MachineSettings& s) {
    if (SameWord(v, "max")) return s.speedMax = true;
    return Put(SpeedFactor(v), s.speed);
}
bool ReadSeed(std::string_view v, MachineSettings& s) {
    return s.seeded = Put(ReadWholeNumber(v), s.seed);
}
bool ReadAdapter(std::string_view v, MachineSettings& s) {
    return Put(ReadWord(v, adapterWords), s.adapter);
}
bool ReadMemory(std::string_view v, MachineSettings& s) {
    return Put(MemoryKb(v), s.memoryKb);
}
bool ReadPrinter(std::string_view v, MachineSettings& s) {
    return CopySetting(s.printer, PrinterSetting(v));
}
bool ReadDisk(std::string_view v, MachineSettings& s) {
    return CopySetting(s.diskDir, v) && IsDirectory(s.diskDir);
}

bool ReadScreenshotAspect(std::string_view v, MachineSettings& s) {
    return Put(ReadWord(v, aspectWords), s.screenshotAspect);
}
bool ReadRecord(std::string_view v, MachineSettings& s) {
    return CopySetting(s.recordPath, v);
}
bool ReadRecordAspect(std::string_view v, MachineSettings& s) {
    return Put(ReadWord(v, aspectWords), s.recordAspect);
}
bool ReadRecordMinutes(std::string_view v, MachineSettings& s) {
    return Put(RecordMinutes(v), s.recordMinutes);
}
bool ReadRecordRate(std::string_view v, MachineSettings& s) {
    return Put(RecordRate(v), s.recordKilobytesPerMinute);
}

template <auto& words> std::string Words(std::string_view) {
    return WordList(words);
}
std::string DiskTakes(std::string_view v) {
    return v.size() >= SettingPathCapacity ? "a directory of a shorter path"
                                           : "an existing directory";
}

// A variable, the reader of its value, what the one line about a value not
// understood says it takes, and the value it has when it is not set (none:
// the settings keep their start value).
struct SettingReader {
    const char* variable;
    bool (*read)(std::string_view value, MachineSettings& s);
    const char* takes; // or, for words and paths:
    std::string (*takesFor)(std::string_view value);
    std::string (*whenUnset)();
};

const SettingReader readers[] = {
    {"VPC_DISPLAY", ReadDisplay, nullptr, Words<displayWords>, nullptr},
    {"VPC_TERMINAL_GRAPHICS", ReadTerminalGraphics, PictureChoiceWords, nullptr, nullptr},
    {"VPC_TERMINAL_COLOURS", ReadTerminalColours, ColourChoiceWords, nullptr, nullptr},
    {"VPC_SCALE", ReadScale, nullptr, Words<WindowScaleWords>, nullptr},
    {"VPC_VSYNC", ReadVsync, nullptr, Words<vsyncWords>, nullptr},
    {"VPC_SPEED", ReadSpeed, "a factor from 0.01 to 1000 (1 = a period EGA PC) or max", nullptr,
     nullptr},
    {"VPC_SEED", ReadSeed, "a whole number from 0 to 18446744073709551615", nullptr, nullptr},
    {"VPC_ADAPTER", ReadAdapter, nullptr, Words<adapterWords>, nullptr},
    {"VPC_MEMORY", ReadMemory, "kilobytes of conventional memory, 0 to 640", nullptr, nullptr},
    {"VPC_PRINTER", ReadPrinter, "a file or device of a shorter path", nullptr,
     [] { return std::string("auto"); }},
    {"VPC_DISK", ReadDisk, nullptr, DiskTakes, ExecutableDirectory},
    {"VPC_SCREENSHOT_ASPECT", ReadScreenshotAspect, nullptr, Words<aspectWords>, nullptr},
    {"VPC_RECORD", ReadRecord, "a GIF file of a shorter path", nullptr, nullptr},
    {"VPC_RECORD_ASPECT", ReadRecordAspect, nullptr, Words<aspectWords>, nullptr},
    {"VPC_RECORD_MINUTES", ReadRecordMinutes, "minutes above 0 and up to 1440, such as 10 or 0.5",
     nullptr, nullptr},
    {"VPC_RECORD_RATE", ReadRecordRate, "kilobytes a minute from 100 to 1000000, or max", nullptr,
     nullptr},
};

} // namespace

std::string ExecutableDirectory() {
    const std::string path = OwnExecutablePath();
    if (path.empty()) return CurrentDirectory();
    auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool LoadSettings(MachineSettings& s, std::string& error) {
    s = MachineSettings{};
    for (const SettingReader& r : readers) {
        const char* set = std::getenv(r.variable);
        std::string value;
        if (set != nullptr && *set != '\0')
            value = set;
        else if (r.whenUnset != nullptr)
            value = r.whenUnset();
        else
            continue;
        if (!r.read(value, s)) {
            error = BadSetting(r.variable, value, r.takes ? r.takes : r.takesFor(value));
            return false;
        }
    }
    CopySetting(s.startDir, CurrentDirectory()); // getcwd never gives more than fits
    return true;
}
