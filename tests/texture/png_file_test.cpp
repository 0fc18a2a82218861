// PNG encoding for captures: rows read back bottom first come out top first, with every pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "texture/png_file.h"

TEST(PngFile, EncodedBottomUpRowsReadBackTopFirstWithTheSamePixels) {
    // Three rows of two RGB pixels, bottom row first, each byte different.
    PngImage image{2, 3, 3, {}};
    // The values run from 7 to 17 * 13 + 7 = 228, so none wraps and no two are equal; a swapped
    // row, pixel or channel shows up.
    for (int i = 0; i < 18; i++) image.pixels.push_back(uint8_t(i * 13 + 7));
    const std::filesystem::path dir = std::filesystem::path(TOVEXA_TEST_OUTPUT) / "png-encode";
    std::filesystem::create_directories(dir);
    // Both settings may give different bytes but must hold the same picture.
    for (bool fast : {false, true}) {
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(pngEncode(image, true, fast, bytes, &error)) << error;
        const std::filesystem::path path = dir / (fast ? "fast.png" : "default.png");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // pngRead opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        PngImage back;
        ASSERT_TRUE(pngRead(path.string(), back, &error)) << error;
        ASSERT_EQ(back.width, 2);
        ASSERT_EQ(back.height, 3);
        ASSERT_EQ(back.channels, 3);
        // A row is 2 * 3 = 6 bytes; row 0 of the file must equal bytes 12 to 17 of the source, its
        // last row.
        for (int row = 0; row < 3; row++)
            for (int k = 0; k < 6; k++)
                EXPECT_EQ(back.pixels[size_t(row * 6 + k)], image.pixels[size_t((2 - row) * 6 + k)]) << row << " " << k;
    }
}

TEST(PngFile, EncodingRefusesAPictureLargerThanItsPixels) {
    // A 4 x 4 RGB picture needs 48 bytes and gets 10.
    PngImage image{4, 4, 3, std::vector<uint8_t>(10)};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(pngEncode(image, false, false, bytes, &error));
    EXPECT_EQ(error, "bad picture size");
}
