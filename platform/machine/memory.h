// The PC as a DOS program of the period reached it directly: memory by
// real-mode address, I/O ports, and the addresses and modes it knew.
#pragma once

#include <cstdint>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;
constexpr int GraphicsWidth = 640;
constexpr int GraphicsHeight = 350;

// Video RAM covers the adapter window B000:0000 to BFFF:FFFF.
constexpr uint32_t VideoRamBase = 0xB0000;
constexpr uint32_t VideoRamSize = 0x10000;
constexpr uint16_t ColourTextSegment = 0xB800;
constexpr uint16_t MonoTextSegment = 0xB000;
constexpr uint16_t TextPageBytes = 4096;
constexpr int TextPages = 8;

// The I/O base of the first parallel port as the BIOS data area holds it.
constexpr uint16_t ParallelPortBase = 0x378;
constexpr uint16_t RetraceStatusPort = 0x3DA;
// Printer status register values: bit 3 set means the printer is ready.
constexpr uint8_t PrinterStatusReady = 0xDF;
constexpr uint8_t PrinterStatusOff = 0xD7;

// BIOS video modes the machine knows.
enum DisplayMode : uint8_t {
    ColourTextMode = 3,
    MonoTextMode = 7,
    EgaGraphicsMode = 0x10,
};

// Memory access by real-mode address. Video RAM and the BIOS data area are
// backed; other addresses read 0xFF and writes to them are dropped, so no
// argument can reach outside the machine.
uint8_t PeekByte(uint16_t segment, uint16_t offset);
void PokeByte(uint16_t segment, uint16_t offset, uint8_t value);
uint16_t PeekWord(uint16_t segment, uint16_t offset);
void PokeWord(uint16_t segment, uint16_t offset, uint16_t value);

// I/O ports the programs read: the colour adapter's status (0x3DA) and the
// first parallel port's status (0x379). Others read 0xFF.
uint8_t PortIn(uint16_t port);
