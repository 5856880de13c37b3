// windowbench: what the window front end costs, measured on an X server of
// its own (Xvfb, drawing through the software renderer it offers):
//   idle     a blinking cursor (Frostlin's title), then a menu, on screen for
//            SECONDS (default 10) each: the CPU of the whole program and of
//            the front end's threads, the peak resident memory (VmHWM) and
//            the threads
//   keys     keys typed through XTEST: the delay from the key to the first
//            frame that shows it (the window's own trace, and as seen from
//            outside, polling the window's picture)
//   growing  Frostlin unthrottled: the front end's share of the CPU and its
//            CPU per presented frame, the renderer and the window's size
// usage: windowbench [SECONDS]
// SDL_RENDER_DRIVER set (opengl, software) measures that renderer instead
// of the one the window chooses; VPC_SCALE set, that scale.
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/testing.h"
#include "testkit/xserver.h"

// Runs real programs as child processes on a private X server and prints one named figure per
// line. Each scenario launches its program with Start, samples it through /proc while it lives,
// ends it with EndOf and only then reads the trace file named in VPC_WINDOW_TRACE. CPU loads are
// the difference between two CpuOf snapshots divided by the measured wall time. The scenarios run
// one after another and share the server and a temporary directory, where each run has its own
// trace name.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Program {
    pid_t pid = -1;
    unsigned long window = 0;
};

// The child inherits the caller's environment minus its VPC_ settings, so a shell's leftovers
// cannot skew a measurement. Variables outside that filter, such as SDL_RENDER_DRIVER, pass
// through unchanged.
Program Start(XServer& server, const std::string& path, const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // VPC_SCALE passes, to measure each scale.
        if ((entry.starts_with("VPC_") && !entry.starts_with("VPC_SCALE=")) ||
            entry.starts_with("DISPLAY="))
            continue;
        env.push_back(entry);
    }
    // The loop above dropped any inherited DISPLAY, VPC_DISPLAY and VPC_DISK, so these entries do
    // not compete with older ones of the same name.
    env.push_back("DISPLAY=" + DisplayName(server));
    env.push_back("VPC_DISPLAY=sdl");
    env.push_back(std::string("VPC_DISK=") + BuildDiskDirectory());
    env.insert(env.end(), extra.begin(), extra.end());
    // The pointers refer to the strings inside env, so env must be complete by now: a later
    // push_back could move the strings and leave envp dangling.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    Program p;
    // The environment is built before the fork, leaving the child almost nothing to do before
    // execve.
    p.pid = fork();
    if (p.pid == 0) {
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        execve(path.c_str(), argv, envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and does not flush the
        // stdio buffers copied from the parent, which would otherwise print twice.
        _exit(127);
    }
    p.window = WaitForWindowOf(server, p.pid, 30000);
    return p;
}

// Polls until the child has ended or the time is up, then kills it, so the child is reaped either
// way. It does not ask the program to quit: callers first send SIGTERM or a quit key. Returns the
// raw wait status.
int EndOf(Program& p, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (Clock::now() < deadline) {
        if (waitpid(p.pid, &status, WNOHANG) == p.pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(p.pid, SIGKILL);
    waitpid(p.pid, &status, 0);
    return status;
}

// CPU seconds by thread group: the program's own threads, the window's
// thread with the renderer's helpers (which take the window's name or
// llvmpipe's), and the rest.
struct CpuTimes {
    double program = 0, frontEnd = 0, other = 0;
    double Total() const { return program + frontEnd + other; }
};

// Adds up user and system time over the threads listed in /proc/PID/task. The sums are cumulative,
// so only the difference of two calls says anything about load. A thread that has ended is no
// longer listed and its time drops out.
CpuTimes CpuOf(pid_t pid) {
    CpuTimes t;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    // With an error code, a task directory that cannot be opened gives an empty range instead of
    // an exception, and the times stay zero.
    std::error_code ignored;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
        std::ifstream in(task.path() / "stat");
        std::string line;
        std::getline(in, line);
        // A thread's name may itself hold spaces or parentheses, so it runs from the first '(' to
        // the last ')': "7 (a) b) S" yields "a) b".
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string name = line.substr(open + 1, close - open - 1);
        // Skips the parenthesis and the space after it, so fields[0] is the state, the third field
        // of the stat line.
        std::istringstream rest(line.substr(close + 2));
        std::string field;
        std::vector<std::string> fields;
        while (rest >> field)
            fields.push_back(field);
        if (fields.size() < 13) continue;
        // These are fields 14 and 15 of the line, utime and stime in clock ticks. At 100 ticks a
        // second, 250 and 50 ticks make 3.0 seconds.
        const double seconds = (std::stod(fields[11]) + std::stod(fields[12])) / tick;
        // The name is tested before the thread id, so a main thread with one of these names would
        // count as front end. The main thread's id equals the process id.
        if (name.starts_with("vpc-window") || name.starts_with("llvmpipe") ||
            name.find(":disk") != std::string::npos)
            t.frontEnd += seconds;
        else if (task.path().filename() == std::to_string(pid))
            t.program += seconds;
        else
            t.other += seconds;
    }
    return t;
}

// Reads pairs of a name and a number. Reading stops at the first value that is not a number, a
// repeated name keeps its last value, and a file that cannot be opened gives an empty map.
std::map<std::string, double> ReadTrace(const fs::path& path) {
    std::map<std::string, double> values;
    std::ifstream in(path);
    std::string name;
    double value;
    while (in >> name >> value)
        values[name] = value;
    return values;
}

// The numbers of /proc/PID/status (VmHWM in kB, Threads).
std::map<std::string, double> StatusOf(pid_t pid) {
    std::map<std::string, double> values;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        try {
            // stod skips the leading blanks and stops at the unit, so "VmHWM: 1234 kB" gives 1234.
            // Values that do not start with a number throw and are left out.
            values[line.substr(0, colon)] = std::stod(line.substr(colon + 1));
        } catch (const std::exception&) {
        }
    }
    return values;
}

// A capture of a different width counts as unchanged, so the caller goes on polling.
bool Changed(XServer& server, unsigned long window, const WindowPicture& before) {
    const WindowPicture now = CaptureWindow(server, window);
    return now.width == before.width && now.rgb != before.rgb;
}

} // namespace

int main(int argc, char** argv) {
    // The argument sets only the idle runs; the growing run samples for five seconds regardless.
    const double idleSeconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    XServer server;
    std::string why;
    if (!StartXServer(server, why)) {
        std::fprintf(stderr, "windowbench: %s\n", why.c_str());
        return 1;
    }
    const fs::path dir = fs::temp_directory_path() / ("windowbench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string frostlin = std::string(BuildDiskDirectory()) + "/FROSTLIN.EXE";

    // Idle: Frostlin's title with its blinking cursor, then its
    // customization menu, each waiting for a key.
    for (const bool menu : {false, true}) {
        const std::string name = menu ? "idle_menu" : "idle_cursor";
        Program p = Start(server, frostlin, {"VPC_WINDOW_TRACE=" + (dir / name).string()});
        if (p.window == 0) {
            std::fprintf(stderr, "windowbench: Frostlin's window did not appear\n");
            return 1;
        }
        if (menu) PressKeys(server, {XK_c});
        // Start-up and the menu's first drawing should be over before the first snapshot, or they
        // would count as idle load.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const CpuTimes before = CpuOf(p.pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        const CpuTimes after = CpuOf(p.pid);
        // Measured rather than taken from idleSeconds, because a sleep can overrun. 0.05 CPU
        // seconds over 10 seconds print as 0.50 percent.
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        // Must come before the SIGTERM, since the process's status does not outlast it.
        const std::map<std::string, double> status = StatusOf(p.pid);
        kill(p.pid, SIGTERM);
        EndOf(p, 10000);
        const auto trace = ReadTrace(dir / name);
        // A figure the trace lacks prints as -1, which cannot be mistaken for a measured zero.
        const auto value = [&trace](const char* key) {
            return trace.count(key) ? trace.at(key) : -1.0;
        };
        std::printf("%s_seconds %.1f\n", name.c_str(), wall);
        std::printf("%s_frames_presented_whole_run %.0f\n", name.c_str(),
                    value("window_frames_presented"));
        std::printf("%s_looks_whole_run %.0f\n", name.c_str(), value("window_looks"));
        // Percent of one processor, so several busy threads can exceed 100.
        std::printf("%s_cpu_percent %.2f\n", name.c_str(),
                    100 * (after.Total() - before.Total()) / wall);
        std::printf("%s_front_end_cpu_percent %.2f\n", name.c_str(),
                    100 * (after.frontEnd - before.frontEnd) / wall);
        std::printf("%s_vmhwm_kb %.0f\n", name.c_str(),
                    status.count("VmHWM") ? status.at("VmHWM") : -1.0);
        std::printf("%s_threads %.0f\n", name.c_str(),
                    status.count("Threads") ? status.at("Threads") : -1.0);
    }

    // Keys: each key changes the probe's screen.
    {
        Program p = Start(server, VPC_PROBE, {"VPC_WINDOW_TRACE=" + (dir / "keys").string()});
        if (p.window == 0) {
            std::fprintf(stderr, "windowbench: the probe's window did not appear\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::vector<double> outside;
        const unsigned long keys[] = {XK_x, XK_y};
        for (int i = 0; i < 40; ++i) {
            // Taken before the clock starts, so this capture is not part of the delay.
            const WindowPicture before = CaptureWindow(server, p.window);
            const auto sent = Clock::now();
            PressKeys(server, {keys[i % 2]});
            // Polls without sleeping, so the resolution is about the time of one capture. After
            // two seconds it gives up, and the sample stays in the list at roughly 2000 ms.
            while (!Changed(server, p.window, before) &&
                   Clock::now() - sent < std::chrono::seconds(2)) {
            }
            outside.push_back(
                std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        PressKeys(server, {XK_q});
        EndOf(p, 10000);
        std::sort(outside.begin(), outside.end());
        const auto trace = ReadTrace(dir / "keys");
        std::printf("key_to_frame_ms_median %.2f\n", trace.count("window_key_to_frame_ms_median")
                                                         ? trace.at("window_key_to_frame_ms_median")
                                                         : -1.0);
        std::printf("key_to_frame_ms_max %.2f\n", trace.count("window_key_to_frame_ms_max")
                                                      ? trace.at("window_key_to_frame_ms_max")
                                                      : -1.0);
        // With 40 sorted samples this is index 20, the upper of the two middle values.
        std::printf("key_to_picture_ms_median_outside %.2f\n", outside[outside.size() / 2]);
        std::printf("key_to_picture_ms_max_outside %.2f\n", outside.back());
    }

    // Growing: Frostlin's figure, unthrottled.
    {
        Program p = Start(
            server, frostlin,
            {"VPC_SPEED=max", "VPC_SEED=1987", "VPC_WINDOW_TRACE=" + (dir / "growing").string()});
        if (p.window == 0) return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        // Space is neither C nor a quit key, so TitleScreen returns and the figures start.
        PressKeys(server, {XK_space});
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const CpuTimes before = CpuOf(p.pid);
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const CpuTimes after = CpuOf(p.pid);
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        // Escape is a quit key in RunFigures, so Frostlin ends by itself and EndOf normally only
        // waits.
        PressKeys(server, {XK_Escape});
        EndOf(p, 10000);
        const auto trace = ReadTrace(dir / "growing");
        // Missing values become 0 here, not -1, because they enter a division; zero frames then
        // print -1 per frame.
        const double frames =
            trace.count("window_frames_presented") ? trace.at("window_frames_presented") : 0;
        const double windowThread =
            trace.count("window_thread_cpu_seconds") ? trace.at("window_thread_cpu_seconds") : 0;
        const double frontEnd = after.frontEnd - before.frontEnd;
        std::printf("growing_program_cpu_percent %.1f\n",
                    100 * (after.program - before.program) / wall);
        std::printf("growing_front_end_cpu_percent %.1f\n", 100 * frontEnd / wall);
        // The lower bound keeps the division finite when no CPU time was recorded between the
        // snapshots.
        std::printf("growing_front_end_share_percent %.1f\n",
                    100 * frontEnd / std::max(after.Total() - before.Total(), 1e-9));
        std::printf("frames_presented_total %.0f\n", frames);
        // Both numbers come from the trace, not the five-second sample: 1.2 seconds over 600
        // frames give 2.000 ms.
        std::printf("window_thread_cpu_ms_per_frame %.3f\n",
                    frames > 0 ? 1000 * windowThread / frames : -1.0);
        const auto value = [&trace](const char* name) {
            return trace.count(name) ? trace.at(name) : -1.0;
        };
        std::printf("software_renderer %.0f\n", value("window_software_renderer"));
        std::printf("window_size %.0fx%.0f\n", value("window_width"), value("window_height"));
    }
    fs::remove_all(dir);
    StopXServer(server);
    return 0;
}
