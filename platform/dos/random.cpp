/*
 * Expands one 64-bit seed, from the machine's settings or else the clock, into the four words that
 * NextRandom draws from.
 */
#include "platform/dos/random.h"

#include <ctime>

#include "platform/machine/machine.h"

RandomState TheRandomState = {{0x9E3779B9u, 0x243F6A88u, 0xB7E15162u, 0x12345678u}};

namespace {

// Advances x in place, so repeated calls walk one sequence.
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

void SeedRandomWith(uint64_t seed) {
    uint64_t x = seed;
    uint32_t* const s = TheRandomState.word;
    for (uint32_t& word : TheRandomState.word)
        word = static_cast<uint32_t>(SplitMix(x));
    // Xors, shifts and rotations keep four zero words at zero, so NextRandom would return 0 for
    // ever.
    if ((s[0] | s[1] | s[2] | s[3]) == 0) s[0] = 1;
}

void SeedRandom() {
    if (HaveMachine() && TheMachine().settings.seeded) {
        // The n-th seeding of the run always gets the n-th value of the
        // sequence VPC_SEED starts, whichever program of the run asks.
        Machine& m = TheMachine();
        uint64_t x = m.settings.seed;
        // The count before the increment: the first seeding gets n = 0 and takes one step, the
        // third n = 2 and three.
        const uint32_t n = m.seedingCount.fetch_add(1);
        uint64_t value = 0;
        for (uint32_t i = 0; i <= n; ++i)
            value = SplitMix(x);
        SeedRandomWith(value);
        return;
    }
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    SeedRandomWith(static_cast<uint64_t>(t.tv_sec) * 1000000000u +
                   static_cast<uint64_t>(t.tv_nsec));
}
