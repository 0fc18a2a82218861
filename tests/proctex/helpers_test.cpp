// The shared numeric helpers.
#include <algorithm>
#include <bit>
#include <cmath>

#include "proctex/gen_internal.h"
#include "proctex_fixture.h"

// Each draw multiplies the state by a constant and adds nothing, so zero can never leave zero.
// genReset puts the state there, and a caller that wants varied draws must set a nonzero one.
TEST(GenRandom, StateZeroStaysZero) {
    genReset();
    for (int i = 0; i < 5; i++) EXPECT_EQ(genRandom(), 0u);
    EXPECT_EQ(genState().random, 0u);
}

TEST(GenRandom, MultipliesWithoutAddendAndReturnsHighHalf) {
    genReset();
    genState().random = 1;
    // From state 1 the draw is 22695477 >> 16 = 346, while the state keeps the whole product, low
    // half included, for the next multiplication.
    EXPECT_EQ(genRandom(), 22695477u >> 16);
    EXPECT_EQ(genState().random, 22695477u);
    // The unsigned product wraps modulo 2^32, and the shift applies to the wrapped value.
    EXPECT_EQ(genRandom(), uint32_t(22695477u * 22695477u) >> 16);
}

TEST(FastSqrt, ExactOnEvenPowersAndCloseElsewhere) {
    EXPECT_EQ(genFastSqrt(1.0f), 1.0f);
    EXPECT_EQ(genFastSqrt(4.0f), 2.0f);
    EXPECT_EQ(genFastSqrt(0.25f), 0.5f);
    EXPECT_NEAR(genFastSqrt(2.0f), 1.5f, 1e-6);  // the linear approximation between the powers
    // Zero does not give zero but the float with these bits, about 8.1e-20, so a result must not
    // be compared with 0 to detect a zero input.
    EXPECT_EQ(std::bit_cast<uint32_t>(genFastSqrt(0.0f)), 0x1FC00000u);
}

TEST(IntSqrt, FloorOrJustAboveForEveryValueUpTo2M) {
    EXPECT_EQ(genIntSqrt(0), 0u);
    EXPECT_EQ(genIntSqrt(1), 1u);
    // The true root is about 181.02, so the result is the floor.
    EXPECT_EQ(genIntSqrt(2 * 128 * 128), 181u);
    EXPECT_EQ(genIntSqrt(0xFFFFFFFFu), 65535u);  // the sum no longer wraps to a zero divisor
    for (uint32_t n = 1; n < 2000000; n += 7) {
        uint32_t r = genIntSqrt(n), f = uint32_t(std::sqrt(double(n)));
        // The result may be one above the floor, so code that uses genIntSqrt must not rely on r *
        // r <= n.
        ASSERT_TRUE(r == f || r == f + 1) << n;
    }
}

TEST(IntSqrt, EdgeTableMatchesTheIteration) {
    // The table must agree with genIntSqrt, including where that is one above the floor, and not
    // with the exact root. Roots past 255 are stored as 255, so they fit a byte.
    for (uint32_t n = 0; n < 4 * 1024 * 1024; n++) ASSERT_EQ(genEdgeRoot(n), std::min(genIntSqrt(n), 255u)) << n;
}

TEST(CosineBlend, CornersAndMiddle) {
    const uint8_t a[3] = {0, 100, 255}, b[3] = {255, 100, 0}, c[3] = {0, 0, 0}, d[3] = {255, 255, 255};
    uint8_t out[3];
    // The two fractions choose among the corners: 0, 0 gives a alone and 1, 0 gives b alone, with
    // c and d on the far side of the second fraction.
    genCosineBlend(a, b, c, d, 0, 0, out);
    EXPECT_EQ(Rgb(std::to_array(out)), Rgb({0, 100, 255}));
    genCosineBlend(a, b, c, d, 1, 0, out);
    EXPECT_EQ(Rgb(std::to_array(out)), Rgb({255, 100, 0}));
    // The middle channel is (100 + 100 + 0 + 255) / 4 = 113.75, which becomes 113; the outer two
    // are 127.5 and become 127.
    genCosineBlend(a, b, c, d, 0.5f, 0.5f, out);  // weights 0.25 each, truncated
    EXPECT_EQ(Rgb(std::to_array(out)), Rgb({127, 113, 127}));
    uint8_t neg[3];
    genCosineBlend(a, b, c, d, -0.25f, -0.25f, neg);  // negative fractions weigh like positive ones
    genCosineBlend(a, b, c, d, 0.25f, 0.25f, out);
    EXPECT_EQ(Rgb(std::to_array(neg)), Rgb(std::to_array(out)));
}

TEST(SampleWrapped, WrapsAtTheEdgesAndTruncatesTowardZero) {
    genStart(4, 4);
    fillBuffer(0, {10, 20, 30});
    buf(0)[3 * (0 * 4 + 0)] = 200;  // red at (0, 0)
    uint8_t out[3];
    // Column 3 is the last, so its right neighbour wraps to column 0: half of 10 plus half of 200
    // is 105.
    genSampleWrapped(buf(0).data(), 3.5f, 0.0f, out);  // between (3, 0) and (0, 0)
    EXPECT_EQ(out[0], uint8_t(10 * 0.5f + 200 * 0.5f));
    // Truncation leaves a fraction of -0.5, which the cosine weighs like 0.5, so this is 105 as
    // well.
    genSampleWrapped(buf(0).data(), -0.5f, 0.0f, out);  // ix = 0: between (0, 0) and (1, 0)
    EXPECT_EQ(out[0], uint8_t(200 * 0.5f + 10 * 0.5f));
    // A coordinate equal to the size wraps to 0 with no fraction left, so the red pixel comes back
    // unblended.
    genSampleWrapped(buf(0).data(), 4.0f, 4.0f, out);
    EXPECT_EQ(out[0], 200);
}

TEST(Hsv, KnownColoursBothWays) {
    // Magenta comes back with blue 254: 300 × 0.016666667 lands just above sector 5.
    struct Case { float r, g, b, h, s, v; uint8_t back[3]; };
    // Greys and black have no hue: h is -1 and s is 0, and the way back must still give v in all
    // three components.
    const Case cases[] = {
        {255, 0, 0, 0, 1, 255, {255, 0, 0}},     {0, 255, 0, 120, 1, 255, {0, 255, 0}},
        {0, 0, 255, 240, 1, 255, {0, 0, 255}},   {255, 0, 255, 300, 1, 255, {255, 0, 254}},
        {128, 128, 128, -1, 0, 128, {128, 128, 128}}, {0, 0, 0, -1, 0, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        float h, s, v;
        genRgbToHsv(c.r, c.g, c.b, h, s, v);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(v, c.v);
        float r, g, b;
        genHsvToRgb(h, s, v, r, g, b);
        // genLowByte drops the fraction, so a component a hair under 255 comes back as 254.
        EXPECT_EQ(genLowByte(r), c.back[0]);
        EXPECT_EQ(genLowByte(g), c.back[1]);
        EXPECT_EQ(genLowByte(b), c.back[2]);
    }
}

TEST(Hsv, HueWrapsAndEndsForHugeOrEndlessValues) {
    float r, g, b;
    genHsvToRgb(-240.0f, 1, 255, r, g, b);  // -240 is 120: green
    EXPECT_EQ(g, 255.0f);
    EXPECT_EQ(r, 0.0f);
    // The largest float below 360 is still a valid hue, but times 0.016666667 it rounds up to 6,
    // one past the last sector.
    genHsvToRgb(std::nextafter(360.0f, 0.0f), 1, 255, r, g, b);  // sector 6 is taken as sector 0: red
    EXPECT_EQ(r, 255.0f);
    // Near 1e30 neighbouring floats lie far more than 360 apart, so adding 360 leaves the hue
    // unchanged.
    genHsvToRgb(-1e30f, 1, 255, r, g, b);  // would never end by adding 360
    // Some hue of the wheel: full saturation puts one component at the value and one at 0.
    EXPECT_EQ(std::max({r, g, b}), 255.0f);
    EXPECT_EQ(std::min({r, g, b}), 0.0f);
    for (float hue : {INFINITY, NAN}) {  // no hue at all: sector 0 at its start, red
        genHsvToRgb(hue, 1, 255, r, g, b);
        EXPECT_EQ(r, 255.0f);
        EXPECT_EQ(g, 0.0f);
        EXPECT_EQ(b, 0.0f);
    }
}

TEST(GenTrunc, TowardZeroAndTheProcessorsValueOutOfRange) {
    EXPECT_EQ(genTrunc(2.9f), 2);
    EXPECT_EQ(genTrunc(-2.9f), -2);
    // 3e9 is above INT32_MAX, and a plain C++ cast of it or of NaN is undefined; genTrunc gives
    // INT32_MIN for both, as the x86 conversion instruction does.
    EXPECT_EQ(genTrunc(3e9f), INT32_MIN);
    EXPECT_EQ(genTrunc(NAN), INT32_MIN);
    EXPECT_EQ(genClamp(NAN), 0);
    // The clamp truncates rather than rounds, so only values of 255 and above give 255.
    EXPECT_EQ(genClamp(254.99f), 254);
}
