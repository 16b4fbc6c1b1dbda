/*
 * Tests the image buffer's lifecycle and rules. A new or released buffer is empty and has
 * alphaFromFile set. Sizing zeroes the pixels, and it reuses the block when the capacity in bytes
 * is large enough and takes a new block otherwise. Sizes are checked against side ranges and a
 * pixel limit before memory is touched. The colour key clears pixels whose RGB matches it exactly.
 * The pixel limit is shared by the whole process, so the test that changes it sets it back to the
 * default before it ends.
 */
#include "runtime/gfx2d/image_buffer.h"

#include <gtest/gtest.h>

#include "image_fixture.h"

TEST(ImageBuffer, NewAndReleasedBuffersAreEmptyWithTheAlphaFlagSet) {
    ImageBuffer image;
    EXPECT_TRUE(image.alphaFromFile);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.pixels, nullptr);

    ASSERT_TRUE(SizeImageBuffer(image, 3, 2));
    image.alphaFromFile = false;
    ReleaseImageBuffer(image);
    EXPECT_TRUE(image.alphaFromFile);
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.capacity, 0u);
}

TEST(ImageBuffer, SizingZeroesAndReusesMemoryThatIsLargeEnough) {
    ImageBuffer image;
    ASSERT_TRUE(SizeImageBuffer(image, 4, 4));
    // Capacity counts bytes: 4 × 4 pixels × 4 bytes = 64.
    EXPECT_EQ(image.capacity, 64u);
    // Filling with 0xAB makes any byte the next sizing fails to zero show up in the comparison.
    std::fill(image.pixels, image.pixels + 64, uint8_t{0xAB});
    uint8_t* const block = image.pixels;

    ASSERT_TRUE(SizeImageBuffer(image, 2, 3));  // smaller: the same block, zeroed
    // 2 × 3 × 4 = 24 bytes fits in the 64 already held, so the pointer stays the same.
    EXPECT_EQ(image.pixels, block);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(PixelTexts(image), std::vector<std::string>(6, "0,0,0,0"));

    ASSERT_TRUE(SizeImageBuffer(image, 5, 5));  // larger: a new block
    // 5 × 5 × 4 = 100 bytes is more than 64, and the new capacity is exactly the bytes needed.
    EXPECT_EQ(image.capacity, 100u);
    EXPECT_EQ(PixelTexts(image), std::vector<std::string>(25, "0,0,0,0"));
}

TEST(ImageBuffer, SizesAreCheckedBeforeAnyMemoryIsTaken) {
    struct Case {
        int32_t width, height;
        bool allowed;
    };
    // Each side runs from 1 to 32767. Under the default limit, 8192 × 8192 = 67,108,864 pixels is
    // allowed and one more row is not. 32767 × 32767 has both sides in range but fails on the
    // product. Extreme int32 values must be refused too.
    const Case cases[] = {
        {1, 1, true},          {32767, 1, true},   {1, 32767, true},     {8192, 8192, true},  // 64 Mi pixels
        {0, 5, false},         {5, 0, false},      {-1, 5, false},       {5, -1, false},
        {32768, 1, false},     {1, 32768, false},  {8192, 8193, false},  {32767, 32767, false},
        {INT32_MIN, 2, false}, {2, INT32_MAX, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageSizeAllowed(c.width, c.height), c.allowed) << c.width << " x " << c.height;
    }

    // A refused size leaves the image as it was.
    ImageBuffer image;
    ASSERT_TRUE(SizeImageBuffer(image, 2, 1));
    // This marker byte shows that a refused size neither zeroes nor replaces the block.
    image.pixels[0] = 7;
    EXPECT_FALSE(SizeImageBuffer(image, 32767, 32767));
    EXPECT_FALSE(SizeImageBuffer(image, 0, 3));
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.pixels[0], 7);
}

TEST(ImageBuffer, ThePixelLimitCanBeSetAndRestored) {
    EXPECT_EQ(ImagePixelLimit(), kDefaultImagePixelLimit);
    // With a limit of 100, 10 × 10 = 100 passes and 10 × 11 = 110 fails, so the limit is
    // inclusive.
    SetImagePixelLimit(100);
    EXPECT_TRUE(ImageSizeAllowed(10, 10));
    EXPECT_FALSE(ImageSizeAllowed(10, 11));
    ImageBuffer image;
    EXPECT_FALSE(SizeImageBuffer(image, 101, 1));
    // Zero restores the default, so later tests in this process see the usual limit again.
    SetImagePixelLimit(0);  // back to the default
    EXPECT_EQ(ImagePixelLimit(), kDefaultImagePixelLimit);
    EXPECT_TRUE(SizeImageBuffer(image, 101, 1));
}

TEST(ImageBuffer, TheColourKeyClearsMatchingPixelsWhateverTheirAlpha) {
    // 0x00BBGGRR: the starting sprite key is red 255, green 0, blue 128.
    const Bytes pixels = {255, 0, 128, 255,  255, 0, 128, 7,  255, 0, 129, 255,  0, 0, 0, 255,  255, 255, 255, 255};
    struct Case {
        int32_t key;
        std::vector<std::string> expected;
    };
    // Key 0x008000FF clears the first two pixels to all zeros whether their alpha is 255 or 7. The
    // third pixel differs only in blue (129) and stays. Key 0 clears only the black pixel, and
    // 0x00FFFFFF clears only the white one.
    const Case cases[] = {
        {0x008000FF, {"0,0,0,0", "0,0,0,0", "255,0,129,255", "0,0,0,255", "255,255,255,255"}},
        {0x00000000, {"255,0,128,255", "255,0,128,7", "255,0,129,255", "0,0,0,0", "255,255,255,255"}},
        {0x00FFFFFF, {"255,0,128,255", "255,0,128,7", "255,0,129,255", "0,0,0,255", "0,0,0,0"}},
        // No key, and values beyond 24 bits, match nothing (not even white).
        {kNoColourKey, {"255,0,128,255", "255,0,128,7", "255,0,129,255", "0,0,0,255", "255,255,255,255"}},
        {0x018000FF, {"255,0,128,255", "255,0,128,7", "255,0,129,255", "0,0,0,255", "255,255,255,255"}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh image because ApplyColourKey changes the pixels in place.
        ImageBuffer image;
        FillImage(image, 5, 1, pixels);
        ApplyColourKey(image, c.key);
        EXPECT_EQ(PixelTexts(image), c.expected) << std::hex << c.key;
    }
}
