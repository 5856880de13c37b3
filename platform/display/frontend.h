// Front ends present the machine (text screen, graphics, bell) and feed its
// keyboard, the window and the terminal each on a thread of its own. Only
// the host process runs one.
#pragma once

#include <atomic>
#include <string>

#include "platform/display/frontend_settings.h"
#include "platform/machine/machine.h"

// A front end fills in the hooks; its thread, who may stop it and the stop
// at exit are frontend.cpp's alone.
struct FrontEnd {
    const char* name; // its thread is vpc-name
    // Takes over the display, on the front end's thread before run, as the
    // settings ask. False, with a message and nothing left to close, when
    // it cannot.
    bool (*open)(const FrontEndSettings& settings, std::string& error);
    // The thread's loop, until stop is set. Null: a front end without a
    // thread, opened and closed by whoever starts and stops it.
    void (*run)(const std::atomic<bool>& stop);
    // Wakes run, from another thread, so it sees stop.
    void (*wake)();
    // Gives the display back: on the thread after run, or at the stop for a
    // front end without one.
    void (*close)();
    // Gives the display back from a signal handler, or at once when the end
    // comes on the front end's own thread: async-signal-safe only. Null
    // where nothing outlives the process.
    void (*emergencyRestore)();
    // The outermost program ended with a failure's exit code: the thread
    // keeps its last screen in front of the user, saying so, until they let
    // it go (ReleaseLastScreen). Called from another thread; quick. Null
    // where the last screen stays without it (the terminal) or nobody sees it.
    void (*holdLastScreen)(uint8_t exitCode);
};

const FrontEnd& HeadlessFrontEnd();
const FrontEnd& TerminalFrontEnd();
// nullptr when the window front end was not built.
const FrontEnd* WindowFrontEnd();
// A window asked for that could not open: where no terminal shows standard
// error (a start from a desktop's menu), its one line also goes into a
// message box of SDL's own, if SDL is there, to be read. Returns once the
// user has closed the box.
void TellWindowFailure(const std::string& line);
// The screen saver's: draws in a window another program made (or the root
// window) and takes no keys. nullptr when it was not built.
const FrontEnd* SaverFrontEnd();

// The front end the settings ask for; Auto picks the window when a display
// server is reachable, else the terminal when stdin and stdout are one that
// takes escape sequences, else headless.
DisplayKind ChooseDisplay(DisplayKind asked);
// Why the terminal display cannot run here, or empty when it can.
std::string WhyNoTerminal();

// kind becomes the display that started: a window only guessed at (Auto)
// gives way to the next best where it cannot open.
bool StartFrontEnd(DisplayKind& kind, const FrontEndSettings& settings, std::string& error);
// From any thread, its own included, and again at exit; a forked child's
// stop does nothing.
void StopFrontEnd();
void EmergencyRestoreFrontEnd();

// The end of the outermost program with exitCode: where the front end would
// take a failure's last screen away with it, it waits until the user has
// seen it. Returns at once for 0, a forked child, or on the front end's own
// thread; also when the front end is stopped or lost meanwhile.
void HoldLastScreen(uint8_t exitCode);
// From the front end's thread: the user let the held screen go.
void ReleaseLastScreen();

// The display's user hung up (closed the window), or the display went: the
// program running now (a child first, then its parent) gets SIGHUP, and the
// host ends as by SIGHUP last. From the front end's thread.
void HangUp();
// How the host ends by a hang-up; without one, SIGHUP is raised.
void SetHangUpHandler(void (*handler)());
// From the front end's thread, when its display went away under it and the
// thread can never come back to its loop (Xlib does not return from a lost
// connection): a stop no longer waits for it, wakes it nor closes it. Unless
// an end is under way already (a stop, a held last screen, which then ends
// with the program's own exit code), the machine is hung up. The thread
// must then never return.
void LoseFrontEnd();

// Ctrl+Break from a front end: ends the program running on the machine now.
void RequestBreak();
// What Ctrl+Break does when the host itself is the program running; the host
// installs it.
void SetBreakHandler(void (*handler)());
