// The one-line text editor: a short string edited in place in a field of the
// screen with the cursor keys, word moves, Backspace, Del and insertion (the
// only typing mode), ended by Enter or a chosen exit key. It reaches the
// screen through the video BIOS and the keyboard through DOS.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/base/shortstring.h"

// ScreenStatus after EditLine.
constexpr uint8_t EditEnded = 0;   // Enter, or nothing to edit
constexpr uint8_t EditTooLong = 1; // the text is longer than the field
constexpr uint8_t EditExitKey = 2; // the exit key

// The text's characters and length, edited in place; it never grows past
// capacity, whatever the width.
void EditLineText(char* text, uint8_t& length, std::size_t capacity, uint8_t column, uint8_t row,
                  uint8_t attribute, uint8_t width, uint8_t startPosition, uint8_t exitKey,
                  bool exitKeyIsPlain, char caseMode);

// column and row of the field's first cell (1-based); width cells; start
// position is the 1-based index of the character under the cursor; the exit
// key is a plain key code, or the scan code of an extended key when
// exitKeyIsPlain is false; case mode 'U'/'u' upper-cases typed letters,
// 'L'/'l' lower-cases them, anything else keeps them as typed.
template <std::size_t N>
void EditLine(ShortString<N>& text, uint8_t column, uint8_t row, uint8_t attribute, uint8_t width,
              uint8_t startPosition, uint8_t exitKey, bool exitKeyIsPlain, char caseMode) {
    EditLineText(text.text, text.length, N, column, row, attribute, width, startPosition, exitKey,
                 exitKeyIsPlain, caseMode);
}
