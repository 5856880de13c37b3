#pragma once

#include <cstdint>

// The generator, inline: the engines draw several numbers for every pixel,
// and a call into the library for each would cost more than the pixel.
// xoshiro128**: fast, small state, good statistical quality.
//
// A loop that draws numbers for every pixel copies the state into a local
// for its run and puts it back when the run ends: a local stays in registers
// across the calls such a loop makes now and then, where the global would be
// stored and reloaded around each of them. Nothing else draws a number
// meanwhile, so the program sees one sequence.
struct RandomState {
    uint32_t word[4];
};
extern RandomState TheRandomState;

inline uint32_t NextRandom(RandomState& state) {
    uint32_t* const s = state.word;
    const auto rotl = [](uint32_t x, int k) { return (x << k) | (x >> (32 - k)); };
    const uint32_t result = rotl(s[1] * 5, 7) * 9;
    const uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 11);
    return result;
}

// A uniform integer 0..n-1, n taken as unsigned 16-bit; 0 for n = 0.
inline uint16_t RandomBelow(RandomState& state, uint16_t n) {
    if (n == 0) return 0;
    // Multiply-shift keeps it uniform to within 2^-16 without a division.
    return static_cast<uint16_t>((static_cast<uint64_t>(NextRandom(state)) * n) >> 32);
}
inline uint16_t RandomBelow(uint16_t n) {
    return RandomBelow(TheRandomState, n);
}

// Seeds from the clock, or with VPC_SEED from a fixed sequence of seeds.
void SeedRandom();
// A fixed seed, for tests.
void SeedRandomWith(uint64_t seed);
