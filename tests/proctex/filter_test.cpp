// Neighbourhood filters and warps: single-colour pictures, small fixtures with exact values, and
// the parameters that would divide by zero or never end.
#include "proctex/gen_internal.h"
#include "proctex_fixture.h"

namespace {
struct UniformCase {
    int code;
    Rgb expected;  // of a picture filled with (10, 100, 200)
};
// sharpen: 5c div 2 − 4c div 8 − 4c div 4 = c here; edgeMagnitude: genIntSqrt(2 × 128²) = 181.
const UniformCase kUniformCases[] = {
    {33, {10, 100, 200}}, {50, {10, 100, 200}}, {51, {10, 100, 200}}, {39, {10, 100, 200}},
    {34, {10, 100, 200}}, {35, {0, 0, 0}}, {36, {0, 0, 0}},
    {31, {181, 181, 181}}, {48, {128, 128, 128}}, {37, {10, 100, 200}},
};
}  // namespace

TEST(Filters, SingleColourPictures) {
    for (const UniformCase& c : kUniformCases)
        for (int dst : {1, 2}) {
            genStart(8, 8);
            fillBuffer(0, {10, 100, 200});
            runOp(c.code, {0, float(dst), 3});
            EXPECT_TRUE(uniform(dst, c.expected)) << "op " << c.code << " into " << dst << ": " << int(pixel(dst, 3, 3)[0])
                                                  << "," << int(pixel(dst, 3, 3)[1]) << "," << int(pixel(dst, 3, 3)[2]);
        }
}

namespace {
// A 4x4 grey picture from 16 values, row by row.
void greyPicture(int k, const int (&v)[16]) {
    for (int i = 0; i < 16; i++) buf(k)[3 * i] = buf(k)[3 * i + 1] = buf(k)[3 * i + 2] = uint8_t(v[i]);
}
const int kRamp[16] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
}  // namespace

TEST(Filters, ExactValuesOnARamp) {
    struct Case { int code; int x, y; int expected; };
    // Around (1, 1): 0 10 20 / 40 50 60 / 80 90 100. Around (0, 0) the neighbours wrap.
    const Case cases[] = {
        {33, 1, 1, (0 + 20 + 20 + 80 + 200 + 120 + 80 + 180 + 100) >> 4},
        {35, 1, 1, 255},  // (0 + 20 + 20) − (80 + 180 + 100) = −320
        {36, 1, 1, 160},  // (0 + 80 + 80) − (20 + 120 + 100) = −80
        {50, 1, 1, 0}, {51, 1, 1, 100}, {39, 1, 1, 50},
        {31, 1, 1, 255},  // gx = 180 + 128 − 120 = 188, gy = 270 + 128 − 30 = 368
        {48, 1, 1, -1},  // computed below
        {50, 0, 0, 0}, {51, 0, 0, 150}, {39, 0, 0, 50},  // 150 120 130 / 30 0 10 / 70 40 50
    };
    for (const Case& c : cases) {
        genStart(4, 4);
        greyPicture(0, kRamp);
        runOp(c.code, {0, 1});
        int expected = c.expected;
        if (c.code == 48) {
            // gx = left − right columns = −80, gy = top − bottom rows = −320: arctan(4) in the left half
            float a = float(std::atan(-320.0 / -80.0));
            expected = uint8_t(uint32_t(int32_t(a * 40.584511f)) & 255u);
        }
        EXPECT_EQ(pixel(1, c.x, c.y)[0], expected) << "op " << c.code;
    }
}

TEST(Filters, MedianListKeepsTheFifthLargest) {
    genStart(4, 4);
    // Around (1, 1): 9 1 8 / 2 7 3 / 6 4 5 → sorted 9 8 7 6 5 4 3 2 1: the fifth is 5.
    const int v[16] = {9, 1, 8, 0, 2, 7, 3, 0, 6, 4, 5, 0, 0, 0, 0, 0};
    greyPicture(0, v);
    runOp(39, {0, 1});
    EXPECT_EQ(pixel(1, 1, 1)[0], 5);
}

TEST(Filters, EdgeAngleAxes) {
    genStart(4, 4);
    const int vertical[16] = {0, 0, 90, 90, 0, 0, 90, 90, 0, 0, 90, 90, 0, 0, 90, 90};
    greyPicture(0, vertical);
    runOp(48, {0, 1});
    EXPECT_EQ(pixel(1, 1, 1)[0], 0 + uint8_t(int32_t(0.0f * 40.584511f)));  // gx < 0, gy = 0: angle 0
    const int horizontal[16] = {0, 0, 0, 0, 0, 0, 0, 0, 90, 90, 90, 90, 90, 90, 90, 90};
    greyPicture(0, horizontal);
    runOp(48, {0, 1});
    EXPECT_EQ(pixel(1, 1, 1)[0], 64);   // gx = 0, gy < 0
    EXPECT_EQ(pixel(1, 1, 3)[0], 196);  // bottom row wraps to the top: gy > 0
}

TEST(Filters, TentBlurRadiusZeroNegativeAndHuge) {
    genStart(16, 4);
    randomBuffer(0, 11);
    runOp(37, {0, 1, 0});
    EXPECT_EQ(buf(1), buf(0));
    runOp(37, {0, 1, -1});  // a negative radius is taken as 0
    EXPECT_EQ(buf(1), buf(0));
    runOp(37, {0, 1, 1e9f});  // limited to 4096
    runOp(37, {0, 2, 4096});
    EXPECT_EQ(buf(1), buf(2));
}

TEST(Filters, TentRunningSumsEqualTheDefinition) {
    for (int w : {1, 2, 8, 64})
        for (int r : {1, 2, 3, 7, 31, 64, 100, 257}) {
            genStart(w, 4);
            randomBuffer(0, uint32_t(w * 1000 + r));
            runOp(37, {0, 1, float(r)});
            float p[GEN_PARAMS] = {0, 2, float(r)};
            genBlurHorizontalLiteral(p);
            ASSERT_EQ(buf(1), buf(2)) << "width " << w << " radius " << r;
        }
}

TEST(Filters, TentValues) {
    genStart(4, 1);
    const int v[16] = {0, 40, 80, 120};
    for (int i = 0; i < 4; i++) buf(0)[3 * i] = uint8_t(v[i]);
    runOp(37, {0, 1, 1});  // (left + 2 self + right) div 4, wrapping
    EXPECT_EQ(pixel(1, 0, 0)[0], (120 + 0 + 40) / 4);
    EXPECT_EQ(pixel(1, 1, 0)[0], (0 + 80 + 80) / 4);
}

TEST(Filters, CornerBlendLeavesTheInnerCircleAndMixesOutside) {
    genStart(16, 16);
    randomBuffer(0, 2);
    fillBuffer(1, {1, 2, 3});
    runOp(38, {0, 1, 2});  // r2 = (8 − 2)² = 36
    EXPECT_EQ(pixel(1, 8, 8), Rgb({1, 2, 3}));   // e ≤ 0: not written
    EXPECT_EQ(pixel(1, 12, 8), Rgb({1, 2, 3}));  // 16 − 36 ≤ 0
    // (0, 0): e = 128 − 36 = 92, q = 64 − 36 = 28, t = 92 × 0.75 / 28 > 0.75: four quarters
    Rgb a = pixel(0, 0, 0), b = pixel(0, 0, 15), c = pixel(0, 15, 15), d = pixel(0, 15, 0);
    for (int ch = 0; ch < 3; ch++)
        EXPECT_EQ(pixel(1, 0, 0)[ch], uint8_t(float(a[ch]) * 0.25f + float(b[ch] + c[ch] + d[ch]) * 0.25f));
}

TEST(Warps, ScrollByTheSizeAndByOne) {
    genStart(8, 4);
    randomBuffer(0, 4);
    runOp(45, {0, 1, 8, 4});
    EXPECT_EQ(buf(1), buf(0));
    runOp(45, {0, 1, 1, -1});
    EXPECT_EQ(pixel(1, 7, 0), pixel(0, 0, 3));
    runOp(45, {0, 0, 3, 2});  // in place through the scratch buffer
    EXPECT_EQ(pixel(0, 0, 0), pixel(1, 2, 3));
}

TEST(Warps, TwirlAngleZeroAndRadiusZero) {
    genStart(16, 16);
    randomBuffer(0, 6);
    runOp(41, {0, 1, 0, 1});
    EXPECT_EQ(buf(1), buf(0));
    fillBuffer(2, {5, 5, 5});
    runOp(41, {0, 2, 3, 0});  // radius 0: nothing happens
    EXPECT_TRUE(uniform(2, {5, 5, 5}));
}

TEST(Warps, MirrorQuadrantOneAndTwoAreSymmetric) {
    for (int n : {1, 2}) {
        genStart(8, 8);
        randomBuffer(0, 7);
        runOp(46, {0, 1, float(n)});
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                ASSERT_EQ(pixel(1, x, y), pixel(1, 7 - x, y)) << n;
                ASSERT_EQ(pixel(1, x, y), pixel(1, x, 7 - y)) << n;
            }
        EXPECT_EQ(pixel(1, n == 1 ? 0 : 4, 0), pixel(0, n == 1 ? 0 : 4, 0));
    }
    genStart(8, 8);
    fillBuffer(1, {3, 3, 3});
    runOp(46, {0, 1, 5});  // no such quadrant: nothing happens
    runOp(46, {0, 1, 0});
    EXPECT_TRUE(uniform(1, {3, 3, 3}));
}

TEST(Warps, HalveTilesTheHalfPicture) {
    genStart(4, 4);
    greyPicture(0, kRamp);
    runOp(43, {0, 1});
    EXPECT_EQ(pixel(1, 0, 0)[0], (0 + 10 + 40 + 50) >> 2);
    EXPECT_EQ(pixel(1, 1, 0)[0], (20 + 30 + 60 + 70) >> 2);
    EXPECT_EQ(pixel(1, 2, 0), pixel(1, 0, 0));
    EXPECT_EQ(pixel(1, 2, 2), pixel(1, 0, 0));
    genStart(1, 1);  // the neighbours of a single pixel are itself
    fillBuffer(0, {8, 8, 8});
    runOp(43, {0, 1});
    EXPECT_TRUE(uniform(1, {8, 8, 8}));
}

TEST(Warps, JitterOffsetsFollowTheDraws) {
    genStart(16, 16);
    randomBuffer(0, 8);
    runOp(44, {0, 1, 0, 4});  // seed 0: all draws 0, offset floor(−32767 / 4096) = −8
    EXPECT_EQ(pixel(1, 0, 0), pixel(0, 8, 8));
    runOp(44, {0, 1, 3, 40});  // bits above 16 act as 16
    runOp(44, {0, 2, 3, 16});
    EXPECT_EQ(buf(1), buf(2));
    // A very negative bit count shifts each draw down to its top bit: every pixel comes from
    // itself or a neighbour one step right or down.
    runOp(44, {0, 2, 3, -100});
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            bool near = false;
            for (int dy : {0, 1})
                for (int dx : {0, 1}) near = near || pixel(2, x, y) == pixel(0, (x + dx) & 15, (y + dy) & 15);
            EXPECT_TRUE(near) << x << "," << y;
        }
}

TEST(Warps, WarpsWithoutMotionKeepThePicture) {
    genStart(16, 16);
    randomBuffer(0, 9);
    runOp(40, {0, 1, 0.3f, 0, 0.2f, 0});  // wave of amplitude 0
    EXPECT_EQ(buf(1), buf(0));
    fillBuffer(2, {0, 0, 0});
    runOp(42, {0, 2, 1, 5, 5});  // displacement by a black map
    EXPECT_EQ(buf(1), buf(0));
}

TEST(Warps, TunnelAndSpiralRunOnEverySize) {
    for (int w : {1, 2, 16})
        for (int h : {1, 2, 16}) {
            genStart(w, h);
            randomBuffer(0, 10);
            runOp(47, {0, 1, 64});
            runOp(49, {0, 2});
            runOp(41, {0, 3, 2, 1});
            runOp(38, {0, 4, 1});
            for (int k : {1, 2, 3, 4}) ASSERT_EQ(buf(k).size(), size_t(w) * size_t(h) * 3) << w << "x" << h;
            // A single-colour picture keeps its colour through every warp, edges and centre
            // included (blends of it truncate, so by at most one step).
            fillBuffer(0, {10, 100, 200});
            runOp(47, {0, 1, 64});
            runOp(49, {0, 2});
            runOp(41, {0, 3, 2, 1});
            fillBuffer(4, {10, 100, 200});  // the corner blend leaves what lies inside its circle
            runOp(38, {0, 4, 1});
            for (int k : {1, 2, 3, 4})
                for (size_t i = 0; i < buf(k).size(); i++)
                    ASSERT_NEAR(int(buf(k)[i]), int(Rgb({10, 100, 200})[i % 3]), 1)
                        << "op into " << k << " of " << w << "x" << h << " at byte " << i;
        }
}

TEST(Warps, TunnelCentreColumnRepeatsItsLeftNeighbour) {
    genStart(16, 16);
    randomBuffer(0, 12);
    runOp(47, {0, 1, 64});
    for (int y = 0; y < 16; y++) EXPECT_EQ(pixel(1, 8, y), pixel(1, 7, y));
}
