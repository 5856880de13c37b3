#include "platform/display/frontend.h"

// The window front end comes with SDL2; until then there is none.
const FrontEnd* WindowFrontEnd() {
    return nullptr;
}

void TellWindowFailure(const std::string&) {}
