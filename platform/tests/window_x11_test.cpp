// The window's X errors: one SDL cannot help causing at the window's end is
// forgiven, and no other.
#include <gtest/gtest.h>

#include <string>

#include "platform/display/window/inner/x11.h"
#include "testkit/xserver.h"

// Xlib's header last: its None and Status are macros.
#include <X11/Xlib.h>

namespace {

// SDL's wake-up may reach the X server after the window's end; that one
// error is no end of the program, and every other still reaches the handler
// there before.
int errorsPassedOn = 0;
int CountError(Display*, XErrorEvent*) {
    ++errorsPassedOn;
    return 0;
}

TEST(WindowX11Errors, AnEventToAGoneWindowIsForgivenAndEveryOtherErrorPassedOn) {
    XServer server;
    std::string why;
    if (!StartXServer(server, why)) GTEST_SKIP() << "no X server for the window tests: " << why;
    Display* d = static_cast<Display*>(server.connection);
    const XErrorHandler before = XSetErrorHandler(CountError);
    ForgiveEventsToGoneWindows();
    const Window gone = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(d, gone);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = gone;
    e.xclient.format = 32;
    XSendEvent(d, gone, False, NoEventMask, &e);
    XSync(d, False);
    EXPECT_EQ(errorsPassedOn, 0) << "the event to the gone window";
    XMapWindow(d, gone);
    XSync(d, False);
    EXPECT_EQ(errorsPassedOn, 1) << "another request on the gone window";
    XSetErrorHandler(before);
    StopXServer(server);
}

} // namespace
