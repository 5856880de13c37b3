#pragma once

#include <cstdint>

// A uniform integer 0..n-1, n taken as unsigned 16-bit; 0 for n = 0.
uint16_t RandomBelow(uint16_t n);
// Seeds from the clock, or with VPC_SEED from a fixed sequence of seeds.
void SeedRandom();
// A fixed seed, for tests.
void SeedRandomWith(uint64_t seed);
