#include "runtime/gfx2d/texture_pixels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "image_fixture.h"

namespace {

// A buffer of the given sides with its texels set by value(x, y, channel).
template <typename Value>
void MakeBuffer(UploadBuffer& buffer, int32_t width, int32_t height, Value value) {
    ReleaseUploadBuffer(buffer);
    buffer.capacity = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    buffer.pixels = static_cast<uint8_t*>(std::malloc(buffer.capacity));
    buffer.width = buffer.usedWidth = width;
    buffer.height = buffer.usedHeight = height;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            for (int c = 0; c < 4; ++c) buffer.pixels[(y * width + x) * 4 + c] = value(x, y, c);
        }
    }
}

const uint8_t* Texel(const UploadBuffer& buffer, int32_t x, int32_t y) {
    return buffer.pixels + (static_cast<size_t>(y) * static_cast<size_t>(buffer.width) + static_cast<size_t>(x)) * 4;
}

std::string TexelText(const UploadBuffer& buffer, int32_t x, int32_t y) {
    return PixelTexts(Texel(buffer, x, y), 1)[0];
}

}  // namespace

TEST(FillTransparentColours, AveragesOpaqueNeighboursInsideTheBorderOnly) {
    // W: opaque white on the border, which never counts; A, B, C: the opaque
    // pixels inside it; t: transparent with a colour that must not survive.
    const Bytes W = {255, 255, 255, 255}, A = {100, 10, 1, 255}, B = {50, 20, 3, 255}, C = {0, 30, 8, 255},
                t = {9, 9, 9, 0};
    const std::vector<Bytes> grid = {t, W, t, t,  W, A, B, t,  t, t, C, t,  t, t, t, W};
    Bytes pixels;
    for (const Bytes& p : grid) pixels.insert(pixels.end(), p.begin(), p.end());
    ImageBuffer image;
    FillImage(image, 4, 4, pixels);
    FillTransparentColours(image);
    const std::vector<std::string> expected = {
        "100,10,1,0", "255,255,255,255", "75,15,2,0",  "50,20,3,0",   // A; (A+B)/2; B
        "255,255,255,255", "100,10,1,255", "50,20,3,255", "25,25,5,0",  // (B+C)/2
        "100,10,1,0", "50,20,4,0", "0,30,8,255", "25,25,5,0",           // A; (A+B+C)/3; (B+C)/2
        "0,0,0,0",    "0,30,8,0",  "0,30,8,0",   "255,255,255,255",     // nothing counts; C; C
    };
    EXPECT_EQ(PixelTexts(image), expected);
}

TEST(UploadBuffer, TextureSidesAreEightDoubledSoSixteenAtLeast) {
    const int32_t cases[][2] = {{1, 16}, {8, 16}, {16, 16}, {17, 32}, {300, 512}, {512, 512}, {513, 1024},
                                {32767, 32768}};
    for (const auto& c : cases) EXPECT_EQ(TextureSide(c[0]), c[1]) << c[0];
}

TEST(UploadBuffer, SizesAndClampingFollowTheImageAndTheLargestTexture) {
    struct Case {
        int32_t imageWidth, imageHeight, x, y, w, h, maxTexture;
        int32_t texWidth, texHeight, usedWidth, usedHeight;
    };
    const Case cases[] = {
        {1, 1, 0, 0, 0, 0, 4096, 16, 16, 1, 1},
        {17, 16, 0, 0, 0, 0, 4096, 32, 16, 17, 16},
        {600, 300, 0, 0, 0, 0, 512, 512, 512, 512, 300},  // cut to the largest texture
        {100, 50, 20, 10, 0, 0, 4096, 128, 64, 80, 40},   // 0: to the image's edge
        {100, 50, 0, 0, 128, 128, 4096, 128, 128, 128, 128},  // a tile beyond the image
    };
    for (const Case& c : cases) {
        ImageBuffer image;
        ASSERT_TRUE(SizeImageBuffer(image, c.imageWidth, c.imageHeight));
        UploadBuffer buffer;
        ASSERT_TRUE(MakeUploadBuffer(image, c.x, c.y, c.w, c.h, c.maxTexture, buffer)) << c.imageWidth;
        EXPECT_EQ(buffer.width, c.texWidth) << c.imageWidth;
        EXPECT_EQ(buffer.height, c.texHeight) << c.imageWidth;
        EXPECT_EQ(buffer.usedWidth, c.usedWidth) << c.imageWidth;
        EXPECT_EQ(buffer.usedHeight, c.usedHeight) << c.imageWidth;
    }

    ImageBuffer image;
    ASSERT_TRUE(SizeImageBuffer(image, 10, 10));
    UploadBuffer buffer;
    EXPECT_FALSE(MakeUploadBuffer(image, 10, 0, 0, 0, 4096, buffer));  // nothing left to the edge
    EXPECT_FALSE(MakeUploadBuffer(image, 0, 0, -3, 5, 4096, buffer));
    EXPECT_FALSE(MakeUploadBuffer(image, 0, 0, 5, 5, 0, buffer));
    EXPECT_FALSE(MakeUploadBuffer(image, 0, 0, 40000, 5, 65536, buffer));  // no texture side beyond 32768
    EXPECT_EQ(buffer.pixels, nullptr);
}

TEST(UploadBuffer, ThePartIsStoredUpsideDownWithTransparentPadding) {
    // Every pixel tells where it came from: R = x, G = y, B = x / 256 + 16 × (y / 256).
    struct Case {
        int32_t imageWidth, imageHeight, x, y, w, h, maxTexture;
    };
    const Case cases[] = {
        {600, 300, 0, 0, 0, 0, 512},  // the top-left 512 × 300 is kept
        {17, 16, 0, 0, 0, 0, 4096},
        {20, 10, -2, 3, 0, 0, 4096},  // a part that starts left of the image
        {20, 10, 4, 2, 8, 20, 4096},  // and one that runs below it
    };
    for (const Case& c : cases) {
        ImageBuffer image;
        ASSERT_TRUE(SizeImageBuffer(image, c.imageWidth, c.imageHeight));
        for (int32_t y = 0; y < c.imageHeight; ++y) {
            for (int32_t x = 0; x < c.imageWidth; ++x) {
                uint8_t* p = image.pixels + (y * c.imageWidth + x) * 4;
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x / 256 + 16 * (y / 256));
                p[3] = 255;
            }
        }
        UploadBuffer buffer;
        ASSERT_TRUE(MakeUploadBuffer(image, c.x, c.y, c.w, c.h, c.maxTexture, buffer));
        const int32_t w = buffer.usedWidth, h = buffer.usedHeight;
        int mismatches = 0;
        for (int32_t row = 0; row < buffer.height; ++row) {
            for (int32_t column = 0; column < buffer.width; ++column) {
                // Texel (column, row) shows image pixel (x + column, y + h - 1 - row) where
                // that lies inside both the part and the image; else transparent black.
                const int32_t px = c.x + column, py = c.y + h - 1 - row;
                const bool shown = column < w && row < h && px >= 0 && px < c.imageWidth && py >= 0 &&
                                   py < c.imageHeight;
                const std::string expected =
                    shown ? std::to_string(px & 255) + "," + std::to_string(py & 255) + "," +
                                std::to_string(px / 256 + 16 * (py / 256)) + ",255"
                          : "0,0,0,0";
                if (TexelText(buffer, column, row) != expected && ++mismatches < 5) {
                    ADD_FAILURE() << "texel " << column << "," << row << " of case " << c.imageWidth << "x"
                                  << c.imageHeight << " at " << c.x << "," << c.y << ": "
                                  << TexelText(buffer, column, row) << " instead of " << expected;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
}

TEST(NormalMap, OneRaisedTexelTiltsItsNeighboursAcrossTheWrappedEdges) {
    // A 4 × 4 height field (blue) of 0 with 1.0 at texel (0, 0); its eight
    // neighbours lie across both edges. Values worked by hand:
    // one unit of slope: nx = ±2, s = 1/√5: (1 ± 0.894) × 127.5 → 241 or 13, B 184;
    // a corner neighbour: |nx| = |ny| = 1, s = 1/√3: (1 ± 0.577) × 127.5 → 201 or 53.
    UploadBuffer buffer;
    MakeBuffer(buffer, 4, 4, [](int32_t x, int32_t y, int c) {
        if (c == 3) return static_cast<uint8_t>(10 * (y * 4 + x));  // alpha must stay
        if (c == 2) return static_cast<uint8_t>(x == 0 && y == 0 ? 255 : 0);
        return uint8_t{77};  // red and green play no part
    });
    ASSERT_TRUE(MakeNormalMap(buffer));
    const std::string expected[4][4] = {
        // rows from texture row 0; columns 0 to 3
        {"127,127,255", "241,127,184", "127,127,255", "13,127,184"},
        {"127,13,184", "201,53,201", "127,127,255", "53,53,201"},
        {"127,127,255", "127,127,255", "127,127,255", "127,127,255"},
        {"127,241,184", "201,201,201", "127,127,255", "53,201,201"},
    };
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 4; ++column) {
            EXPECT_EQ(TexelText(buffer, column, row),
                      expected[row][column] + "," + std::to_string(10 * (row * 4 + column)))
                << column << "," << row;
        }
    }
}

TEST(MipChain, SquaringAveragesNeighboursAndLevelsHalveDownToOne) {
    // 32 × 16: the width halves once, each pixel (a + b) >> 1 of a pair.
    UploadBuffer buffer;
    MakeBuffer(buffer, 32, 16, [](int32_t x, int32_t y, int c) {
        return static_cast<uint8_t>(x % 2 == 0 ? 2 * x + y + c : 2 * x + y + c + 5);
    });
    SquareForMipmaps(buffer);
    ASSERT_EQ(buffer.width, 16);
    ASSERT_EQ(buffer.height, 16);
    // Pair (2c, 2c + 1): v and v + 2 + 5, so (2v + 7) >> 1 = v + 3.
    EXPECT_EQ(TexelText(buffer, 0, 0), "3,4,5,6");
    EXPECT_EQ(TexelText(buffer, 5, 7), std::to_string(20 + 7 + 3) + ",31,32,33");

    // 16 × 64: the height halves twice over vertical pairs.
    MakeBuffer(buffer, 16, 64, [](int32_t, int32_t y, int) { return static_cast<uint8_t>(y % 4 == 0 ? 100 : 0); });
    SquareForMipmaps(buffer);
    ASSERT_EQ(buffer.height, 16);
    EXPECT_EQ(TexelText(buffer, 3, 3), "25,25,25,25");  // ((100 + 0) >> 1 + (0 + 0) >> 1) >> 1

    std::vector<int32_t> sides;
    do sides.push_back(buffer.width);
    while (NextMipLevel(buffer));
    EXPECT_EQ(sides, (std::vector<int32_t>{16, 8, 4, 2, 1}));
    EXPECT_EQ(buffer.width, 1);
    EXPECT_FALSE(NextMipLevel(buffer));
}

TEST(MipChain, LevelsWeighFourSamplesTwoRowsApartSoOddRowsVanish) {
    // A 4 × 4 level whose odd rows and last column are 255 everywhere: none
    // of them is ever sampled. Values by hand:
    //   (0, 0) = (4 × 90 + 2 × 45 + 2 × 18 + 9) / 9 = 55
    //   (1, 0) = (2 × 200 + 50) / 3 = 150      last column: s0 and the sample two rows below
    //   (0, 1) = (2 × 9 + 18) / 3 = 12         last row: s0 and its right neighbour
    //   (1, 1) = 50                            the last pixel copies s0
    const uint8_t even[2][4] = {{90, 45, 200, 255}, {9, 18, 50, 255}};  // rows 0 and 2
    UploadBuffer buffer;
    MakeBuffer(buffer, 4, 4, [&](int32_t x, int32_t y, int c) {
        if (y % 2 == 1) return uint8_t{255};
        return static_cast<uint8_t>(c == 3 ? 255 : even[y / 2][x]);
    });
    ASSERT_TRUE(NextMipLevel(buffer));
    ASSERT_EQ(buffer.width, 2);
    EXPECT_EQ(TexelText(buffer, 0, 0), "55,55,55,255");
    EXPECT_EQ(TexelText(buffer, 1, 0), "150,150,150,255");
    EXPECT_EQ(TexelText(buffer, 0, 1), "12,12,12,255");
    EXPECT_EQ(TexelText(buffer, 1, 1), "50,50,50,255");
    ASSERT_TRUE(NextMipLevel(buffer));  // 1 × 1: s0 of the 2 × 2 level
    EXPECT_EQ(TexelText(buffer, 0, 0), "55,55,55,255");

    // A larger level: rows 2r + 1 hold noise, and the result is the same as
    // with those rows black.
    const auto value = [](int32_t x, int32_t y, int c) { return static_cast<uint8_t>((x * 37 + y * 11 + c * 5) % 251); };
    UploadBuffer noisy, clean;
    MakeBuffer(noisy, 16, 16, [&](int32_t x, int32_t y, int c) {
        return y % 2 == 1 ? static_cast<uint8_t>(x * y * 13 + c) : value(x, y, c);
    });
    MakeBuffer(clean, 16, 16, [&](int32_t x, int32_t y, int c) { return y % 2 == 1 ? uint8_t{0} : value(x, y, c); });
    while (NextMipLevel(noisy)) {
        ASSERT_TRUE(NextMipLevel(clean));
        EXPECT_EQ(std::memcmp(noisy.pixels, clean.pixels, static_cast<size_t>(noisy.width) * noisy.width * 4), 0)
            << "level of side " << noisy.width;
    }
    EXPECT_EQ(noisy.width, 1);
}
