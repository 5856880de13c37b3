// The window's ways out: its close as a terminal's hang-up, and a
// failure's last screen held until a key or the close lets it go.
#include <unistd.h>

#include <string>

#include "platform/base/write_all.h"
#include "platform/display/frontend.h"
#include "platform/display/window/inner/presenter.h"

namespace window_inner {

// Closing the window is the hang-up of a terminal; on a failure's last
// screen, only the let-go of it.
void CloseByUser(Presenter& p) {
    if (p.closing) return;
    p.closing = true;
    if (p.window) Sdl().HideWindow(p.window);
    if (p.holding)
        ReleaseLastScreen();
    else
        HangUp();
}

// The outermost program ended with a failure's code: its last screen, just
// looked at, stays, and the title says how to go on. Its text goes to a
// terminal's standard error too, where it is read after the window is gone.
void HoldLastScreenShown(Presenter& p, int exitCode) {
    p.holding = true;
    p.endNote =
        " ended (exit code " + std::to_string(exitCode) + "): press any key or close the window";
    ShowTitle(p);
    if (isatty(STDERR_FILENO)) {
        const std::string text = WindowScreenText(p.shown);
        WriteAll(STDERR_FILENO, text.data(), text.size());
    }
}

} // namespace window_inner
