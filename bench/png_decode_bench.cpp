// Decoding a 1024 × 1024 RGBA PNG from memory: DecodePng through its
// MemoryFile name against the PNG library's simplified reader on the same
// bytes, both into RGBA. The target is at most 1.15 times the reference.
#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdlib>
#include <vector>

#include "runtime/files/memory_file.h"
#include "runtime/gfx2d/image_buffer.h"
#include "runtime/gfx2d/png_codec.h"

namespace {

constexpr int32_t kSide = 1024;

// A picture-like image: smooth gradients with some noise and an alpha ramp,
// written at the library's default compression.
struct BenchPng {
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    BasicString name;

    BenchPng() {
        ImageBuffer image;
        SizeImageBuffer(image, kSide, kSide);
        uint32_t seed = 1;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                seed = seed * 1664525u + 1013904223u;
                uint8_t* p = image.pixels + (int64_t{y} * kSide + x) * 4;
                p[0] = static_cast<uint8_t>(x / 4 + (seed >> 29));
                p[1] = static_cast<uint8_t>(y / 4 + (seed >> 30));
                p[2] = static_cast<uint8_t>((x + y) / 8);
                p[3] = static_cast<uint8_t>(255 - x / 8);
            }
        }
        EncodePng(image, bytes, size);
        RegisterMemoryBlock(bytes, static_cast<int32_t>(size));
        name = MemoryFileName(bytes, static_cast<int32_t>(size));
    }
    ~BenchPng() {
        UnregisterMemoryBlock(bytes);
        std::free(bytes);
    }
};

const BenchPng& File() {
    static const BenchPng file;
    return file;
}

void BM_DecodePng(benchmark::State& state) {
    const BenchPng& file = File();
    ImageBuffer image;
    for (auto _ : state) {
        if (!DecodePng(image, file.name, kNoColourKey)) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.pixels);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

void BM_PngSimplifiedReader(benchmark::State& state) {
    const BenchPng& file = File();
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, file.bytes, static_cast<size_t>(file.size))) {
            state.SkipWithError("begin failed");
        }
        image.format = PNG_FORMAT_RGBA;
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) state.SkipWithError("finish failed");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kSide} * kSide * 4);
}
BENCHMARK(BM_PngSimplifiedReader)->Unit(benchmark::kMillisecond);

}  // namespace
