#include "vortle/vortle.h"

VortleState Vortle;

void ResetVortleState() {
    // The settings window's buffers are the one thing a fresh state would lose.
    if (Vortle.SettingsWindow.backgroundBuffer != nullptr) FreeWindow(Vortle.SettingsWindow);
    Vortle = VortleState{};
}
