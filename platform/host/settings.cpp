#include "platform/host/settings.h"

#include "platform/dos/dospath.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

bool Fail(std::string& error, const char* variable, const char* value, const char* takes) {
    error = std::string("vpc: ") + variable + "=" + value + " is not understood; it takes " + takes;
    return false;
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
        if (d == "sdl" || d == "window")
            s.display = DisplayKind::Window;
        else if (d == "terminal")
            s.display = DisplayKind::Terminal;
        else if (d == "headless")
            s.display = DisplayKind::Headless;
        else if (d == "auto")
            s.display = DisplayKind::Auto;
        else
            return Fail(error, "VPC_DISPLAY", v, "sdl, terminal, headless or auto");
    }
    if (const char* v = std::getenv("VPC_SPEED"); v && *v) {
        if (std::strcmp(v, "max") == 0) {
            s.speedMax = true;
        } else {
            char* end = nullptr;
            double f = std::strtod(v, &end);
            if (*end != '\0' || !(f > 0.0) || f > 1e6)
                return Fail(error, "VPC_SPEED", v, "a factor above 0 (1 = a period EGA PC) or max");
            s.speed = f;
        }
    }
    if (const char* v = std::getenv("VPC_SEED"); v && *v) {
        char* end = nullptr;
        unsigned long long n = std::strtoull(v, &end, 0);
        if (*end != '\0') return Fail(error, "VPC_SEED", v, "a whole number");
        s.seeded = true;
        s.seed = n;
    }
    if (const char* v = std::getenv("VPC_ADAPTER"); v && *v) {
        std::string_view a = v;
        if (a == "ega" || a == "vga")
            s.adapter = Adapter::Ega;
        else if (a == "mono" || a == "mda" || a == "hercules")
            s.adapter = Adapter::Mono;
        else if (a == "none" || a == "cga")
            s.adapter = Adapter::None;
        else
            return Fail(error, "VPC_ADAPTER", v, "ega, mono or none");
    }
    if (const char* v = std::getenv("VPC_MEMORY"); v && *v) {
        char* end = nullptr;
        long kb = std::strtol(v, &end, 10);
        if (end != v && (std::strcmp(end, "K") == 0 || std::strcmp(end, "k") == 0)) end += 1;
        if (*end != '\0' || kb < 0 || kb > 640)
            return Fail(error, "VPC_MEMORY", v, "kilobytes of conventional memory, 0 to 640");
        s.memoryKb = static_cast<int32_t>(kb);
    }
    std::string printer = "LPT1.PRN";
    if (const char* v = std::getenv("VPC_PRINTER"); v && *v) printer = v;
    if (!CopySetting(s.printer, printer))
        return Fail(error, "VPC_PRINTER", printer.c_str(), "a file or device of a shorter path");

    std::string disk = ExecutableDirectory();
    if (const char* v = std::getenv("VPC_DISK"); v && *v) disk = v;
    if (!CopySetting(s.diskDir, disk))
        return Fail(error, "VPC_DISK", disk.c_str(), "a directory of a shorter path");
    CopySetting(s.startDir, CurrentDirectory()); // getcwd never gives more than fits
    return true;
}
