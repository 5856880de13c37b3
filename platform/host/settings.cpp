#include "platform/host/settings.h"

#include "platform/base/setting_words.h"
#include "platform/display/terminal_caps.h"
#include "platform/dos/dospath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr double MinimumSpeed = 0.01;
constexpr double MaximumSpeed = 1000;

bool Fail(std::string& error, const char* variable, std::string_view value, const char* takes) {
    error = std::string("vpc: ") + variable + "=" + ShownValue(value) +
            " is not understood; it takes " + takes;
    return false;
}

bool AllDigits(std::string_view value) {
    if (value.empty()) return false;
    for (char c : value)
        if (c < '0' || c > '9') return false;
    return true;
}

// A path that does not fit is refused: cut, it would name another place.
bool CopySetting(char (&to)[SettingPathCapacity], const std::string& from) {
    if (from.size() >= SettingPathCapacity) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

std::string CurrentDirectory() {
    char buffer[PATH_MAX];
    if (getcwd(buffer, sizeof buffer) == nullptr) return "/";
    return buffer;
}

} // namespace

std::string ExecutableDirectory() {
    const std::string path = OwnExecutablePath();
    if (path.empty()) return CurrentDirectory();
    auto slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool LoadSettings(MachineSettings& s, std::string& error) {
    s = MachineSettings{};
    if (const char* v = std::getenv("VPC_DISPLAY"); v && *v) {
        std::string_view d = v;
        if (SameWord(d, "sdl") || SameWord(d, "window"))
            s.display = DisplayKind::Window;
        else if (SameWord(d, "terminal"))
            s.display = DisplayKind::Terminal;
        else if (SameWord(d, "headless"))
            s.display = DisplayKind::Headless;
        else if (SameWord(d, "auto"))
            s.display = DisplayKind::Auto;
        else
            return Fail(error, "VPC_DISPLAY", v, "sdl, terminal, headless or auto");
    }
    if (const char* v = std::getenv("VPC_TERMINAL_GRAPHICS"); v && *v) {
        // Read by the terminal display when it starts; a bad value is told
        // at once, whatever display runs.
        PictureChoice choice;
        std::string unused;
        if (!ParsePictureChoice(v, choice, unused))
            return Fail(error, "VPC_TERMINAL_GRAPHICS", v,
                        "auto, kitty, sixel, sextants, quadrants, symbols or halfblocks");
    }
    // The window's own two, read when it opens; told at once, whatever display runs.
    if (const char* v = std::getenv("VPC_SCALE");
        v && *v && !SameWord(v, "integer") && !SameWord(v, "fit"))
        return Fail(error, "VPC_SCALE", v, "integer or fit");
    if (const char* v = std::getenv("VPC_VSYNC");
        v && *v && !SameWord(v, "on") && !SameWord(v, "off"))
        return Fail(error, "VPC_VSYNC", v, "on or off");
    if (const char* v = std::getenv("VPC_SPEED"); v && *v) {
        if (SameWord(v, "max")) {
            s.speedMax = true;
        } else {
            // The governor divides by the factor: beyond these bounds it
            // would be rounded to nothing or to no throttling at all.
            char* end = nullptr;
            errno = 0;
            double f = std::strtod(v, &end);
            if (end == v || *end != '\0' || errno == ERANGE || !(f >= MinimumSpeed) ||
                !(f <= MaximumSpeed))
                return Fail(error, "VPC_SPEED", v,
                            "a factor from 0.01 to 1000 (1 = a period EGA PC) or max");
            s.speed = f;
        }
    }
    if (const char* v = std::getenv("VPC_SEED"); v && *v) {
        // Decimal only: a leading zero is no octal, a sign no wrap-around.
        char* end = nullptr;
        errno = 0;
        const unsigned long long n = std::strtoull(v, &end, 10);
        if (!AllDigits(v) || *end != '\0' || errno == ERANGE)
            return Fail(error, "VPC_SEED", v, "a whole number from 0 to 18446744073709551615");
        s.seeded = true;
        s.seed = n;
    }
    if (const char* v = std::getenv("VPC_ADAPTER"); v && *v) {
        std::string_view a = v;
        if (SameWord(a, "ega"))
            s.adapter = Adapter::Ega;
        else if (SameWord(a, "mono"))
            s.adapter = Adapter::Mono;
        else if (SameWord(a, "none"))
            s.adapter = Adapter::None;
        else
            return Fail(error, "VPC_ADAPTER", v, "ega, mono or none");
    }
    if (const char* v = std::getenv("VPC_MEMORY"); v && *v) {
        std::string_view digits = v;
        if (digits.ends_with('K') || digits.ends_with('k')) digits.remove_suffix(1);
        const long kb = AllDigits(digits) && digits.size() <= 3 ? std::strtol(v, nullptr, 10) : -1;
        if (kb < 0 || kb > 640)
            return Fail(error, "VPC_MEMORY", v, "kilobytes of conventional memory, 0 to 640");
        s.memoryKb = static_cast<int32_t>(kb);
    }
    std::string printer = "auto";
    if (const char* v = std::getenv("VPC_PRINTER"); v && *v) printer = v;
    if (!CopySetting(s.printer, printer))
        return Fail(error, "VPC_PRINTER", printer, "a file or device of a shorter path");

    std::string disk = ExecutableDirectory();
    if (const char* v = std::getenv("VPC_DISK"); v && *v) disk = v;
    if (!CopySetting(s.diskDir, disk))
        return Fail(error, "VPC_DISK", disk, "a directory of a shorter path");
    struct stat diskState;
    if (stat(disk.c_str(), &diskState) != 0 || !S_ISDIR(diskState.st_mode))
        return Fail(error, "VPC_DISK", disk, "an existing directory");
    CopySetting(s.startDir, CurrentDirectory()); // getcwd never gives more than fits
    return true;
}
