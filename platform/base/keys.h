// Key codes as ReadKey delivers them: plain keys as their byte, extended keys
// as 0 followed by the scan code below.
#pragma once

#include <cstdint>

constexpr uint8_t KeyBackspace = 8;
constexpr uint8_t KeyTab = 9;
constexpr uint8_t KeyEnter = 13;
constexpr uint8_t KeyEsc = 27;
constexpr uint8_t KeySpace = 32;
constexpr uint8_t KeyCtrlC = 3;

// Scan codes of the extended keys (the byte after the 0).
constexpr uint8_t ScanShiftTab = 15;
constexpr uint8_t ScanF1 = 59; // F1..F10 are 59..68
constexpr uint8_t ScanF10 = 68;
constexpr uint8_t ScanHome = 71;
constexpr uint8_t ScanUp = 72;
constexpr uint8_t ScanPgUp = 73;
constexpr uint8_t ScanLeft = 75;
constexpr uint8_t ScanCenter = 76;
constexpr uint8_t ScanRight = 77;
constexpr uint8_t ScanEnd = 79;
constexpr uint8_t ScanDown = 80;
constexpr uint8_t ScanPgDn = 81;
constexpr uint8_t ScanIns = 82;
constexpr uint8_t ScanDel = 83;
constexpr uint8_t ScanCtrlLeft = 115;
constexpr uint8_t ScanCtrlRight = 116;
constexpr uint8_t ScanCtrlEnd = 117;
constexpr uint8_t ScanCtrlPgDn = 118;
constexpr uint8_t ScanCtrlHome = 119;
constexpr uint8_t ScanCtrlPgUp = 132;
constexpr uint8_t ScanF11 = 133;
constexpr uint8_t ScanF12 = 134;
constexpr uint8_t ScanCtrlUp = 141;
constexpr uint8_t ScanCtrlDown = 145;

// Letters compare upper-cased; every other key stays as it is.
constexpr uint8_t UpperCase(uint8_t key) {
    return (key >= 'a' && key <= 'z') ? static_cast<uint8_t>(key - 'a' + 'A') : key;
}

// A BIOS key word: scan code in the high byte, ASCII in the low byte.
// Extended keys have ASCII 0.
constexpr uint16_t BiosKeyWord(uint8_t scan, uint8_t ascii) {
    return static_cast<uint16_t>((scan << 8) | ascii);
}
constexpr uint16_t ExtendedKeyWord(uint8_t scan) {
    return BiosKeyWord(scan, 0);
}

// The key word a PC keyboard gives for a plain character (letters, digits,
// punctuation, control keys), scan code included: that of the key that types
// it (PcKeyTyping in pc_keyboard.h), or 0 for a character no key types.
uint16_t KeyWordForCharacter(uint8_t ascii);
