// What the image tests share: files written by hand, ImageMagick run at test
// time to make fixtures and to read back what the encoders wrote, and pixels
// compared in a readable form.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/gfx2d/image_buffer.h"
#include "support/byte_builder.h"
#include "support/run_command.h"

// ImageMagick's own program (the one scripts/setup installs), not any wrapper
// earlier on the path.
inline std::string Magick(const std::string& tool) {
    const std::string installed = "/usr/bin/" + tool;
    return std::filesystem::exists(installed) ? installed : tool;
}

// Runs convert with the arguments; the test fails with its output if it fails.
inline bool Convert(const std::string& arguments) {
    const CommandRun run = RunCommand(Magick("convert") + " " + arguments);
    EXPECT_EQ(run.status, 0) << arguments << "\n" << run.output;
    return run.status == 0;
}

// The pixels of any image file as ImageMagick reads them: RGBA, 8 bits, rows
// top first. They pass through a file of this process's own: tests running at
// the same time may read the same image.
inline Bytes MagickPixels(const std::filesystem::path& file) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("magick-" + std::to_string(::getpid()) + ".rgba");
    if (!Convert("'" + file.string() + "' -depth 8 rgba:'" + out.string() + "'")) return {};
    Bytes pixels = ReadBytes(out);
    std::filesystem::remove(out);
    return pixels;
}

// identify's answer for a format text such as "%m %w %h".
inline std::string Identify(const std::filesystem::path& file, const std::string& format) {
    const CommandRun run = RunCommand(Magick("identify") + " -format '" + format + "' '" + file.string() + "'");
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

// Pixels as "r,g,b,a" texts, so that a mismatch shows where it is.
inline std::vector<std::string> PixelTexts(const uint8_t* pixels, size_t count) {
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + 4 * i;
        texts.push_back(std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
                        std::to_string(p[3]));
    }
    return texts;
}

inline std::vector<std::string> PixelTexts(const Bytes& rgba) { return PixelTexts(rgba.data(), rgba.size() / 4); }

inline std::vector<std::string> PixelTexts(const ImageBuffer& image) {
    return PixelTexts(image.pixels, static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
}

// An image with the given RGBA bytes.
inline void FillImage(ImageBuffer& image, int32_t width, int32_t height, const Bytes& rgba) {
    ASSERT_TRUE(SizeImageBuffer(image, width, height));
    ASSERT_EQ(rgba.size(), static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    std::copy(rgba.begin(), rgba.end(), image.pixels);
}

// The PNG chunks' check value (CRC-32 of the type and data).
inline uint32_t Crc32(const uint8_t* bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
