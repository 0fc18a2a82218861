// The pattern generators: exact values, the order of random draws, and the sizes and counts that
// would divide by zero, run away or loop without end.
#include "proctex/gen_internal.h"
#include "proctex_fixture.h"

namespace {
// The draws genRandom makes from a given state.
std::vector<uint32_t> draws(uint32_t state, int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; i++) {
        state *= 22695477u;
        out.push_back(state >> 16);
    }
    return out;
}
}  // namespace

TEST(Noise, StepOneWritesTheDrawsInRowOrder) {
    genStart(4, 2);
    runOp(0, {0, 1, 1234, 256, 1});
    std::vector<uint32_t> r = draws(1234, 24);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(pixel(0, i % 4, i / 4), Rgb({uint8_t(r[3 * i]), uint8_t(r[3 * i + 1]), uint8_t(r[3 * i + 2])}));
    runOp(0, {1, 1, 1234, 16, 0});  // grey, range as a mask
    for (int i = 0; i < 8; i++) {
        uint8_t v = uint8_t(r[i] & 15);
        EXPECT_EQ(pixel(1, i % 4, i / 4), Rgb({v, v, v}));
    }
}

TEST(Noise, SeedZeroFirstIsBlackAndTheStateCarriesOn) {
    genStart(8, 8);
    randomBuffer(0, 1);
    runOp(0, {0, 4, 0, 256, 1});
    EXPECT_TRUE(uniform(0, {0, 0, 0}));
    runOp(0, {0, 4, 77, 256, 0});
    uint32_t after = genState().random;
    genInit(8, 8);  // initialisation keeps the random state
    EXPECT_EQ(genState().random, after);
}

TEST(Noise, GridPointsKeepTheirSamplesAndCellsBlend) {
    genStart(8, 8);
    runOp(0, {0, 4, 99, 256, 0});
    std::vector<uint32_t> r = draws(99, 4);
    EXPECT_EQ(pixel(0, 0, 0)[0], uint8_t(r[0]));
    EXPECT_EQ(pixel(0, 4, 0)[0], uint8_t(r[1]));
    EXPECT_EQ(pixel(0, 0, 4)[0], uint8_t(r[2]));
    EXPECT_EQ(pixel(0, 4, 4)[0], uint8_t(r[3]));
    // (2, 0) is half-way between (0, 0) and (4, 0): cosine weight 0.5.
    EXPECT_EQ(pixel(0, 2, 0)[0], uint8_t(float(uint8_t(r[0])) * 0.5f + float(uint8_t(r[1])) * 0.5f));
}

TEST(Noise, StepsThatWouldNeverEndOrRunLong) {
    genStart(16, 16);
    runOp(0, {0, 0, 5, 256, 0});  // step 0 is taken as 1
    runOp(0, {1, 1, 5, 256, 0});
    EXPECT_EQ(buf(0), buf(1));
    runOp(0, {0, -7, 5, 256, 0});  // a negative step is taken as 1 too
    EXPECT_EQ(buf(0), buf(1));
    runOp(0, {0, 2e9f, 5, 256, 1});  // one grid point, the cell loops cover the picture once
    const std::vector<uint32_t> r = draws(5, 3);
    EXPECT_TRUE(uniform(0, {uint8_t(r[0]), uint8_t(r[1]), uint8_t(r[2])}));
    EXPECT_EQ(genState().random, 5u * 22695477u * 22695477u * 22695477u);  // three draws, one grid point
    runOp(0, {0, 3, 5, 256, 1});  // a step that does not divide the size wraps over cells
    EXPECT_FALSE(uniform(0, pixel(0, 0, 0)));
    // Fractal noise of step 0: the first grid has amplitude 1 (black), the next octave's step is
    // 0 and ends it at once.
    runOp(2, {0, 0, 5, 200, 128, 50, 1});
    EXPECT_TRUE(uniform(0, {0, 0, 0}));
}

TEST(FractalNoise, OneOctaveIsBlackAndLaterOctavesAdd) {
    genStart(32, 32);
    runOp(2, {0, 16, 42, 255, 128, 1, 0});
    EXPECT_TRUE(uniform(0, {0, 0, 0}));
    // Two octaves: the grid of step 16 uses up its draws, then noise of step 8 with amplitude
    // (255 × 128) >> 8 = 127 as the mask.
    runOp(2, {0, 16, 42, 255, 128, 2, 0});
    runOp(0, {1, 16, 42, 1, 0});
    runOp(0, {1, 8, 0, 127, 0});
    EXPECT_EQ(buf(0), buf(1));
}

TEST(SinePlasma, RowAndColumnSines) {
    genStart(8, 8);
    runOp(1, {0, 0.5f, 0.25f, 256});
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            float row = std::sin(float(y) * 0.25f) * 63.5f + 127.0f;
            uint8_t v = uint8_t(int((std::sin(float(x) * 0.5f) * 63.5f + row) * 1.0f));
            ASSERT_EQ(pixel(0, x, y), Rgb({v, v, v})) << x << "," << y;
        }
    runOp(1, {0, 0, 0, 1024});  // (0 + 127) × 4 = 508: the low byte
    EXPECT_TRUE(uniform(0, {508 & 255, 508 & 255, 508 & 255}));
}

TEST(RadialGlow, CentreWhiteFalloffZeroWhite) {
    genStart(16, 16);
    runOp(3, {0, 0});
    EXPECT_TRUE(uniform(0, {255, 255, 255}));
    runOp(3, {0, 1});
    EXPECT_EQ(pixel(0, 8, 8), Rgb({255, 255, 255}));
    EXPECT_EQ(pixel(0, 0, 0), Rgb({0, 0, 0}));  // √2 normalised away: 255 − 180 × 1.5 < 0
    EXPECT_EQ(pixel(0, 12, 8)[0], uint8_t(255.0f - 180.0f * genFastSqrt(0.25f)));  // 165
}

TEST(Fill, LowBytes) {
    genStart(4, 4);
    runOp(4, {3, 300, -1, 7.9f});
    EXPECT_TRUE(uniform(3, {44, 255, 7}));
}

TEST(Checker, CellPatternOn256Wide) {
    genStart(256, 64);
    runOp(5, {0, 32, 8, 255, 255, 255, 10, 20, 30});
    const Rgb one = {255, 255, 255}, two = {10, 20, 30};
    EXPECT_EQ(pixel(0, 0, 0), one);
    EXPECT_EQ(pixel(0, 31, 0), one);
    EXPECT_EQ(pixel(0, 32, 0), two);
    EXPECT_EQ(pixel(0, 255, 0), two);  // 8 cells per row
    EXPECT_EQ(pixel(0, 0, 8), two);
    for (int y = 0; y < 64 - 16; y++)
        for (int x = 0; x < 256; x++) ASSERT_EQ(pixel(0, x, y), pixel(0, x, y + 16));  // repeats every 2·ch rows
}

TEST(Checker, OddCellsAndCellSizeZero) {
    genStart(8, 2);
    runOp(5, {0, 3, 1, 1, 1, 1, 2, 2, 2});  // 8 div 3 = 2 is even and 8 mod 3 ≠ 0: one more swap per row, so rows alternate
    const uint8_t row0[8] = {1, 1, 1, 2, 2, 2, 1, 1}, row1[8] = {2, 2, 2, 1, 1, 1, 2, 2};
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(pixel(0, x, 0)[0], row0[x]) << x;
        EXPECT_EQ(pixel(0, x, 1)[0], row1[x]) << x;
    }
    runOp(5, {0, 0, 0, 1, 1, 1, 2, 2, 2});  // size 0 is taken as 1
    runOp(5, {1, 1, 1, 1, 1, 1, 2, 2, 2});
    EXPECT_EQ(buf(0), buf(1));
}

TEST(Blobs, CountZeroBlackAndAboveSixteenAsSixteen) {
    genStart(32, 32);
    randomBuffer(0, 3);
    runOp(6, {0, 5, 0, 1});
    EXPECT_TRUE(uniform(0, {0, 0, 0}));
    runOp(6, {0, 5, 1000, 1});
    runOp(6, {1, 5, 16, 1});
    EXPECT_EQ(buf(0), buf(1));
    EXPECT_FALSE(uniform(1, {0, 0, 0}));
}

TEST(Blobs, OneBlobPeaksAtItsCentre) {
    genStart(64, 64);
    runOp(6, {0, 9, 1, 0});
    std::vector<uint32_t> r = draws(9, 3);
    int bx = int(((r[0] * 64) >> 8) & 63), by = int(((r[1] * 64) >> 8) & 63);
    float strength = (float(r[2] & 255) * 0.00392156862745f + 0.1f) * 150.0f;
    EXPECT_EQ(pixel(0, bx, by)[0], uint8_t(strength));
    EXPECT_EQ(genState().random, 9u * 22695477u * 22695477u * 22695477u);  // three draws without colour
}

TEST(Dissolve, ZeroFractionsGreyAndFullMostlyCovered) {
    genStart(16, 16);
    fillBuffer(0, {255, 0, 0});
    fillBuffer(1, {0, 0, 255});
    runOp(12, {0, 1, 2, 0, 0});
    EXPECT_TRUE(uniform(2, {0x7F, 0x7F, 0x7F}));
    EXPECT_EQ(genState().random, 45390954u);
    runOp(12, {0, 1, 2, 1, 0});
    int red = 0;
    for (int i = 0; i < 256; i++) red += pixel(2, i % 16, i / 16) == Rgb({255, 0, 0});
    EXPECT_GT(red, 128);
    runOp(12, {0, 1, 2, 1e30f, 1e30f});  // counts are limited to 64 per pixel: ends quickly
    int redPixels = 0, bluePixels = 0;
    for (int i = 0; i < 256; i++) {
        const Rgb c = pixel(2, i % 16, i / 16);
        redPixels += c == Rgb({255, 0, 0});
        bluePixels += c == Rgb({0, 0, 255});
    }
    EXPECT_EQ(redPixels + bluePixels, 256);  // no grey left
    EXPECT_GT(redPixels, 0);
    EXPECT_GT(bluePixels, 0);
    uint32_t state = 45390954u;  // four draws a step on each side, 64 steps a pixel
    for (int i = 0; i < 256 * 64 * 8; i++) state *= 22695477u;
    EXPECT_EQ(genState().random, state);
}
