#include "platform/display/terminal_keys.h"

#include "platform/base/codepage437.h"
#include "platform/base/keys.h"

namespace {

// The PC's extended keys and the scan codes they give alone and with Shift,
// Ctrl or Alt held (Shift leaves the grey keys as they are).
struct ExtendedKey {
    uint8_t plain, shift, ctrl, alt;
};

enum KeyName : uint8_t {
    Up,
    Down,
    Right,
    Left,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
    Center,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

constexpr ExtendedKey extendedKeys[] = {
    {ScanUp, ScanUp, ScanCtrlUp, 152},
    {ScanDown, ScanDown, ScanCtrlDown, 160},
    {ScanRight, ScanRight, ScanCtrlRight, 157},
    {ScanLeft, ScanLeft, ScanCtrlLeft, 155},
    {ScanHome, ScanHome, ScanCtrlHome, 151},
    {ScanEnd, ScanEnd, ScanCtrlEnd, 159},
    {ScanPgUp, ScanPgUp, ScanCtrlPgUp, 153},
    {ScanPgDn, ScanPgDn, ScanCtrlPgDn, 161},
    {ScanIns, ScanIns, 146, 162},
    {ScanDel, ScanDel, 147, 163},
    {ScanCenter, ScanCenter, 143, ScanCenter},
    {59, 84, 94, 104},
    {60, 85, 95, 105},
    {61, 86, 96, 106},
    {62, 87, 97, 107},
    {63, 88, 98, 108},
    {64, 89, 99, 109},
    {65, 90, 100, 110},
    {66, 91, 101, 111},
    {67, 92, 102, 112},
    {68, 93, 103, 113},
    {ScanF11, 135, 137, 139},
    {ScanF12, 136, 138, 140},
};

// The number of CSI n ~ for each key, as xterm, VTE and the Linux console send them.
struct TildeKey {
    uint8_t number;
    KeyName key;
};
constexpr TildeKey tildeKeys[] = {
    {1, Home}, {2, Ins}, {3, Del}, {4, End},  {5, PgUp}, {6, PgDn}, {7, Home},
    {8, End},  {11, F1}, {12, F2}, {13, F3},  {14, F4},  {15, F5},  {17, F6},
    {18, F7},  {19, F8}, {20, F9}, {21, F10}, {23, F11}, {24, F12},
};

// The keypad in application mode (SS3 forms): ASCII and the keypad's own scan code.
struct KeypadKey {
    char final;
    uint8_t ascii, scan;
};
constexpr KeypadKey keypadKeys[] = {
    {'M', 13, 0xE0},  {'j', '*', 0x37}, {'k', '+', 0x4E}, {'l', ',', 0x33}, {'m', '-', 0x4A},
    {'n', '.', 0x53}, {'o', '/', 0xE0}, {'p', '0', 0x52}, {'q', '1', 0x4F}, {'r', '2', 0x50},
    {'s', '3', 0x51}, {'t', '4', 0x4B}, {'u', '5', 0x4C}, {'v', '6', 0x4D}, {'w', '7', 0x47},
    {'x', '8', 0x48}, {'y', '9', 0x49}, {'X', '=', 0x0D},
};

void Emit(std::vector<DecodedKey>& out, uint16_t keyWord) {
    out.push_back({false, keyWord});
}

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl.
void EmitExtended(std::vector<DecodedKey>& out, KeyName key, int modifier) {
    const ExtendedKey& k = extendedKeys[key];
    const int bits = modifier > 1 ? modifier - 1 : 0;
    uint8_t scan = k.plain;
    if (bits & 4)
        scan = k.ctrl;
    else if (bits & 2)
        scan = k.alt;
    else if (bits & 1)
        scan = k.shift;
    Emit(out, ExtendedKeyWord(scan));
}

void ResetSequence(KeyDecoder& d) {
    d.sequenceLength = 0;
    d.sequenceOverlong = false;
}

// The numeric parameters of a sequence ("1;5" gives 1 and 5); a missing one reads as 0.
struct SequenceParameters {
    int values[4] = {};
    int count = 0;
    bool plain = true; // digits and semicolons only: no private marker, no intermediates
};

SequenceParameters ParametersOf(const KeyDecoder& d) {
    SequenceParameters p;
    int current = 0;
    bool any = false;
    for (int i = 0; i < d.sequenceLength; ++i) {
        const char c = d.sequence[i];
        if (c >= '0' && c <= '9') {
            if (current < 10000) current = current * 10 + (c - '0');
            any = true;
        } else if (c == ';') {
            if (p.count < 4) p.values[p.count++] = current;
            current = 0;
            any = true;
        } else {
            p.plain = false;
        }
    }
    if (any && p.count < 4) p.values[p.count++] = current;
    return p;
}

int ModifierOf(const SequenceParameters& p) {
    return p.count >= 2 ? p.values[1] : 1;
}

bool LetterKey(char final, KeyName& key) {
    switch (final) {
    case 'A':
        key = Up;
        return true;
    case 'B':
        key = Down;
        return true;
    case 'C':
        key = Right;
        return true;
    case 'D':
        key = Left;
        return true;
    case 'H':
        key = Home;
        return true;
    case 'F':
        key = End;
        return true;
    case 'E':
        key = Center;
        return true;
    case 'G':
        key = Center;
        return true;
    case 'P':
        key = F1;
        return true;
    case 'Q':
        key = F2;
        return true;
    case 'R':
        key = F3;
        return true;
    case 'S':
        key = F4;
        return true;
    default:
        return false;
    }
}

void DispatchCsi(const KeyDecoder& d, char final, std::vector<DecodedKey>& out) {
    if (d.sequenceOverlong) return;
    const SequenceParameters p = ParametersOf(d);
    if (!p.plain) return; // replies, mouse reports and the like are not keys
    const int modifier = ModifierOf(p);
    KeyName key;
    if (final == 'Z') {
        Emit(out, ExtendedKeyWord(ScanShiftTab));
    } else if (final == '~') {
        const int number = p.count >= 1 ? p.values[0] : 0;
        for (const TildeKey& t : tildeKeys)
            if (t.number == number) EmitExtended(out, t.key, modifier);
    } else if (LetterKey(final, key)) {
        EmitExtended(out, key, modifier);
    }
    // Anything else (bracketed paste marks, focus reports) is dropped.
}

void DispatchSs3(const KeyDecoder& d, char final, std::vector<DecodedKey>& out) {
    if (d.sequenceOverlong) return;
    const SequenceParameters p = ParametersOf(d);
    if (!p.plain) return;
    for (const KeypadKey& k : keypadKeys)
        if (k.final == final) {
            Emit(out, BiosKeyWord(k.scan, k.ascii));
            return;
        }
    // Some terminals put the modifier straight after SS3 ("ESC O 5 C").
    const int modifier = p.count >= 2 ? p.values[1] : (p.count == 1 ? p.values[0] : 1);
    KeyName key;
    if (LetterKey(final, key)) EmitExtended(out, key, modifier);
}

void DecodeGround(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out);

// An unfinished sequence given up: the Esc and what followed it as typed keys.
void AbandonSequence(KeyDecoder& d, std::vector<DecodedKey>& out) {
    const KeyDecoderState was = d.state;
    d.state = KeyDecoderState::Ground;
    Emit(out, KeyWordForCharacter(KeyEsc));
    if (was == KeyDecoderState::Escape) return;
    const uint8_t introducer = was == KeyDecoderState::Ss3      ? 'O'
                               : was == KeyDecoderState::Report ? d.reportIntroducer
                                                                : '[';
    const uint8_t length = d.sequenceOverlong ? 0 : d.sequenceLength;
    char typed[sizeof d.sequence];
    for (int i = 0; i < length; ++i)
        typed[i] = d.sequence[i];
    ResetSequence(d);
    DecodeGround(d, introducer, out);
    if (was == KeyDecoderState::LinuxFunction) DecodeGround(d, '[', out);
    for (int i = 0; i < length; ++i)
        DecodeGround(d, static_cast<uint8_t>(typed[i]), out);
}

void StartUtf8(KeyDecoder& d, uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        d.codePoint = byte & 0x1F;
        d.utf8Remaining = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        d.codePoint = byte & 0x0F;
        d.utf8Remaining = 2;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        d.codePoint = byte & 0x07;
        d.utf8Remaining = 3;
    } else {
        return; // not a UTF-8 lead byte: dropped
    }
    d.utf8Length = d.utf8Remaining + 1;
    d.state = KeyDecoderState::Utf8;
}

void FinishUtf8(KeyDecoder& d, std::vector<DecodedKey>& out) {
    const char32_t u = d.codePoint;
    const bool overlong = (d.utf8Length == 3 && u < 0x800) || (d.utf8Length == 4 && u < 0x10000);
    const bool surrogate = u >= 0xD800 && u <= 0xDFFF;
    if (overlong || surrogate || u > 0x10FFFF) return;
    const int c = Cp437OfUnicode(u);
    // Typed as Alt plus the keypad digits on a PC, which gives no scan code.
    if (c > 0) Emit(out, BiosKeyWord(0, static_cast<uint8_t>(c)));
}

void DecodeGround(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    switch (byte) {
    case KeyEsc:
        d.state = KeyDecoderState::Escape;
        ResetSequence(d);
        return;
    case KeyCtrlC:
        out.push_back({true, 0});
        return;
    case 0:
        Emit(out, BiosKeyWord(3, 0));
        return; // Ctrl+@ as the PC gives it
    case '\r':
    case '\n':
        Emit(out, KeyWordForCharacter(KeyEnter));
        return;
    case 0x7F:
    case KeyBackspace:
        Emit(out, KeyWordForCharacter(KeyBackspace));
        return;
    default:
        break;
    }
    if (byte < 0x80) {
        Emit(out, KeyWordForCharacter(byte));
        return;
    }
    StartUtf8(d, byte);
}

} // namespace

void DecodeKeyByte(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    switch (d.state) {
    case KeyDecoderState::Ground:
        DecodeGround(d, byte, out);
        return;

    case KeyDecoderState::Escape:
        if (byte == '[') {
            d.state = KeyDecoderState::Csi;
        } else if (byte == 'O') {
            d.state = KeyDecoderState::Ss3;
        } else if (byte == '_' || byte == 'P') {
            d.state = KeyDecoderState::Report;
            d.reportIntroducer = byte;
            d.reportEscape = false;
        } else {
            // Esc followed by anything else: the Esc key, then that key.
            d.state = KeyDecoderState::Ground;
            Emit(out, KeyWordForCharacter(KeyEsc));
            DecodeGround(d, byte, out);
        }
        return;

    case KeyDecoderState::Csi:
    case KeyDecoderState::Ss3:
        if (d.state == KeyDecoderState::Csi && d.sequenceLength == 0 && !d.sequenceOverlong &&
            byte == '[') {
            d.state = KeyDecoderState::LinuxFunction; // the Linux console's F1..F5
            return;
        }
        if (byte >= 0x20 && byte <= 0x3F) {
            if (d.sequenceLength < sizeof d.sequence)
                d.sequence[d.sequenceLength++] = byte;
            else
                d.sequenceOverlong = true;
            return;
        }
        if (d.state == KeyDecoderState::Csi && d.sequenceLength == 0 && !d.sequenceOverlong &&
            byte == 'M') {
            // An old-style mouse report: its three bytes are raw numbers,
            // not keys, whatever they look like.
            d.state = KeyDecoderState::MouseReport;
            d.mouseRemaining = 3;
            return;
        }
        if (byte >= 0x40 && byte <= 0x7E) {
            const bool csi = d.state == KeyDecoderState::Csi;
            d.state = KeyDecoderState::Ground;
            if (csi)
                DispatchCsi(d, static_cast<char>(byte), out);
            else
                DispatchSs3(d, static_cast<char>(byte), out);
            ResetSequence(d);
            return;
        }
        // A control or non-ASCII byte cannot be part of a sequence: give it
        // up and read the byte afresh.
        AbandonSequence(d, out);
        DecodeGround(d, byte, out);
        return;

    case KeyDecoderState::LinuxFunction:
        d.state = KeyDecoderState::Ground;
        if (byte >= 'A' && byte <= 'E') EmitExtended(out, static_cast<KeyName>(F1 + byte - 'A'), 1);
        return;

    case KeyDecoderState::MouseReport:
        if (--d.mouseRemaining == 0) d.state = KeyDecoderState::Ground;
        return;

    case KeyDecoderState::Report:
        if (d.reportEscape) {
            // ESC \ ends it; an Esc before anything else ends it too, and
            // starts a sequence of its own.
            d.reportEscape = false;
            d.state = KeyDecoderState::Ground;
            ResetSequence(d);
            if (byte != '\\') {
                d.state = KeyDecoderState::Escape;
                DecodeKeyByte(d, byte, out);
            }
            return;
        }
        if (byte == 0x1B) {
            d.reportEscape = true;
            return;
        }
        if (byte == 0x07) { // some terminals end with BEL
            d.state = KeyDecoderState::Ground;
            ResetSequence(d);
            return;
        }
        if (byte >= 0x20 && byte <= 0x7E) {
            if (d.sequenceLength < sizeof d.sequence)
                d.sequence[d.sequenceLength++] = static_cast<char>(byte);
            else
                d.sequenceOverlong = true;
            return;
        }
        AbandonSequence(d, out);
        DecodeGround(d, byte, out);
        return;

    case KeyDecoderState::Utf8:
        if ((byte & 0xC0) != 0x80) {
            d.state = KeyDecoderState::Ground; // a broken character is dropped
            DecodeGround(d, byte, out);
            return;
        }
        d.codePoint = (d.codePoint << 6) | (byte & 0x3F);
        if (--d.utf8Remaining == 0) {
            d.state = KeyDecoderState::Ground;
            FinishUtf8(d, out);
        }
        return;
    }
}

bool KeyDecoderWaiting(const KeyDecoder& d) {
    return d.state == KeyDecoderState::Escape || d.state == KeyDecoderState::Csi ||
           d.state == KeyDecoderState::Ss3 || d.state == KeyDecoderState::LinuxFunction ||
           d.state == KeyDecoderState::Report || d.state == KeyDecoderState::MouseReport;
}

void ExpireKeyDecoder(KeyDecoder& d, std::vector<DecodedKey>& out) {
    if (d.state == KeyDecoderState::MouseReport) {
        d.state = KeyDecoderState::Ground; // a report cut short is still no key
        d.mouseRemaining = 0;
        ResetSequence(d);
        return;
    }
    if (KeyDecoderWaiting(d)) AbandonSequence(d, out);
}
