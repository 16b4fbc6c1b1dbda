// The seedable random generator: one ISAAC state (256-word memory and results,
// registers a, b, c), held by the host record.
#pragma once

#include <cstdint>

struct RandomState {
    uint32_t result[256];
    uint32_t memory[256];
    uint32_t a, b, c;
};

// Clears the state and seeds it from seed, then runs one generation step.
void RandomSeed(int32_t seed);
// 0 when n <= 0 (and no word is drawn); otherwise a whole number from 0 to n.
int32_t RandomInt(int32_t n);

// The generator's steps on an explicit state, for the host and for tests.
void RandomStateSeed(RandomState& state, uint32_t seed);
// The seeding passes alone, without the final generation step that
// RandomStateSeed adds.
void RandomStateFill(RandomState& state, uint32_t seed);
void RandomStateGenerate(RandomState& state);  // one full step over 256 words
uint32_t RandomStateNextWord(RandomState& state);  // a step, then result[0]
