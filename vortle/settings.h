// The current-settings window on the menu screen and the editing of its six
// numbers through the Numbers menu.
#pragma once

#include "vortle/vortle.h"

void BuildSettingsWindow();
void EditAverage();
void EditEcho();
void EditStraight();
void EditStepCount();
void EditVortleCount();
void EditDelayFactor();
void EditAllSettings();
// Puts a setting's value into its field and draws it.
void RefreshSettingField(SettingFieldIndex field);
