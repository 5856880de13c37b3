// What SDL does not say about an X11 window: whether a window manager looks
// after it. Without one nobody answers a full-screen request, yet SDL takes
// the window as full screen at once and draws for a size it never gets.
// And what SDL does not forgive: an event it sent to its own window that the
// X server takes only after the window's end; nor what it does not see: the
// connection lost with its X server.
#pragma once

#include <SDL2/SDL.h>

// False only for a window on an X server that no window manager runs on;
// true on Wayland (the compositor is the window manager) and wherever it
// cannot be told.
bool WindowManagerRuns(SDL_Window* window);

// Before SDL starts on X11: makes BadWindow for an event sent to a window a
// harmless error instead of the end of the process. Every other X error goes
// to the handler that was there.
void ForgiveEventsToGoneWindows();

// Before SDL starts on X11: a lost connection to the X server calls lost on
// the thread that finds it, which then never returns (Xlib would end the
// process instead, exit hooks and all, from whatever thread it is on).
void OnLostConnection(void (*lost)());
