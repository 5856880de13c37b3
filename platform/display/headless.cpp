#include "frontend.h"

namespace {

bool StartHeadless(std::string&) { return true; }
void StopHeadless() {}
void RestoreHeadless() {}

const FrontEnd headless{"headless", StartHeadless, StopHeadless, RestoreHeadless};

} // namespace

const FrontEnd& HeadlessFrontEnd() { return headless; }
