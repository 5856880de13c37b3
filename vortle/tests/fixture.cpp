#include "fixture.h"

#include "vortle/pictures.h"
#include "vortle/program.h"
#include "vortle/settings.h"

void ShowVortleMenuScreen() {
    BuildVortleMenu();
    BuildSettingsWindow();
    ShowMenuScreen();
}
