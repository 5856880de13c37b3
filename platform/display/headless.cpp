#include <cstdio>
#include <string>

#include "platform/display/frontend.h"
#include "platform/display/screenshot.h"

namespace {

// VPC_SCREENSHOT names a PNG file that gets the last screen when the
// program ends: the only way to see what a headless run showed.
std::string screenshotPath;

bool OpenHeadless(const FrontEndSettings& settings, std::string&) {
    screenshotPath = settings.screenshot;
    return true;
}

void CloseHeadless() {
    if (screenshotPath.empty() || !HaveMachine()) return;
    std::string error;
    if (!WriteScreenshot(TheMachine(), screenshotPath, error))
        std::fprintf(stderr, "vpc: %s\n", error.c_str());
}

// No thread: it shows nothing, and the keys come from whoever drives it.
const FrontEnd headless{"headless",    OpenHeadless, nullptr, nullptr,
                        CloseHeadless, nullptr,      nullptr};

} // namespace

const FrontEnd& HeadlessFrontEnd() {
    return headless;
}
