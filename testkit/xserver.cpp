/*
 * Runs a private Xvfb server for a test and drives the windows on it through Xlib: finds them,
 * reads their pixels, types keys and asks them to close. StartXServer comes first, since it sets
 * the display number and connection the other calls rely on; a window manager, either a thread
 * here or openbox, may follow. That thread has a connection of its own and ends when its stop flag
 * is set. Captured pictures go to ReadBackScreen, which maps window pixels back to machine pixels,
 * and ShowsText compares those with the font. StopXServer takes down managers, connection and
 * server in that order.
 */
#include "testkit/xserver.h"

// The platform's headers before Xlib's, whose None and Status are macros.
#include "platform/base/adapter_look.h"
#include "platform/display/inner/window_compose.h"
#include "platform/fonts/font8x14.h"
#include "platform/machine/screen_reading.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The header keeps the connection as void*, which spares its includers Xlib's macros. The cast
// back holds because StartXServer stores a Display* there.
Display* X(XServer& s) {
    return static_cast<Display*>(s.connection);
}

// A test's X connection must not end the test when a window it looks at goes away.
int IgnoreXErrors(Display*, XErrorEvent*) {
    // Xlib's default handler would print the error and exit. With this one the failing call
    // reports through its own result instead, which is why callers here test for zero or null.
    // Xlib ignores the value returned.
    return 0;
}

// Gives -1 when the window names no process. Passing True looks the atom up without creating it:
// None means no client has interned it on this server, so no window can carry the property.
pid_t WindowPid(Display* d, Window w) {
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom == None) return -1;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        // Xlib hands out format 32 items as C longs, which are 8 bytes wide on 64-bit Linux, so
        // the data is read as long and not as a 32-bit integer.
        if (count == 1 && format == 32) pid = static_cast<pid_t>(*reinterpret_cast<long*>(data));
        XFree(data);
    }
    return pid;
}

} // namespace

// Allocated by StartWindowManager and freed by StopXServer. The thread has to be joined before the
// delete, because destroying a joinable std::thread terminates the process; stop is atomic since
// one thread sets it while the other reads it.
struct WindowManager {
    Display* display = nullptr;
    std::atomic<bool> stop{false};
    std::thread thread;
};

namespace {

Atom Intern(Display* d, const char* name) {
    return XInternAtom(d, name, False);
}

// Atom is an unsigned long, the item type Xlib expects for format 32. An empty list leaves the
// property in place with no items, which is how leaving full screen clears the state.
void SetAtoms(Display* d, Window w, const char* property, std::vector<Atom> atoms) {
    XChangeProperty(d, w, Intern(d, property), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

// The event loop of the in-process manager. Since it holds the redirect on the root, map and
// configure requests of top-level windows arrive here as events and take effect when the loop
// carries them out.
void ManageWindows(WindowManager& wm) {
    Display* d = wm.display;
    const Atom state = Intern(d, "_NET_WM_STATE"), full = Intern(d, "_NET_WM_STATE_FULLSCREEN");
    // A window's place and size from before it went full screen. Having an entry is also the
    // record that the window is full screen now.
    struct Saved {
        Window window;
        int x, y, width, height;
    };
    std::vector<Saved> saved;
    while (!wm.stop.load()) {
        // XNextEvent would block without looking at stop, so an idle loop waits in poll for at
        // most 50 ms at a time. XPending is asked first because events Xlib has already read into
        // its queue no longer show on the socket.
        if (XPending(d) == 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapRequest) {
            XMapWindow(d, e.xmaprequest.window);
        } else if (e.type == MapNotify && !e.xmap.override_redirect &&
                   e.xmap.event == DefaultRootWindow(d)) {
            // A window that comes up gets the keyboard, as on any desktop.
            XSetInputFocus(d, e.xmap.window, RevertToPointerRoot, CurrentTime);
        } else if (e.type == ConfigureRequest) {
            // The request is passed on as it came. value_mask tells the server which of the fields
            // the program set, so the others in changes have no effect.
            const XConfigureRequestEvent& r = e.xconfigurerequest;
            XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
            XConfigureWindow(d, r.window, static_cast<unsigned>(r.value_mask), &changes);
        } else if (e.type == ClientMessage && e.xclient.message_type == state &&
                   (static_cast<Atom>(e.xclient.data.l[1]) == full ||
                    static_cast<Atom>(e.xclient.data.l[2]) == full)) {
            // One message can name two states, in l[1] and l[2], and the condition above accepts
            // full screen in either.
            const Window w = e.xclient.window;
            auto was = std::find_if(saved.begin(), saved.end(),
                                    [w](const Saved& s) { return s.window == w; });
            const bool isFull = was != saved.end();
            const long action = e.xclient.data.l[0]; // 0 remove, 1 add, 2 toggle
            // A toggle turns the present state round: on a window without an entry it gives true.
            // Adding to a window that is already full screen, or removing from one that is not,
            // matches neither branch below and changes nothing.
            const bool wantFull = action == 2 ? !isFull : action == 1;
            if (wantFull && !isFull) {
                XWindowAttributes a;
                XGetWindowAttributes(d, w, &a);
                // Stored before the move below, which would otherwise overwrite the size to come
                // back to.
                saved.push_back({w, a.x, a.y, a.width, a.height});
                XMoveResizeWindow(d, w, 0, 0, DisplayWidth(d, DefaultScreen(d)),
                                  DisplayHeight(d, DefaultScreen(d)));
                SetAtoms(d, w, "_NET_WM_STATE", {full});
            } else if (!wantFull && isFull) {
                XMoveResizeWindow(d, w, was->x, was->y, was->width, was->height);
                // Erasing invalidates was, so the move that reads it has to come first.
                saved.erase(was);
                SetAtoms(d, w, "_NET_WM_STATE", {});
            }
        }
        // Sends the answers out now, even when more events are already queued.
        XFlush(d);
    }
}

} // namespace

// Needs the display number from StartXServer. It opens a second connection, which the manager's
// thread uses and StopXServer closes after the join.
bool StartWindowManager(XServer& s, std::string& why) {
    Display* d = XOpenDisplay(DisplayName(s).c_str());
    if (d == nullptr) {
        why = "cannot connect to " + DisplayName(s);
        return false;
    }
    const Window root = DefaultRootWindow(d);
    // The redirect mask makes this client the window manager, and X grants it to one client at a
    // time on a root window. The notify mask brings the MapNotify events on which the loop hands
    // over the keyboard.
    XSelectInput(d, root, SubstructureRedirectMask | SubstructureNotifyMask);
    // Programs know a window manager by this check window and what it supports.
    const Window check = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
    // The root's property points to the check window and the check window's to itself. By
    // following the first and finding the second, a program can tell a running manager from a
    // property left behind by one that ended.
    for (Window w : {root, check})
        XChangeProperty(d, w, Intern(d, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&check), 1);
    const char name[] = "testwm";
    // The length 6 covers "testwm" without its terminating zero.
    XChangeProperty(d, check, Intern(d, "_NET_WM_NAME"), Intern(d, "UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name), 6);
    SetAtoms(d, root, "_NET_SUPPORTED",
             {Intern(d, "_NET_WM_STATE"), Intern(d, "_NET_WM_STATE_FULLSCREEN"),
              Intern(d, "_NET_SUPPORTING_WM_CHECK")});
    // Waits until the server has handled the requests above, so a program started after this
    // function returns finds the manager's properties and has its map request redirected.
    XSync(d, False);
    // display has to be set before the thread starts, as ManageWindows reads it first thing.
    s.manager = new WindowManager;
    s.manager->display = d;
    s.manager->thread = std::thread(ManageWindows, std::ref(*s.manager));
    return true;
}

namespace {

// True once a manager has put its check window on the root. The atom is looked up without being
// created, so before any manager has come up the answer is usually a plain None.
bool WindowManagerNamed(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data) == Success &&
                       data != nullptr && count == 1;
    if (data) XFree(data);
    return found;
}

} // namespace

// Starts openbox as a child and polls through the test's own connection until it announces itself,
// so StartXServer must have succeeded. On a timeout the pid stays in desktopManager, and
// StopXServer ends the process.
bool StartDesktopWindowManager(XServer& s, std::string& why) {
    const std::string display = DisplayName(s);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        setenv("DISPLAY", display.c_str(), 1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        // Reached when exec fails. _exit skips the exit handlers and stdio buffers copied from the
        // parent, and 127 is the code the wait below recognises as a missing program.
        _exit(127);
    }
    if (pid < 0) {
        why = "cannot fork";
        return false;
    }
    s.desktopManager = pid;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status;
        // With WNOHANG the result is 0 while the child runs; the pid means it ended and has been
        // reaped. The field then goes back to -1, so that StopXServer does not signal a number the
        // system may have given to another process.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            s.desktopManager = -1;
            why = WIFEXITED(status) && WEXITSTATUS(status) == 127
                      ? "openbox is not installed (the openbox package)"
                      : "openbox ended at its start";
            return false;
        }
        if (WindowManagerNamed(X(s))) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    why = "openbox did not come up";
    return false;
}

// Forks Xvfb, learns its display number through a pipe, then connects and checks for XTEST.
// Failures after the fork go through StopXServer, so no server process is left behind.
bool StartXServer(XServer& s, std::string& why) {
    int ready[2];
    if (pipe(ready) != 0) {
        why = "no pipe";
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // The write end of the pipe stays open across exec, and Xvfb is told its descriptor number
        // as text. With -displayfd the server picks a free display itself, and -noreset keeps it
        // from resetting when its last client leaves.
        const std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // While the parent held this end open, read could not report end of file. Closed here, it lets
    // the loop below stop as soon as Xvfb dies instead of waiting out the 20 seconds.
    close(ready[1]);
    if (pid < 0) {
        close(ready[0]);
        why = "cannot fork";
        return false;
    }
    s.pid = pid;
    // Xvfb writes the display number it took once it listens.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The newline marks the number as complete: a read may bring "9" first and "9\n" later. The
    // 200 ms poll lets the loop look at the deadline again while nothing arrives.
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{ready[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buffer[16];
        const ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<size_t>(n));
    }
    close(ready[0]);
    if (number.find('\n') == std::string::npos) {
        why = "Xvfb did not start (is the xvfb package installed?)";
        StopXServer(s);
        return false;
    }
    // stoi stops at the newline, so "99\n" gives 99. DisplayName depends on this value from here
    // on.
    s.display = std::stoi(number);
    Display* d = XOpenDisplay(DisplayName(s).c_str());
    if (d == nullptr) {
        why = "cannot connect to Xvfb on " + DisplayName(s);
        StopXServer(s);
        return false;
    }
    int event, error, major, minor;
    if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
        why = "Xvfb has no XTEST extension";
        // The connection is not in s yet, so StopXServer would not close it.
        XCloseDisplay(d);
        StopXServer(s);
        return false;
    }
    // The handler is one for the whole process, so it also covers the connection
    // StartWindowManager opens later.
    XSetErrorHandler(IgnoreXErrors);
    s.connection = d;
    return true;
}

// Fits a server that started only in part: each step tests its field and resets it, so a second
// call does nothing. Clients go before the server, because Xlib by default exits the process when
// a server vanishes under an open connection.
void StopXServer(XServer& s) {
    if (s.manager) {
        s.manager->stop.store(true);
        // The loop sees the flag after its current poll, so this takes about 50 ms at most when
        // the manager is idle. The display is closed after that, once the thread no longer uses
        // it.
        s.manager->thread.join();
        XCloseDisplay(s.manager->display);
        delete s.manager;
        s.manager = nullptr;
    }
    if (s.desktopManager > 0) {
        kill(s.desktopManager, SIGTERM);
        waitpid(s.desktopManager, nullptr, 0);
        s.desktopManager = -1;
    }
    if (s.connection) XCloseDisplay(X(s));
    s.connection = nullptr;
    // The test for a positive pid matters: kill with -1 would signal all processes the user is
    // allowed to signal.
    if (s.pid > 0) {
        kill(s.pid, SIGTERM);
        int status;
        waitpid(s.pid, &status, 0);
    }
    s.pid = -1;
}

std::string DisplayName(const XServer& s) {
    return ":" + std::to_string(s.display);
}

// The equals sign is part of the match, so a variable whose name merely begins the same way is
// left alone.
bool IsSanitizerOptions(const std::string& entry) {
    return entry.starts_with("ASAN_OPTIONS=") || entry.starts_with("TSAN_OPTIONS=");
}

// Additions go at the end because a later sanitizer option overrides an earlier one:
// ASAN_OPTIONS=log_path=a becomes ASAN_OPTIONS=log_path=a:detect_leaks=0. Without an entry in the
// environment the defaults above the loop stand.
std::vector<std::string> WindowSanitizerOptions() {
    std::string asan = "ASAN_OPTIONS=detect_leaks=0";
    std::string tsan = std::string("TSAN_OPTIONS=suppressions=") + VPC_WINDOW_TSAN_SUPPRESSIONS;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("ASAN_OPTIONS=")) asan = entry + ":detect_leaks=0";
        if (entry.starts_with("TSAN_OPTIONS="))
            tsan = entry + ":suppressions=" + VPC_WINDOW_TSAN_SUPPRESSIONS;
    }
#ifdef VPC_THREAD_SANITIZER
    return {asan, tsan};
#else
    return {asan};
#endif
}

namespace {

// The process's viewable window among the root's children or, where a
// window manager has framed it, their children.
Window FindWindowOf(Display* d, Window under, pid_t pid, int depth) {
    // Searches depth first and stops at the first match. Called with the root and depth 2, it
    // tests the root's children, their children and one level more.
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes a;
        // A window that vanished since the query, or is not viewable, is passed over with all
        // below it; a window under an unmapped one is not viewable either.
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
        if (WindowPid(d, children[i]) == pid)
            found = children[i];
        else if (depth > 0)
            found = FindWindowOf(d, children[i], pid, depth - 1);
    }
    if (children) XFree(children);
    return found;
}

} // namespace

// Looks again every 20 ms. A timeout of 0 or less returns 0 without a look.
unsigned long WaitForWindowOf(XServer& s, pid_t pid, int timeoutMs) {
    Display* d = X(s);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const Window found = FindWindowOf(d, DefaultRootWindow(d), pid, 2);
        if (found != 0) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// width and height stay untouched on failure. They leave out the window's border.
bool WindowSizeOf(XServer& s, unsigned long window, int& width, int& height) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(X(s), window, &a)) return false;
    width = a.width;
    height = a.height;
    return true;
}

// The picture has the window's full size even when part of it lies off the screen; pixels there
// stay 0. Width and height are set once an image is in hand, so a width of 0 tells the caller that
// the capture failed.
WindowPicture CaptureWindow(XServer& s, unsigned long window) {
    WindowPicture picture;
    int width, height;
    if (!WindowSizeOf(s, window, width, height)) return picture;
    Display* d = X(s);
    int left = 0, top = 0, x = 0, y = 0;
    // The server refuses this with an error when the window reaches beyond the screen.
    // IgnoreXErrors swallows that error and the null result leads to the second way below.
    XImage* image = XGetImage(d, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) {
        // A window partly off the screen (a frame's border beyond its
        // edge): the part on it, read from the screen as the user sees it.
        Window child;
        if (!XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child))
            return picture;
        // The visible part in window coordinates. A window at x = -10 has left = 10 and is read
        // from screen column 0; one 300 wide at x = 1200 on a 1280 screen has right = 80.
        left = std::max(0, -x);
        top = std::max(0, -y);
        const int right = std::min(width, DisplayWidth(d, DefaultScreen(d)) - x);
        const int bottom = std::min(height, DisplayHeight(d, DefaultScreen(d)) - y);
        if (right <= left || bottom <= top) return picture;
        image = XGetImage(d, DefaultRootWindow(d), x + left, y + top,
                          static_cast<unsigned>(right - left), static_cast<unsigned>(bottom - top),
                          AllPlanes, ZPixmap);
        if (image == nullptr) return picture;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb.assign(static_cast<size_t>(width) * height, 0);
    // The image may be smaller than the picture, so left and top shift it into place; both are 0
    // when the whole window was read at once. The mask keeps the 24 colour bits.
    for (int row = 0; row < image->height; ++row)
        for (int column = 0; column < image->width; ++column)
            picture.rgb[static_cast<size_t>(row + top) * width + column + left] =
                static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF;
    XDestroyImage(image);
    return picture;
}

// Where a window manager redirects the request, it decides on the size, so the new size need not
// stand yet when this returns. The sync covers the sending of the request alone.
bool ResizeWindow(XServer& s, unsigned long window, int width, int height) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(X(s), window, &a)) return false;
    XResizeWindow(X(s), window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(X(s), False);
    return true;
}

std::string WindowTitleOf(XServer& s, unsigned long window) {
    Display* d = X(s);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string title;
    // The length 1024 counts units of 32 bits, so up to 4096 bytes of the title are read.
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 8)
        title.assign(reinterpret_cast<char*>(data), count);
    if (data) XFree(data);
    if (title.empty()) {
        char* name = nullptr;
        if (XFetchName(d, window, &name) && name) title = name;
        if (name) XFree(name);
    }
    return title;
}

// Compares the whole title, and looks at the root's direct children without going deeper, unlike
// FindWindowOf.
unsigned long WaitForWindowNamed(XServer& s, const std::string& name, int timeoutMs) {
    Display* d = X(s);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && found == 0; ++i) {
                XWindowAttributes a;
                if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
                    WindowTitleOf(s, children[i]) == name)
                    found = children[i];
            }
        }
        if (children) XFree(children);
        if (found != 0) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

WindowClassHint WindowClassOf(XServer& s, unsigned long window) {
    WindowClassHint hint;
    XClassHint read{};
    if (XGetClassHint(X(s), window, &read)) {
        if (read.res_name) hint.instance = read.res_name;
        if (read.res_class) hint.windowClass = read.res_class;
    }
    // Xlib allocates the two strings separately, so each is freed by itself after the copies are
    // made.
    if (read.res_name) XFree(read.res_name);
    if (read.res_class) XFree(read.res_class);
    return hint;
}

// The keys go to whichever window has the focus. A keysym is reduced to its key, without the shift
// level, so a capital letter needs XK_Shift_L in the list.
void PressKeys(XServer& s, std::initializer_list<unsigned long> keysyms) {
    Display* d = X(s);
    for (unsigned long k : keysyms)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, k), True, CurrentTime);
    for (auto k = std::rbegin(keysyms); k != std::rend(keysyms); ++k)
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, *k), False, CurrentTime);
    // Returns when the server has taken the events; the program may not have read them yet.
    XSync(d, False);
}

// Sends WM_DELETE_WINDOW straight to the window. With an empty event mask the server delivers it
// to the client that created the window. This is a request, and nothing here waits for the window
// to go.
void AskWindowToClose(XServer& s, unsigned long window) {
    Display* d = X(s);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
}

namespace {

// Which source pixel a window pixel shows alone, along one axis: nothing
// where it blends two (sharp) or lies too near the edge between two for the
// renderer's rounding (rows repeated).
std::optional<int> SourceOf(int at, int shown, int source, WindowScale scale) {
    if (scale != WindowScale::Sharp) {
        // The middle of the window pixel, carried over to source pixels. With 350 rows shown on
        // 480, row 0 falls at 0.36 and shows source row 0, while row 5 falls at 4.01, too near an
        // edge, and gives nothing.
        const double place = (at + 0.5) * source / shown;
        const double within = place - static_cast<int>(place);
        if (within < 0.05 || within > 0.95) return std::nullopt;
        return static_cast<int>(place);
    }
    // Sharp: blown up by whole pixels (times each) and smoothed down to
    // size; a window pixel shows one source pixel alone where both blown-up
    // pixels it blends belong to it.
    const int times = std::max(1, (shown + source - 1) / source);
    // With 350 rows on 480, times is 2. Window row 0 falls at 0.23 and blends blown-up rows 0 and
    // 1, both of source row 0. Row 1 falls at 1.69 and blends 1 and 2, which belong to source rows
    // 0 and 1, so it gives nothing.
    const double place = (at + 0.5) * source * times / shown - 0.5;
    const int first = static_cast<int>(place < 0 ? 0 : place);
    const int second = std::min(first + 1, source * times - 1);
    // A share of up to 0.02 from the second pixel is let through as too faint to matter.
    if (first / times != second / times && place - first > 0.02) return std::nullopt;
    return first / times;
}

} // namespace

// Pixels start out as nothing and are filled from the viewport, whose offset v.x, v.y skips the
// margins around the picture. Where several window pixels show the same machine pixel, the last
// one read stays.
ScreenReadBack ReadBackScreen(const WindowPicture& picture, WindowScale scale) {
    ScreenReadBack screen(static_cast<size_t>(GraphicsWidth) * GraphicsHeight);
    if (picture.width <= 0) return screen;
    const WindowViewport v = ViewportFor(picture.width, picture.height, scale);
    for (int y = 0; y < v.height; ++y) {
        const std::optional<int> row = SourceOf(y, v.height, GraphicsHeight, scale);
        if (!row) continue;
        for (int x = 0; x < v.width; ++x)
            if (const std::optional<int> column = SourceOf(x, v.width, GraphicsWidth, scale))
                screen[static_cast<size_t>(*row) * GraphicsWidth + *column] =
                    picture.At(v.x + x, v.y + y);
    }
    return screen;
}

namespace {

// Compares channel by channel and allows a difference of 24 in each: 0xAA and 0xB8 differ by 14
// and pass, 0x55 and 0xAA differ by 85 and fail.
bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        if (ca - cb > 24 || cb - ca > 24) return false;
    }
    return true;
}

} // namespace

bool ShowsText(const ScreenReadBack& screen, int column, int row, const std::string& text,
               uint8_t ink, uint8_t paper) {
    const uint32_t inkRgb = TextColourRgb(ink), paperRgb = TextColourRgb(paper);
    for (size_t i = 0; i < text.size(); ++i) {
        const int left = (column - 1 + static_cast<int>(i)) * 8, top = (row - 1) * Font8x14Rows;
        // Text that runs past the right or lower edge does not wrap; it counts as not shown.
        // Column and row have to be at least 1, since the other two edges are not tested.
        if (left + 8 > GraphicsWidth || top + Font8x14Rows > GraphicsHeight) return false;
        // char may be signed, so without the cast codes above 127 would index before the table.
        const uint8_t* glyph = Font8x14[static_cast<uint8_t>(text[i])];
        for (int y = 0; y < Font8x14Rows; ++y)
            for (int x = 0; x < 8; ++x) {
                // Pixels the read-back has no colour for are passed over, not counted as
                // differences. The top bit of a glyph byte is the leftmost pixel: x = 0 tests 0x80
                // and x = 7 tests 0x01.
                const auto& shown = screen[static_cast<size_t>(top + y) * GraphicsWidth + left + x];
                if (!shown) continue;
                if (!Near(*shown, (glyph[y] & (0x80 >> x)) ? inkRgb : paperRgb)) return false;
            }
    }
    return true;
}
