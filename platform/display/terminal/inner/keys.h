// Terminal input as the PC keyboard would have given it: bytes from the
// terminal in, BIOS key words out. A plain state machine, fed byte by byte,
// so it can be driven and checked without a terminal.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/display/terminal/inner/output.h"

struct DecodedKey {
    bool isBreak = false; // Ctrl+C: the PC's Ctrl+Break, not a key in the ring
    uint16_t keyWord = 0; // scan code high, ASCII low
};

// Report: a control string (ESC _ or ESC P ... ESC \\), which only the
// terminal's answers to the front end's questions send; it is consumed whole.
enum class KeyDecoderState : uint8_t {
    Ground,
    Escape,
    Csi,
    Ss3,
    LinuxFunction,
    Utf8,
    Report,
    MouseReport
};

struct KeyDecoder {
    KeyDecoderState state = KeyDecoderState::Ground;
    // What the terminal sends characters beyond ASCII in: UTF-8, or one
    // byte each of ISO 8859-1 or -15 (the locale's set, as for output).
    TerminalCharset charset = TerminalCharset::Utf8;
    // Parameter and intermediate bytes of the escape sequence being read.
    char sequence[24] = {};
    uint8_t sequenceLength = 0;
    bool sequenceOverlong = false;
    uint8_t reportIntroducer = 0; // '_' or 'P'
    bool reportEscape = false;    // an Esc inside a report: its end if a backslash follows
    // A UTF-8 character being read.
    char32_t codePoint = 0;
    uint8_t utf8Remaining = 0;
    uint8_t utf8Length = 0;
    // Bytes of a mouse report (ESC [ M and three raw bytes) still to come.
    uint8_t mouseRemaining = 0;
};

// How long a lone Esc waits for the rest of a sequence before it counts as
// the Esc key: long enough for a sequence split by the terminal, short
// enough that nobody notices.
constexpr int EscapeTimeoutMilliseconds = 50;

// Feeds one byte; finished keys are appended to out.
void DecodeKeyByte(KeyDecoder& decoder, uint8_t byte, std::vector<DecodedKey>& out);
// True while an Esc or an escape sequence is incomplete, so the caller
// knows to expire it after EscapeTimeoutMilliseconds of silence.
bool KeyDecoderWaiting(const KeyDecoder& decoder);
// No more bytes came: a pending Esc becomes the Esc key, an unfinished
// sequence Alt with the key of its introducer ('[', 'O') and the characters
// typed after it. Esc followed by a character before that is Alt with the
// character's key.
void ExpireKeyDecoder(KeyDecoder& decoder, std::vector<DecodedKey>& out);
