/*
 * Provides a front end called terminal whose start reports an error and returns false; stopping
 * and restoring do nothing.
 */
#include "frontend.h"

namespace {

bool StartTerminal(std::string& error) {
    error = "vpc: the terminal front end is not built yet; use VPC_DISPLAY=headless";
    return false;
}
void StopTerminal() {}
void RestoreTerminal() {}

const FrontEnd terminal{"terminal", StartTerminal, StopTerminal, RestoreTerminal};

} // namespace

const FrontEnd& TerminalFrontEnd() { return terminal; }
