// Key scripts of vpcrun: one step a line.
//   type TEXT                  types the text (UTF-8, shown in code page 437)
//   key NAME                   one key: Enter, Esc, Tab, ShiftTab, Space, Backspace, Up, Down,
//                              Left, Right, Home, End, PgUp, PgDn, Ins, Del, CtrlLeft,
//                              CtrlRight, F1..F12, or a number: 0..255 a character code,
//                              above that a BIOS key word (scan code high, ASCII low)
//   wait TEXT [at COLUMN ROW]  waits until the screen shows the text (there)
//   sleep MS                   waits so many milliseconds
//   end                        waits until the program has ended
//   # ...                      a comment; blank lines are skipped
// A text may be put in double quotes to keep blanks at its ends.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

enum class StepKind : uint8_t { Type, Key, Wait, Sleep, End };

struct ScriptStep {
    StepKind kind = StepKind::Type;
    std::string text; // code page 437 bytes, for Type and Wait
    uint16_t keyWord = 0;
    int column = 0; // 0: anywhere on the screen
    int row = 0;
    int milliseconds = 0;
    int line = 0; // where the step stands in the script
};

// Reads the whole script; false with a message naming the line on the first bad one.
bool ReadKeyScript(std::istream& in, std::vector<ScriptStep>& steps, std::string& error);
