// The ISAAC generator (32-bit words, 256-word state). Every request runs a full
// generation step and takes its first result; seeding fills the memory from one
// 32-bit seed in three passes.
#include "runtime/values/random_state.h"

#include <cstring>

#include "runtime/host/runtime_host.h"
#include "runtime/values/math_commands.h"

namespace {

constexpr int kWords = 256;
constexpr uint32_t kGoldenRatio = 0x9E3779B9u;

// The published mixing of eight registers; seeding depends on this exact order.
void Mix(uint32_t (&r)[8]) {
    r[0] ^= r[1] << 11; r[3] += r[0]; r[1] += r[2];
    r[1] ^= r[2] >> 2;  r[4] += r[1]; r[2] += r[3];
    r[2] ^= r[3] << 8;  r[5] += r[2]; r[3] += r[4];
    r[3] ^= r[4] >> 16; r[6] += r[3]; r[4] += r[5];
    r[4] ^= r[5] << 10; r[7] += r[4]; r[5] += r[6];
    r[5] ^= r[6] >> 4;  r[0] += r[5]; r[6] += r[7];
    r[6] ^= r[7] << 8;  r[1] += r[6]; r[7] += r[0];
    r[7] ^= r[0] >> 9;  r[2] += r[7]; r[0] += r[1];
}

void Store(const uint32_t (&r)[8], uint32_t* group) { std::memcpy(group, r, sizeof r); }

}  // namespace

void RandomStateFill(RandomState& state, uint32_t seed) {
    std::memset(&state, 0, sizeof state);
    uint32_t r[8];
    for (uint32_t& word : r) word = kGoldenRatio;

    for (int group = 0; group < kWords; group += 8) {
        r[0] += seed;
        Mix(r);
        Store(r, state.memory + group);
    }
    for (int round = 0; round < 4; ++round) Mix(r);
    for (int group = 0; group < kWords; group += 8) {
        Mix(r);
        Store(r, state.memory + group);
    }
    for (int group = 0; group < kWords; group += 8) {
        for (int k = 0; k < 8; ++k) r[k] += state.memory[group + k];
        Mix(r);
        Store(r, state.memory + group);
    }
}

void RandomStateSeed(RandomState& state, uint32_t seed) {
    RandomStateFill(state, seed);
    RandomStateGenerate(state);
}

void RandomStateGenerate(RandomState& state) {
    uint32_t* const mem = state.memory;
    uint32_t a = state.a;
    state.c += 1;
    uint32_t b = state.b + state.c;
    for (int i = 0; i < kWords; ++i) {
        const uint32_t x = mem[i];
        switch (i & 3) {
            case 0: a ^= a << 13; break;
            case 1: a ^= a >> 6; break;
            case 2: a ^= a << 2; break;
            default: a ^= a >> 16; break;
        }
        a += mem[(i + 128) & 255];
        const uint32_t y = mem[(x >> 2) & 255] + a + b;
        mem[i] = y;
        b = mem[(y >> 10) & 255] + x;
        state.result[i] = b;
    }
    state.a = a;
    state.b = b;
}

uint32_t RandomStateNextWord(RandomState& state) {
    RandomStateGenerate(state);
    return state.result[0];
}

void RandomSeed(int32_t seed) { RandomStateSeed(Host().random, static_cast<uint32_t>(seed)); }

int32_t RandomInt(int32_t n) {
    if (n <= 0) return 0;
    // n + 1 is at most 2^31, which unsigned 32-bit arithmetic holds; so does the result.
    const uint32_t word = RandomStateNextWord(Host().random);
    return static_cast<int32_t>(word % (static_cast<uint32_t>(n) + 1u));
}
