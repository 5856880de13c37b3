#include "platform/display/terminal/inner/keys.h"

#include <span>
#include <string_view>

#include "platform/base/codepage437.h"
#include "platform/base/keys.h"
#include "platform/base/pc_keyboard.h"

namespace {

// The number of CSI n ~ for each key, as xterm, VTE and the Linux console send them.
struct TildeKey {
    uint8_t number;
    PcKey key;
};
constexpr TildeKey tildeKeys[] = {
    {1, PcKey::Home},   {2, PcKey::Insert},   {3, PcKey::Delete}, {4, PcKey::End},
    {5, PcKey::PageUp}, {6, PcKey::PageDown}, {7, PcKey::Home},   {8, PcKey::End},
    {11, PcKey::F1},    {12, PcKey::F2},      {13, PcKey::F3},    {14, PcKey::F4},
    {15, PcKey::F5},    {17, PcKey::F6},      {18, PcKey::F7},    {19, PcKey::F8},
    {20, PcKey::F9},    {21, PcKey::F10},     {23, PcKey::F11},   {24, PcKey::F12},
};

// A key named by the final byte of its sequence.
struct FinalKey {
    char final;
    PcKey key;
};

// The final letter of CSI and SS3 forms for each key (CSI A, ESC O P, CSI 1;5 A).
constexpr FinalKey letterKeys[] = {
    {'A', PcKey::Up},   {'B', PcKey::Down}, {'C', PcKey::Right},   {'D', PcKey::Left},
    {'H', PcKey::Home}, {'F', PcKey::End},  {'E', PcKey::Keypad5}, {'G', PcKey::Keypad5},
    {'P', PcKey::F1},   {'Q', PcKey::F2},   {'R', PcKey::F3},      {'S', PcKey::F4},
};

// rxvt's arrows with a modifier in the final letter: Ctrl in SS3 forms
// (ESC O d), Shift in CSI forms (ESC [ d).
constexpr FinalKey rxvtArrowKeys[] = {
    {'a', PcKey::Up}, {'b', PcKey::Down}, {'c', PcKey::Right}, {'d', PcKey::Left}};

// The keypad in application mode (SS3 forms): its keys as Num Lock makes them.
constexpr FinalKey keypadKeys[] = {
    {'M', PcKey::KeypadEnter},  {'j', PcKey::KeypadMultiply}, {'k', PcKey::KeypadPlus},
    {'l', PcKey::Comma},        {'m', PcKey::KeypadMinus},    {'n', PcKey::KeypadPeriod},
    {'o', PcKey::KeypadDivide}, {'p', PcKey::Keypad0},        {'q', PcKey::Keypad1},
    {'r', PcKey::Keypad2},      {'s', PcKey::Keypad3},        {'t', PcKey::Keypad4},
    {'u', PcKey::Keypad5},      {'v', PcKey::Keypad6},        {'w', PcKey::Keypad7},
    {'x', PcKey::Keypad8},      {'y', PcKey::Keypad9},        {'X', PcKey::Equals},
};

void Emit(std::vector<DecodedKey>& out, uint16_t keyWord) {
    out.push_back({false, keyWord});
}

// A character beyond ASCII as code page 437 has it, typed as Alt plus the
// keypad digits on a PC, which gives no scan code; nothing where it has none.
void EmitCharacter(std::vector<DecodedKey>& out, char32_t u) {
    const int c = Cp437OfUnicode(u);
    if (c > 0) Emit(out, BiosKeyWord(0, static_cast<uint8_t>(c)));
}

// A key of the PC keyboard with what is held; nothing where the BIOS gives no word.

void EmitKey(std::vector<DecodedKey>& out, PcKey key, PcModifiers modifiers = {}) {
    if (const uint16_t word = PcKeyWord(key, modifiers)) Emit(out, word);
}

// xterm's modifier parameter is 1 + a bit set: 1 Shift, 2 Alt, 4 Ctrl. Of
// Ctrl and Alt held together, Ctrl counts.
PcModifiers ModifiersOf(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    if (bits & 4) return {.ctrl = true};
    return {.shift = (bits & 1) != 0, .alt = (bits & 2) != 0};
}

PcKey KeyOfFinal(std::span<const FinalKey> keys, char final) {
    for (const FinalKey& k : keys)
        if (k.final == final) return k.key;
    return PcKey::None;
}

void ResetSequence(KeyDecoder& d) {
    d.sequenceLength = 0;
    d.sequenceOverlong = false;
}

void AppendToSequence(KeyDecoder& d, uint8_t byte) {
    if (d.sequenceLength < sizeof d.sequence)
        d.sequence[d.sequenceLength++] = static_cast<char>(byte);
    else
        d.sequenceOverlong = true;
}

bool SequenceStarted(const KeyDecoder& d) {
    return d.sequenceLength > 0 || d.sequenceOverlong;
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

// The keys the kitty keyboard protocol numbers beyond Unicode that a PC
// has: the keypad's, which it tells apart from the grey keys. Its digits
// and point come with Num Lock on; its arrows and the rest with it off.
struct NumberedKey {
    int number;
    PcKey key;
    bool numLock;
};
constexpr NumberedKey keypadNumbers[] = {
    {57399, PcKey::Keypad0, true},         {57400, PcKey::Keypad1, true},
    {57401, PcKey::Keypad2, true},         {57402, PcKey::Keypad3, true},
    {57403, PcKey::Keypad4, true},         {57404, PcKey::Keypad5, true},
    {57405, PcKey::Keypad6, true},         {57406, PcKey::Keypad7, true},
    {57407, PcKey::Keypad8, true},         {57408, PcKey::Keypad9, true},
    {57409, PcKey::KeypadPeriod, true},    {57410, PcKey::KeypadDivide, false},
    {57411, PcKey::KeypadMultiply, false}, {57412, PcKey::KeypadMinus, false},
    {57413, PcKey::KeypadPlus, false},     {57414, PcKey::KeypadEnter, false},
    {57415, PcKey::Equals, false},         {57416, PcKey::Comma, false},
    {57417, PcKey::Keypad4, false},        {57418, PcKey::Keypad6, false},
    {57419, PcKey::Keypad8, false},        {57420, PcKey::Keypad2, false},
    {57421, PcKey::Keypad9, false},        {57422, PcKey::Keypad3, false},
    {57423, PcKey::Keypad7, false},        {57424, PcKey::Keypad1, false},
    {57425, PcKey::Keypad0, false},        {57426, PcKey::KeypadPeriod, false},
    {57427, PcKey::Keypad5, false},
};

// One field of CSI ... u: numbers apart by colons ("97:65", "5:3"); a
// missing one reads as 0. False when it holds anything else.
bool SubfieldsOf(std::string_view field, int (&values)[3]) {
    int at = 0;
    values[0] = values[1] = values[2] = 0;
    for (const char c : field) {
        if (c == ':') {
            if (++at >= 3) return false;
        } else if (c >= '0' && c <= '9') {
            if (values[at] < 1000000) values[at] = values[at] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}

// A key as the kitty keyboard protocol reports it once its escape codes are
// told apart: CSI code[:shifted[:base]] [; modifiers[:event] [; text]] u,
// the code the key's own character unshifted (97 for A) or a number of its
// own. Releases (event 3), keys no PC has and the terminal's answers (CSI ? 1 u)
// give nothing.
void DispatchCsiU(const KeyDecoder& d, std::vector<DecodedKey>& out) {
    const std::string_view sequence(d.sequence, d.sequenceLength);
    const std::size_t semicolon = sequence.find(';');
    int code[3], modifier[3] = {1, 1, 0};
    if (!SubfieldsOf(sequence.substr(0, semicolon), code)) return;
    if (semicolon != std::string_view::npos) {
        const std::string_view rest = sequence.substr(semicolon + 1);
        if (!SubfieldsOf(rest.substr(0, rest.find(';')), modifier)) return;
    }
    if (modifier[1] == 3) return;
    const PcModifiers modifiers = ModifiersOf(modifier[0]);
    const int number = code[0];
    if (number == 'c' && modifiers.ctrl) {
        out.push_back({true, 0}); // Ctrl+C: the break, as its byte would be
        return;
    }
    switch (number) {
    case 27:
        return EmitKey(out, PcKey::Esc, modifiers);
    case 13:
        return EmitKey(out, PcKey::Enter, modifiers);
    case 9:
        return EmitKey(out, PcKey::Tab, modifiers);
    case 8:
    case 127:
        return EmitKey(out, PcKey::Backspace, modifiers);
    default:
        break;
    }
    for (const NumberedKey& k : keypadNumbers)
        if (k.number == number) {
            PcModifiers locked = modifiers;
            locked.numLock = k.numLock;
            return EmitKey(out, k.key, locked);
        }
    if (number > 0 && number < 0x80) {
        if (const PcKey key = PcKeyTyping(static_cast<uint8_t>(number)); key != PcKey::None)
            EmitKey(out, key, modifiers);
        return;
    }
    // A character beyond ASCII with Alt or Ctrl: the character, which no
    // PC key with those would give otherwise.
    if (number >= 0x80 && number <= 0x10FFFF) EmitCharacter(out, static_cast<char32_t>(number));
}

void DispatchCsi(const KeyDecoder& d, char final, std::vector<DecodedKey>& out) {
    if (d.sequenceOverlong) return;
    if (final == 'u') return DispatchCsiU(d, out);
    const SequenceParameters p = ParametersOf(d);
    if (!p.plain) return; // replies, mouse reports and the like are not keys
    const PcModifiers modifiers = ModifiersOf(p.count >= 2 ? p.values[1] : 1);
    if (final == 'Z') {
        EmitKey(out, PcKey::Tab, {.shift = true});
    } else if (final == '~' || final == '^') {
        // rxvt marks Ctrl with '^' in place of the tilde (ESC [ 5 ^).
        const int number = p.count >= 1 ? p.values[0] : 0;
        for (const TildeKey& t : tildeKeys)
            if (t.number == number)
                EmitKey(out, t.key, final == '^' ? PcModifiers{.ctrl = true} : modifiers);
    } else if (const PcKey key = KeyOfFinal(letterKeys, final); key != PcKey::None) {
        EmitKey(out, key, modifiers);
    } else if (const PcKey arrow = KeyOfFinal(rxvtArrowKeys, final); arrow != PcKey::None) {
        EmitKey(out, arrow, {.shift = true});
    }
    // Anything else (bracketed paste marks, focus reports) is dropped.
}

void DispatchSs3(const KeyDecoder& d, char final, std::vector<DecodedKey>& out) {
    if (d.sequenceOverlong) return;
    const SequenceParameters p = ParametersOf(d);
    if (!p.plain) return;
    if (const PcKey key = KeyOfFinal(keypadKeys, final); key != PcKey::None) {
        EmitKey(out, key, {.numLock = true});
        return;
    }
    // Some terminals put the modifier straight after SS3 ("ESC O 5 C").
    const int modifier = p.count >= 2 ? p.values[1] : (p.count == 1 ? p.values[0] : 1);
    if (const PcKey key = KeyOfFinal(letterKeys, final); key != PcKey::None)
        EmitKey(out, key, ModifiersOf(modifier));
    else if (const PcKey arrow = KeyOfFinal(rxvtArrowKeys, final); arrow != PcKey::None)
        EmitKey(out, arrow, {.ctrl = true});
}

void DecodeGround(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out);

// An Esc straight before a character is how a terminal sends Alt with that
// character's key (xterm's metaSendsEscape, tmux, rxvt, the Linux console):
// the key's Alt word, Shift and Ctrl giving way to Alt as in the BIOS. A
// byte no key types (one beyond ASCII, typed on a PC with Alt and the
// keypad's digits) and Ctrl+C, which is always the break, stay what they
// were: the Esc key, then the byte.
void DecodeAfterEscape(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    const PcKey key = byte == KeyCtrlC || byte >= 0x80 ? PcKey::None : PcKeyTyping(byte);
    d.state = KeyDecoderState::Ground;
    if (const uint16_t word = key == PcKey::None ? 0 : PcKeyWord(key, {.alt = true})) {
        Emit(out, word);
        return;
    }
    EmitKey(out, PcKey::Esc);
    DecodeGround(d, byte, out);
}

// An unfinished sequence given up: its introducer was Alt with that key,
// and what followed it typed keys.
void AbandonSequence(KeyDecoder& d, std::vector<DecodedKey>& out) {
    const KeyDecoderState was = d.state;
    d.state = KeyDecoderState::Ground;
    if (was == KeyDecoderState::Escape) {
        EmitKey(out, PcKey::Esc);
        return;
    }
    const uint8_t introducer = was == KeyDecoderState::Ss3      ? 'O'
                               : was == KeyDecoderState::Report ? d.reportIntroducer
                                                                : '[';
    const uint8_t length = d.sequenceOverlong ? 0 : d.sequenceLength;
    char typed[sizeof d.sequence];
    for (int i = 0; i < length; ++i)
        typed[i] = d.sequence[i];
    ResetSequence(d);
    DecodeAfterEscape(d, introducer, out);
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
    EmitCharacter(out, u);
}

// A byte of ISO 8859-1 or -15 from 0xA0; 8859-15's eight characters of its
// own (the euro sign, the caron letters, the ligatures) are none of code
// page 437's, nor are the ones of 8859-1 they replace.
void DecodeLatin(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    if (byte < 0xA0) return;
    if (d.charset == TerminalCharset::Latin9) {
        for (uint8_t changed : {0xA4, 0xA6, 0xA8, 0xB4, 0xB8, 0xBC, 0xBD, 0xBE})
            if (byte == changed) return;
    }
    EmitCharacter(out, byte);
}

// One function for each state of the decoder, taking the next byte.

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
        EmitKey(out, PcKey::Digit2, {.ctrl = true}); // Ctrl+@ as the PC gives it
        return;
    case '\r':
    case '\n':
        EmitKey(out, PcKey::Enter);
        return;
    case 0x7F:
    case KeyBackspace:
        EmitKey(out, PcKey::Backspace);
        return;
    default:
        break;
    }
    if (byte < 0x80) {
        Emit(out, KeyWordForCharacter(byte));
        return;
    }
    if (d.charset == TerminalCharset::Latin1 || d.charset == TerminalCharset::Latin9)
        return DecodeLatin(d, byte, out);
    // In ASCII a byte from 0x80 is no character at all: it is dropped.
    if (d.charset != TerminalCharset::Utf8) return;
    StartUtf8(d, byte);
}

void DecodeEscape(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    if (byte == '[') {
        d.state = KeyDecoderState::Csi;
    } else if (byte == 'O') {
        d.state = KeyDecoderState::Ss3;
    } else if (byte == '_' || byte == 'P') {
        d.state = KeyDecoderState::Report;
        d.reportIntroducer = byte;
        d.reportEscape = false;
    } else if (byte == KeyEsc) {
        // Esc twice is the Esc key twice, not Alt+Esc, which no program
        // here reads: the second may start a sequence of its own.
        EmitKey(out, PcKey::Esc);
        ResetSequence(d);
    } else {
        DecodeAfterEscape(d, byte, out);
    }
}

// The parameters and the final byte of a CSI or SS3 sequence.
void DecodeSequence(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out,
                    void (*dispatch)(const KeyDecoder&, char, std::vector<DecodedKey>&)) {
    if (byte >= 0x20 && byte <= 0x3F) {
        AppendToSequence(d, byte);
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        d.state = KeyDecoderState::Ground;
        dispatch(d, static_cast<char>(byte), out);
        ResetSequence(d);
        return;
    }
    // A control or non-ASCII byte cannot be part of a sequence: give it
    // up and read the byte afresh.
    AbandonSequence(d, out);
    DecodeGround(d, byte, out);
}

void DecodeCsi(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    if (!SequenceStarted(d) && byte == '[') {
        d.state = KeyDecoderState::LinuxFunction; // the Linux console's F1..F5
        return;
    }
    if (!SequenceStarted(d) && byte == 'M') {
        // An old-style mouse report: its three bytes are raw numbers, not
        // keys, whatever they look like.
        d.state = KeyDecoderState::MouseReport;
        d.mouseRemaining = 3;
        return;
    }
    DecodeSequence(d, byte, out, DispatchCsi);
}

void DecodeSs3(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    DecodeSequence(d, byte, out, DispatchSs3);
}

void DecodeLinuxFunction(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    constexpr PcKey keys[] = {PcKey::F1, PcKey::F2, PcKey::F3, PcKey::F4, PcKey::F5};
    d.state = KeyDecoderState::Ground;
    if (byte >= 'A' && byte <= 'E') EmitKey(out, keys[byte - 'A']);
}

void DecodeMouseReport(KeyDecoder& d, uint8_t, std::vector<DecodedKey>&) {
    if (--d.mouseRemaining == 0) d.state = KeyDecoderState::Ground;
}

void DecodeReport(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    if (d.reportEscape) {
        // ESC \ ends it; an Esc before anything else ends it too, and starts
        // a sequence of its own.
        d.reportEscape = false;
        d.state = KeyDecoderState::Ground;
        ResetSequence(d);
        if (byte != '\\') DecodeEscape(d, byte, out);
        return;
    }
    if (byte == KeyEsc) {
        d.reportEscape = true;
        return;
    }
    if (byte == 0x07) { // some terminals end with BEL
        d.state = KeyDecoderState::Ground;
        ResetSequence(d);
        return;
    }
    if (byte >= 0x20 && byte <= 0x7E) {
        AppendToSequence(d, byte);
        return;
    }
    AbandonSequence(d, out);
    DecodeGround(d, byte, out);
}

void DecodeUtf8(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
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
}

} // namespace

void DecodeKeyByte(KeyDecoder& d, uint8_t byte, std::vector<DecodedKey>& out) {
    switch (d.state) {
    case KeyDecoderState::Ground:
        return DecodeGround(d, byte, out);
    case KeyDecoderState::Escape:
        return DecodeEscape(d, byte, out);
    case KeyDecoderState::Csi:
        return DecodeCsi(d, byte, out);
    case KeyDecoderState::Ss3:
        return DecodeSs3(d, byte, out);
    case KeyDecoderState::LinuxFunction:
        return DecodeLinuxFunction(d, byte, out);
    case KeyDecoderState::Utf8:
        return DecodeUtf8(d, byte, out);
    case KeyDecoderState::Report:
        return DecodeReport(d, byte, out);
    case KeyDecoderState::MouseReport:
        return DecodeMouseReport(d, byte, out);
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
