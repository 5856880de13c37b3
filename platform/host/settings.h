// The virtual PC's settings: every VPC_ variable a user sets, declared in
// one table and read and checked once, when the first program starts.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/display/frontend_settings.h"
#include "platform/machine/machine.h"

// What a run asked for: the machine's part goes into the machine, the front
// ends' part to the front end that opens.
struct Settings {
    MachineSettings machine;
    FrontEndSettings frontEnds;
};

// Who reads a setting: every start, only the page (its URL's program=), or
// every start but set by a launcher's own option, never by the user.
enum class SettingReach : uint8_t { Everywhere, Page, Launcher };

// One setting as the table declares it: its variable, how its value is
// read, what the one line about a value not understood says it takes, its
// default as --help, the man page and the README give it, and its line of
// --help.
struct SettingDeclaration {
    const char* variable;
    // The value as written (never empty) into the settings; false when it
    // is not understood.
    bool (*read)(std::string_view value, Settings& s);
    const char* takes; // or, where it depends on the words or the value:
    std::string (*takesFor)(std::string_view value);
    const char* defaultValue; // nullptr: unset, nothing happens
    // The value read when it is not set; nullptr: the settings keep their start value.
    std::string (*whenUnset)();
    const char* help;
    // A host path a launcher makes absolute from where the command was typed.
    bool pathFromCommand;
    SettingReach reach;
};

std::span<const SettingDeclaration> DeclaredSettings();

// Reads every declared setting. On a bad value returns false with the one
// line that names the variable and the values it takes.
bool LoadSettings(Settings& settings, std::string& error);

// A declared setting's value as the user set it; nullptr when unset or
// empty, or when variable is no declared setting.
const char* SettingAsSet(std::string_view variable);

// The host directory the running executable lies in.
std::string ExecutableDirectory();
