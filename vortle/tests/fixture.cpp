#include "fixture.h"

#include "vortle/pictures.h"
#include "vortle/program.h"
#include "vortle/settings.h"

void ShowVortleMenuScreen() {
    // Built once, as the program does: the kit never frees a menu's lists.
    if (Vortle.VortleMenu.menus == nullptr) BuildVortleMenu();
    if (Vortle.SettingsWindow.backgroundBuffer == nullptr) BuildSettingsWindow();
    ShowMenuScreen();
}
