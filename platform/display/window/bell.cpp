#include "platform/display/window/inner/bell.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/display/window/inner/sdl.h"

namespace {

constexpr int SampleRate = 22050;
constexpr int ToneHz = 896;
// Once the queue has stood empty this long, the device's own buffer has sounded.
constexpr auto DrainTime = std::chrono::milliseconds(250);

// Whether this machine has anything to sound on: a sound card or a sound
// server of the user's. Without, the sound libraries would only fill the
// user's terminal with complaints.
bool MaySound() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    if (std::getenv("SDL_AUDIODRIVER") != nullptr) return true;
    if (fs::exists("/dev/snd", ignored)) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return false;
    return fs::exists(fs::path(runtime) / "pulse" / "native", ignored) ||
           fs::exists(fs::path(runtime) / "pipewire-0", ignored);
}

} // namespace

void SoundBell(WindowBell& b) {
    const SdlFunctions& sdl = Sdl();
    if (!b.tried) {
        b.tried = true;
        b.usable = MaySound() && sdl.InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!b.usable) return;
    if (b.device == 0) {
        SDL_AudioSpec want{};
        want.freq = SampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        b.device = sdl.OpenAudioDevice(nullptr, 0, &want, &b.format, 0);
        if (b.device == 0) {
            b.usable = false;
            return;
        }
        sdl.PauseAudioDevice(b.device, 0);
    }
    // Bells rung faster than they sound are one bell, as on the speaker.
    if (sdl.GetQueuedAudioSize(b.device) > static_cast<Uint32>(SampleRate / 10 * 2)) return;
    std::vector<int16_t> wave(SampleRate / 5); // 200 ms
    const int half = SampleRate / ToneHz / 2;
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = ((i / half) % 2) ? 6000 : -6000;
    sdl.QueueAudio(b.device, wave.data(), static_cast<Uint32>(wave.size() * sizeof(int16_t)));
    b.drainedAt = {};
}

void QuietBell(WindowBell& b) {
    if (b.device == 0 || Sdl().GetQueuedAudioSize(b.device) != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (b.drainedAt == std::chrono::steady_clock::time_point{}) {
        b.drainedAt = now;
    } else if (now - b.drainedAt >= DrainTime) {
        CloseBell(b);
    }
}

void CloseBell(WindowBell& b) {
    if (b.device != 0) Sdl().CloseAudioDevice(b.device);
    b.device = 0;
}
