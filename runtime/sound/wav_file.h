// WAV files: the parser finds the "fmt " and "data" chunks of a RIFF/WAVE
// file held in memory, and the converter turns the data into 16-bit samples
// at the device's rate, once, at load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Sample rates a file may have: a few bytes of a very low rate must not
// become a huge sound at the device's rate.
inline constexpr uint32_t kWavMinRate = 100;
inline constexpr uint32_t kWavMaxRate = 200000;

struct WavFormat {
    int32_t channels = 0;    // 1 or 2
    uint32_t rate = 0;       // frames per second
    int32_t bits = 0;        // 8 (unsigned) or 16 (signed)
    int32_t blockBytes = 0;  // bytes per frame: channels x bits / 8
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0;  // whole frames present in the file, at least one
};

// "RIFF", a length and "WAVE"; chunks (id, 32-bit size, a pad byte after an
// odd size) are skipped up to "fmt " (16 bytes at least; the format tag is
// not read: the data is taken as PCM) and then up to "data". False for
// anything else: a missing or short chunk, other channel counts or sample
// sizes, a block size that does not match them, a rate out of range, or no
// whole frame of data.
bool ParseWav(const uint8_t* bytes, size_t size, WavFormat& format);

// The data of a parsed file as 16-bit samples at rate (interleaved when
// stereo), resampled by linear interpolation when the file's rate differs.
// False when the result would be too large (more than kWavMaxFrames frames)
// or cannot be allocated.
inline constexpr uint64_t kWavMaxFrames = uint64_t{1} << 28;
bool ConvertWav(const uint8_t* bytes, const WavFormat& format, uint32_t rate, std::vector<int16_t>& samples);
