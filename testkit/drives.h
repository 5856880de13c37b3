// Temporary host directories standing in for drives A: and C: of a test
// machine, removed again after each test.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "platform/machine/machine.h"
#include "testkit/testing.h"

namespace testdrives {

inline std::filesystem::path MakeTempDirectory(const char* tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vpc-").string() + tag + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
}

inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes,
                          mode_t mode = 0644) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    chmod(path.c_str(), mode);
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The drives the next machine gets; adjust callbacks cannot capture.
inline std::string diskForMachine;
inline std::string startForMachine;

inline void UseDrives(MachineSettings& s) {
    if (!diskForMachine.empty())
        std::snprintf(s.diskDir, sizeof s.diskDir, "%s", diskForMachine.c_str());
    if (!startForMachine.empty())
        std::snprintf(s.startDir, sizeof s.startDir, "%s", startForMachine.c_str());
}

// A machine whose A: and C: are fresh temporary directories.
struct TemporaryDrives {
    std::filesystem::path disk = MakeTempDirectory("disk");
    std::filesystem::path start = MakeTempDirectory("start");

    void StartMachine(void (*more)(MachineSettings&) = nullptr) {
        diskForMachine = disk.string();
        startForMachine = start.string();
        extra = more;
        StartTestMachine([](MachineSettings& s) {
            UseDrives(s);
            if (extra) extra(s);
        });
    }
    ~TemporaryDrives() {
        std::error_code ignored;
        std::filesystem::remove_all(disk, ignored);
        std::filesystem::remove_all(start, ignored);
        diskForMachine.clear();
        startForMachine.clear();
    }
    static inline void (*extra)(MachineSettings&) = nullptr;
};

// Links planted in a directory: each name (a path below it) and its target.
inline void PlantLinks(const std::filesystem::path& directory,
                       std::initializer_list<std::pair<const char*, std::string>> links) {
    for (const auto& [name, target] : links)
        std::filesystem::create_symlink(target, directory / name);
}

// A failure guard, not a measure: a service that waits for ever ends the
// test run instead of hanging it.
struct HangGuard {
    explicit HangGuard(unsigned seconds) { alarm(seconds); }
    ~HangGuard() { alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace testdrives
