// The PC speaker's beep in the window: a short tone on the desktop's sound
// device where there is one. The machine counts the bells the program rings;
// the window sounds each one it sees.
#pragma once

#include <SDL2/SDL_audio.h>

#include <chrono>

struct WindowBell {
    bool tried = false;                                // whether sound may be had was asked once
    bool usable = false;                               // an audio system is there
    SDL_AudioDeviceID device = 0;                      // open only while a tone sounds
    SDL_AudioSpec format{};                            // what the device took
    std::chrono::steady_clock::time_point drainedAt{}; // when its queue was first seen empty
};

// A beep near the BIOS's 896 Hz; no sound device means no beep, never an error.
void SoundBell(WindowBell& bell);
// Closes the device once its tone is out: an open device feeds silence for
// ever, waking the sound server every few milliseconds.
void QuietBell(WindowBell& bell);
void CloseBell(WindowBell& bell);
