// An X server of a test's own and what a user does through it: Xvfb on a
// display number it picks itself (so tests run side by side), key presses
// through the XTEST extension, a window's picture read back, closing a
// window as a window manager asks for it. For the window front end's tests
// and its benchmark; never the developer's own display.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/inner/window_compose.h"

struct WindowManager;

struct XServer {
    pid_t pid = -1;
    int display = -1;
    void* connection = nullptr; // Display*
    WindowManager* manager = nullptr;
    pid_t desktopManager = -1; // a window manager of a desktop's own, as a process
};

// Starts Xvfb with a 1280x1024 screen; false with the reason when it cannot.
bool StartXServer(XServer& server, std::string& why);
void StopXServer(XServer& server);
// A window manager of the smallest kind, on a thread of this process: it
// maps and places windows as they ask and knows full screen, as desktops
// do. Start it before the program whose window it should manage.
bool StartWindowManager(XServer& server, std::string& why);

// A window manager as desktops have it, a program of its own (openbox): it
// frames windows with a title bar and makes them full screen when asked.
// False with the reason when it is not installed or does not come up.
bool StartDesktopWindowManager(XServer& server, std::string& why);

// ":N", for DISPLAY.
std::string DisplayName(const XServer& server);

// The sanitizers' options for a program that opens a window: the test's own
// (a log path) with the window's joined in, since a second ASAN_OPTIONS or
// TSAN_OPTIONS would go unread. A window loads the desktop's libraries,
// whose leaks and inner synchronisation the sanitizers cannot tell apart
// from the platform's own.
std::vector<std::string> WindowSanitizerOptions();
// The entries of an environment that WindowSanitizerOptions stands in for.
bool IsSanitizerOptions(const std::string& entry);

// The top-level window the process pid shows, once it is mapped; 0 when
// none appears within the time limit.
unsigned long WaitForWindowOf(XServer& server, pid_t pid, int timeoutMs);

struct WindowPicture {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb; // 0xRRGGBB, row by row
    uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y) * width + x]; }
};
// The window's contents as the X server holds them; empty when it is gone.
WindowPicture CaptureWindow(XServer& server, unsigned long window);
// The window's size; false when it is gone.
bool WindowSizeOf(XServer& server, unsigned long window, int& width, int& height);

// Resizes the window as a user would drag it; false when it is gone.
bool ResizeWindow(XServer& server, unsigned long window, int width, int height);
// The window's title as a window manager shows it (_NET_WM_NAME, else WM_NAME).
std::string WindowTitleOf(XServer& server, unsigned long window);

// A top-level window whose title is name, once it is mapped (one that
// names no process, as SDL's message box); 0 when none appears in time.
unsigned long WaitForWindowNamed(XServer& server, const std::string& name, int timeoutMs);

// The window's class (WM_CLASS) as a task bar matches it to a desktop entry's
// StartupWMClass, and its instance name; empty when it has none.
struct WindowClassHint {
    std::string instance, windowClass;
};
WindowClassHint WindowClassOf(XServer& server, unsigned long window);

// Presses the keys (X keysyms) in order and lets go of them the other way
// round: {XK_Shift_L, XK_Tab} is Shift+Tab.
void PressKeys(XServer& server, std::initializer_list<unsigned long> keysyms);
// Asks the window to close, as the close button of a window manager does.
void AskWindowToClose(XServer& server, unsigned long window);

// The machine's 640x350 screen as the window shows it: for each pixel its
// colour where some row of the window shows that pixel row alone (the
// window smooths the 350 rows to its 4:3 height; rows it blends are left
// out), else nothing.
using ScreenReadBack = std::vector<std::optional<uint32_t>>;
ScreenReadBack ReadBackScreen(const WindowPicture& picture,
                              WindowScale scale = WindowSettings{}.scale);

// Whether the text cells from (column, row), 1-based, show text in the text
// colours ink and paper, glyph by glyph, as far as the read-back shows them.
bool ShowsText(const ScreenReadBack& screen, int column, int row, const std::string& text,
               uint8_t ink, uint8_t paper);
