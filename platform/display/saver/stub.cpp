#include "platform/display/frontend.h"

// The screen saver's front end comes with Xlib's headers; until then there is none.
const FrontEnd* SaverFrontEnd() {
    return nullptr;
}
