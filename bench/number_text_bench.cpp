// The ten-digit rule against the C library's formatting over the numbers a
// converter writes: widened single-float coordinates, small cut values in the
// exponent form, integers (counts, frame numbers) and texture coordinates.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

#include "runtime/values/number_text.h"

namespace {

enum Mix { kMixed, kCoordinates, kSmallValues, kIntegers };

const std::vector<double>& Values(int mix) {
    static std::vector<double> sets[4];
    std::vector<double>& values = sets[mix];
    // Later calls for the same mix, from any of the four benchmarks, reuse the cached set, so
    // every benchmark formats the same 4096 numbers from the fixed seed.
    if (!values.empty()) return values;
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    // The float literals are widened to double, so they carry the extra binary digits of a single
    // float rather than the double nearest the decimal value.
    const double cuts[] = {0.02, 0.005, 0.0625, 0.02f, 0.001, 0.0333, 1e-4, 0.075f};
    for (int i = 0; i < 4096; ++i) {
        // In the mixed set, kind picks the category from one draw of 0 to 19: 0 to 9 coordinates,
        // 10 to 12 cut values, 13 to 16 integers, 17 to 19 texture coordinates; for the other
        // mixes kind stays 0 and the mix alone picks the branch.
        int kind = mix == kMixed ? static_cast<int>(random() % 20) : 0;
        if (mix == kCoordinates || (mix == kMixed && kind < 10)) {
            // Drawn as a float, then widened, so the double holds only single-float precision.
            values.push_back(static_cast<double>(coordinate(random)));
        } else if (mix == kSmallValues || (mix == kMixed && kind < 13)) {
            // One draw picks the cut and a second picks the sign.
            values.push_back(cuts[random() % 8] * (random() % 2 ? 1 : -1));
        } else if (mix == kIntegers || (mix == kMixed && kind < 17)) {
            values.push_back(static_cast<double>(random() % 10000));
        } else {
            values.push_back(static_cast<double>(unit(random)));  // texture coordinates
        }
    }
    return values;
}

template <typename Format>
void Run(benchmark::State& state, Format format) {
    const std::vector<double>& values = Values(static_cast<int>(state.range(0)));
    size_t i = 0;
    for (auto _ : state) {
        format(values[i]);
        // The mask wraps the index back to 0 after 4095, which holds only because every set has
        // exactly 4096 values.
        i = (i + 1) & 4095;
    }
    // One value is formatted per iteration, so items per second is values formatted per second.
    state.SetItemsProcessed(state.iterations());
}

void BM_NumberToText(benchmark::State& state) {
    Run(state, [](double v) {
        BasicString text = NumberToText(v);
        // Marking the text pointer as used keeps the conversion from being optimized away.
        benchmark::DoNotOptimize(text.text);
    });
}

void BM_FormatNumber(benchmark::State& state) {
    Run(state, [](double v) {
        char text[kNumberTextMax + 1];
        benchmark::DoNotOptimize(FormatNumber(v, text));
        // ClobberMemory makes the writes into the local buffer count as observed, so the
        // formatting cannot be dropped.
        benchmark::ClobberMemory();
    });
}

void BM_Snprintf10g(benchmark::State& state) {
    Run(state, [](double v) {
        char text[64];
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.10g", v));
        benchmark::ClobberMemory();
    });
}

void BM_Snprintf9e(benchmark::State& state) {
    Run(state, [](double v) {
        char text[64];
        benchmark::DoNotOptimize(std::snprintf(text, sizeof text, "%.9e", v));
        benchmark::ClobberMemory();
    });
}

void Mixes(benchmark::internal::Benchmark* b) {
    b->ArgName("mix");
    // Each benchmark is registered once per mix, and Run reads that mix back through
    // state.range(0).
    for (int mix : {kMixed, kCoordinates, kSmallValues, kIntegers}) b->Arg(mix);
}

}  // namespace

BENCHMARK(BM_NumberToText)->Apply(Mixes);
BENCHMARK(BM_FormatNumber)->Apply(Mixes);
BENCHMARK(BM_Snprintf10g)->Apply(Mixes);
BENCHMARK(BM_Snprintf9e)->Apply(Mixes);
