// The period's integers were 16 bits wide and wrapped without a word; these
// say so wherever a sum is taken back to that width.
#pragma once

#include <cstdint>

// A signed 16-bit result: 32767 + 1 is -32768.
constexpr int16_t Wrap16(int32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value));
}

// An unsigned 16-bit result, as an offset within a segment wraps.
constexpr uint16_t WrapUnsigned16(int32_t value) {
    return static_cast<uint16_t>(value);
}
