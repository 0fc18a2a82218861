// The per-pixel colour operations on small fixtures with exact expected values.
#include <cmath>

#include "proctex_fixture.h"

namespace {
// Runs numbered colour operations on tiny buffers and compares the resulting bytes, which pins
// down how each one rounds, clamps and wraps. A test sets the size with genStart, fills source
// buffers, calls runOp with a code and a list of floats that starts with buffer numbers, then
// inspects the destination. Many fixtures are one flat colour, so a single expected triple covers
// the whole picture.
struct MixCase {
    const char* what;
    int code;
    uint8_t a, b;
    float wa, wb;
    uint8_t expected;
};
// Results are truncated: 100 and 51 at half weight give 75.5, stored as 75, and 200 * 128 / 255 =
// 100.4 gives 100. Codes 13 and 14 compare the weighted values but store the unweighted one, so
// 100 * 1 against 50 * 2 is a tie that stores 50. For xor, 200 * 2 = 400 keeps its low byte, 144.
const MixCase kMixCases[] = {
    {"blend saturates", 10, 200, 100, 1, 1, 255},
    {"blend with zero weights", 10, 200, 100, 0, 0, 0},
    {"blend truncates", 10, 100, 51, 0.5f, 0.5f, 75},
    {"blend negative clamps to 0", 10, 10, 200, 1, -1, 0},
    {"multiply full", 11, 255, 255, 1, 1, 255},  // the float of 1/255 is a little above it
    {"multiply half", 11, 200, 128, 1, 1, 100},
    {"multiply weighted", 11, 200, 128, 2, 0.5f, 100},
    {"darker equal weighted stores b", 13, 100, 50, 1, 2, 50},
    {"darker picks a", 13, 10, 50, 1, 1, 10},
    {"darker picks b", 13, 60, 50, 1, 1, 50},
    {"lighter equal weighted stores b", 14, 100, 50, 1, 2, 50},
    {"lighter picks a", 14, 200, 50, 1, 1, 200},
    {"xor", 15, 0xF0, 0x3C, 1, 1, 0xCC},
    {"xor of weighted values wraps to the low byte", 15, 200, 0, 2, 1, uint8_t(400 & 255)},
    {"or", 16, 0xF0, 0x0F, 1, 1, 0xFF},
    {"and", 17, 0xF0, 0x3C, 1, 1, 0x30},
    {"and with a weight that leaves the int range", 17, 0xFF, 0xFF, 1e20f, 1, 0},
};
}  // namespace

TEST(ColourOps, MixTable) {
    for (const MixCase& c : kMixCases) {
        genStart(4, 2);
        fillBuffer(0, {c.a, c.a, c.a});
        fillBuffer(1, {c.b, c.b, c.b});
        runOp(c.code, {0, 1, 2, c.wa, c.wb});
        EXPECT_TRUE(uniform(2, {c.expected, c.expected, c.expected}))
            << c.what << ": got " << int(pixel(2, 0, 0)[0]) << ", expected " << int(c.expected);
    }
}

// The first call gives 100 + 50 = 150 in place. The second uses that buffer as both inputs and the
// destination, so 150 + 150 = 300 saturates at 255.
TEST(ColourOps, InputMayBeTheDestination) {
    genStart(8, 8);
    fillBuffer(0, {100, 100, 100});
    fillBuffer(1, {50, 50, 50});
    runOp(10, {0, 1, 0, 1, 1});
    EXPECT_TRUE(uniform(0, {150, 150, 150}));
    runOp(10, {0, 0, 0, 1, 1});
    EXPECT_TRUE(uniform(0, {255, 255, 255}));
}

TEST(ColourOps, BufferOutsideZeroToFiveDoesNothing) {
    genStart(4, 4);
    // Buffer 2 is the destination of the first two calls, so its 9s would be overwritten if either
    // ran with its bad input number.
    fillBuffer(2, {9, 9, 9});
    runOp(10, {0, 6, 2, 1, 1});
    runOp(10, {-1, 0, 2, 1, 1});
    runOp(30, {0, 7});
    runOp(4, {6, 1, 2, 3});
    EXPECT_TRUE(uniform(2, {9, 9, 9}));
}

TEST(ColourOps, ScaleAndAddPerChannel) {
    genStart(4, 4);
    fillBuffer(0, {100, 100, 100});
    // The three factors apply to red, green and blue in turn: 100 becomes 50, 200 and 300, the
    // last limited to 255.
    runOp(20, {0, 1, 0.5f, 2, 3});
    EXPECT_TRUE(uniform(1, {50, 200, 255}));
    runOp(22, {0, 1, 100, -150, 1e10f});
    EXPECT_TRUE(uniform(1, {200, 0, 0}));  // 1e10 is out of the int range: the offset is INT32_MIN
    // Offsets are clamped at the top as well: 100 + 200 stops at 255, while the other channels
    // give 80 and 103.
    runOp(22, {0, 1, 200, -20, 3});
    EXPECT_TRUE(uniform(1, {255, 80, 103}));
}

TEST(ColourOps, InvertAndRotateBits) {
    genStart(2, 2);
    fillBuffer(0, {0x96, 0x01, 0xFF});
    runOp(30, {0, 1});
    EXPECT_TRUE(uniform(1, {0x69, 0xFE, 0x00}));
    struct Rot { int n; Rgb expected; };
    // Bits leaving at the top return at the bottom: 0x96 is 10010110, and by 1 it becomes
    // 00101101, or 0x2D. Counts are not reduced modulo 8, since 9 and -1 give 0, yet 33 acts like
    // 1.
    const Rot rots[] = {{0, {0x96, 0x01, 0xFF}}, {8, {0x96, 0x01, 0xFF}}, {1, {0x2D, 0x02, 0xFF}},
                        {3, {0xB4, 0x08, 0xFF}}, {9, {0, 0, 0}}, {33, {0x2D, 0x02, 0xFF}}, {-1, {0, 0, 0}}};
    for (const Rot& r : rots) {
        runOp(32, {0, 1, float(r.n)});
        EXPECT_TRUE(uniform(1, r.expected)) << "by " << r.n;
    }
}

TEST(ColourOps, SineCurve) {
    genStart(2, 2);
    fillBuffer(0, {0, 128, 255});
    // The last factor scales the angle in units of π, so 255 * 0.5 / 255 is a half and reaches the
    // sine's peak. Value 0 gives 127.5, truncated to 127.
    runOp(24, {0, 1, 1, 1, 0.5f / 255.0f});
    Rgb p = pixel(1, 0, 0);
    EXPECT_EQ(p[0], 127);  // sin 0
    EXPECT_EQ(p[1], uint8_t(127.5f * (1.0f + std::sin(128.0f * 1.0f * 3.1415927f))));
    EXPECT_EQ(p[2], 255);  // sin(π/2)
}

TEST(ColourOps, EqualiseSingleColour) {
    genStart(8, 4);
    fillBuffer(0, {40, 90, 200});
    // With one colour, every pixel is at or below it, so the cumulative share is 1 and code 25
    // gives 255. Code 26 stays within the channel's own range, here a single value, and changes
    // nothing.
    runOp(25, {0, 1});
    EXPECT_TRUE(uniform(1, {255, 255, 255}));
    runOp(26, {0, 2});
    EXPECT_TRUE(uniform(2, {40, 90, 200}));
}

TEST(ColourOps, EqualiseSpreadsTheHistogram) {
    genStart(4, 1);  // values 0, 0, 10, 20 in every channel: counts 2, 1, 1 of N = 4
    const uint8_t values[4] = {0, 0, 10, 20};
    for (int i = 0; i < 4; i++) buf(0)[3 * i] = buf(0)[3 * i + 1] = buf(0)[3 * i + 2] = values[i];
    // Each value maps to 255 times the share of pixels at or below it: 2/4, 3/4 and 4/4.
    runOp(25, {0, 1});
    EXPECT_EQ(pixel(1, 0, 0)[0], 128);  // 127.5 rounds to even
    EXPECT_EQ(pixel(1, 2, 0)[0], 191);  // 191.25
    EXPECT_EQ(pixel(1, 3, 0)[0], 255);
    // The same cumulative counts 2, 3 and 4 are multiplied by the step of 5, giving 10, 15 and 20.
    runOp(26, {0, 1});  // from lo 0 in steps of 20 / 4
    EXPECT_EQ(pixel(1, 0, 0)[0], 10);
    EXPECT_EQ(pixel(1, 2, 0)[0], 15);
    EXPECT_EQ(pixel(1, 3, 0)[0], 20);
}

TEST(ColourOps, HsvShiftByZeroReproducesUpToTruncation) {
    genStart(16, 16);
    randomBuffer(0, 5);
    // A zero shift still converts to HSV and back. Truncation can only lower a byte, so a result
    // above the original is an error even by 1.
    runOp(23, {0, 1, 0, 0, 0});
    for (size_t i = 0; i < buf(0).size(); i++) {
        int d = int(buf(0)[i]) - int(buf(1)[i]);
        ASSERT_TRUE(d == 0 || d == 1) << i;
    }
}

TEST(ColourOps, HsvScaleAndShift) {
    genStart(2, 2);
    fillBuffer(0, {255, 0, 0});
    // The three values after the buffers act on hue in degrees, saturation and value; code 23 adds
    // them and code 21 multiplies by them.
    runOp(23, {0, 1, 120, 0, 0});  // red to green
    EXPECT_TRUE(uniform(1, {0, 255, 0}));
    runOp(21, {0, 1, 1, 0, 1});  // saturation 0: grey of the value
    EXPECT_TRUE(uniform(1, {255, 255, 255}));
    // Halving the value turns 255 into 127.5, which is truncated to 127.
    runOp(21, {0, 1, 1, 1, 0.5f});
    EXPECT_TRUE(uniform(1, {127, 0, 0}));
    runOp(23, {0, 1, 0, 5, 1000});  // s and v are limited to 1 and 255
    EXPECT_TRUE(uniform(1, {255, 0, 0}));
    fillBuffer(0, {90, 90, 90});
    runOp(23, {0, 1, 200, 0, 0});  // grey keeps s = 0: the hue does not matter
    EXPECT_TRUE(uniform(1, {90, 90, 90}));
}
