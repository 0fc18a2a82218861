// Move-list painting: the random sequence, stamps, dots, circles and brush strokes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "fx2d/fx2d_internal.h"
#include "fx2d/fx2d.h"
#include "geometry/nearest.h"
#include "support/golden.h"

// Checks the painting routines from single dots up to whole frames, on small pixel arrays with
// hand-worked results, against a slow reference, and against golden images. The painter's random
// state is global and each draw advances it, so SetUp resets it and tests that compare two
// paintings restore it between them. Whole frames go through paintPicture into a MoveList's
// frontImage, which pictureRgba converts for the golden comparison.
class Paint : public ::testing::Test {
protected:
    void SetUp() override { fx2dReset(); }
};

TEST_F(Paint, RandomStartsAt36309EveryRun) {
    EXPECT_EQ(paintRandom(), 36309u);
    fx2dReset();
    EXPECT_EQ(paintRandom(), 36309u);
    // Each draw multiplies the state by 22695477 modulo 2^32 and returns its upper 16 bits. This
    // is the second draw since the reset, hence two factors.
    EXPECT_EQ(paintRandom(), uint32_t((12783680u * 22695477u * 22695477u) >> 16));
}

TEST_F(Paint, DotsOutsideThePictureAreSkipped) {
    std::vector<uint32_t> pic(4 * 3, 0);
    // Address checks alone would not do: (4, 0) gives index 4, which lies inside the array as the
    // pixel (0, 1).
    const int32_t outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {INT32_MIN, 1}};
    for (const auto& p : outside) {
        plotDot(pic.data(), p[0], p[1], 0xFFFFFFu, 4, 3);
        plotAveraged(pic.data(), p[0], p[1], 0xFFFFFFu, 4, 3);
    }
    EXPECT_EQ(pic, std::vector<uint32_t>(12, 0));
    plotDot(pic.data(), 3, 2, 0x123456u, 4, 3);
    // Column 3 of row 2 is 2 * 4 + 3 = 11, the last pixel, so the limits themselves are still
    // paintable.
    EXPECT_EQ(pic[11], 0x123456u);
}

TEST_F(Paint, AveragingKeepsRedWholeAndDropsLowBitsAbove) {
    std::vector<uint32_t> pic = {0x00010101u};
    // Halving the whole word at once would push the lowest bit of green and blue into the top of
    // the channel below, which is why those bits are dropped first.
    plotAveraged(pic.data(), 0, 0, 0x000302FFu, 1, 1);
    // red (0xFF + 0x01) >> 1 = 0x80; green (0x02 + 0x00) >> 1 = 1; blue (0x02 + 0x00) >> 1 = 1.
    EXPECT_EQ(pic[0], 0x00010180u);
}

// x and y name the middle of the stamp: at (1, 1) a 2 x 2 stamp has its upper left pixel at (0,
// 0), at (4, 3) at (3, 2), where one pixel remains inside.
struct BlitCase {
    const char* what;
    int32_t x, y;
    PictureBlend mode;
    std::vector<uint32_t> expected;  // 4 x 3 destination after the blit
};

TEST_F(Paint, BlitModesAndClipping) {
    // Destination 4 x 3 filled with 0x10, stamp 2 x 2: 0x20, 0 (transparent), 0x40, 0xF0.
    const uint32_t D = 0x10101010u;
    const std::vector<uint32_t> stamp = {0x20202020u, 0, 0x40404040u, 0xF0F0F0F0u};
    // Per byte, Trans gives (0x10 + 0x20) / 2 = 0x18. With 0xF0 the sum is 0x100, half of it 0x80,
    // but in the top byte the carry leaves the 32-bit word and 0 remains. Add stops the same sum
    // at 0xFF.
    const BlitCase cases[] = {
        {"solid at the corner", 1, 1, PictureBlend::Solid, {0x20202020u, 0, D, D, 0x40404040u, 0xF0F0F0F0u, D, D, D, D, D, D}},
        {"chroma skips zero", 1, 1, PictureBlend::Chroma,
         {0x20202020u, D, D, D, 0x40404040u, 0xF0F0F0F0u, D, D, D, D, D, D}},
        {"trans averages", 1, 1, PictureBlend::Trans,
         {0x18181818u, D, D, D, 0x28282828u, 0x00808080u, D, D, D, D, D, D}},  // alpha overflows out
        {"add saturates", 1, 1, PictureBlend::Add,
         {0x30303030u, D, D, D, 0x50505050u, 0xFFFFFFFFu, D, D, D, D, D, D}},
        {"clipped left and top", 0, 0, PictureBlend::Solid, {0xF0F0F0F0u, D, D, D, D, D, D, D, D, D, D, D}},
        {"clipped right and bottom", 4, 3, PictureBlend::Solid, {D, D, D, D, D, D, D, D, D, D, D, 0x20202020u}},
        {"fully outside", 6, 1, PictureBlend::Solid, {D, D, D, D, D, D, D, D, D, D, D, D}},
        {"unknown mode draws nothing", 1, 1, PictureBlend(7), {D, D, D, D, D, D, D, D, D, D, D, D}},
    };
    for (const BlitCase& c : cases) {
        std::vector<uint32_t> dst(12, D);
        blitPicture(dst.data(), c.x, c.y, 2, 2, 4, 3, stamp.data(), c.mode);
        EXPECT_EQ(dst, c.expected) << c.what;
    }
}

TEST_F(Paint, AddOfAnOddRowLeavesTheLastPixel) {
    std::vector<uint32_t> dst(3, 0x01010101u);
    const std::vector<uint32_t> src(3, 0x01010101u);
    // Half of width 3 rounds down to 1, so x = 1 puts the stamp at column 0 and it covers the row
    // exactly.
    blitPicture(dst.data(), 1, 0, 3, 1, 3, 1, src.data(), PictureBlend::Add);
    EXPECT_EQ(dst, (std::vector<uint32_t>{0x02020202u, 0x02020202u, 0x01010101u}));
}

TEST_F(Paint, AddSimdMatchesPlain) {
    std::mt19937 random(3);
    // The counts include odd ones and ones that are no multiple of four, so the vector version
    // must treat leftover pixels, and the last pixel of an odd row, as the plain one does.
    for (int32_t count : {1, 2, 5, 8, 13, 256}) {
        std::vector<uint32_t> a(static_cast<size_t>(count)), src(static_cast<size_t>(count));
        for (size_t i = 0; i < a.size(); i++) {
            a[i] = random();
            src[i] = random();
        }
        std::vector<uint32_t> b = a;
        addPixelsPlain(a.data(), src.data(), count);
        addPixelsSimd(b.data(), src.data(), count);
        ASSERT_EQ(a, b) << count;
    }
}

// brushPath step by step: keyListSpline at every time, two paintRandom draws and a plotDot a dot.
static void brushPathReference(uint32_t* picture, const KeyList& path, float frac, uint32_t colour, int32_t W,
                               int32_t H) {
    // Without this, count - 1 would index outside an empty key array.
    if (path.count == 0) return;
    // The painted span grows from the middle of the path: for keys at 0 and 100, frac 0 or less
    // gives only time 50, frac 0.5 gives 25 to 75, and frac 1 the whole path.
    const float f = std::clamp(frac * 0.5f + 0.5f, 0.5f, 1.0f);
    const float first = float(path.keys[0].time), last = float(path.keys[path.count - 1].time);
    const int32_t tStart = nearest(last * (1 - f) + first * f), tEnd = nearest(last * f + first * (1 - f));
    // The 64-bit counter can step past an end time of INT32_MAX without overflow.
    for (int64_t tau = tStart; tau <= tEnd; tau++) {
        float x = 0, y = 0, z = 0;
        keyListSpline(path, int32_t(tau), x, y, z);
        for (int64_t k = std::abs(int64_t(nearest(z))); k > 0; k--) {
            // Both draws happen before the bounds test, x first, so a dot outside the picture
            // still advances the random state. Each offset is -1 to 2.
            const int64_t px = int64_t(nearest(x)) + int32_t(paintRandom() & 3) - 1;
            const int64_t py = int64_t(nearest(y)) + int32_t(paintRandom() & 3) - 1;
            if (px >= 0 && px < W && py >= 0 && py < H) plotDot(picture, int32_t(px), int32_t(py), colour, W, H);
        }
    }
}

// Paths inside, across and outside pictures of several sizes, with ascending, repeated and falling
// key times, far-apart keys, varying and negative dot counts and a NaN: the segment walk, its
// four-at-a-time points and the skipped dots give the reference's pixels and random state.
TEST_F(Paint, BrushPathMatchesTheStepByStepReference) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int c = 0; c < 400; c++) {
        const int32_t W = c % 5 == 0 ? 256 : 1 + int32_t(random() % 40), H = c % 7 == 0 ? 256 : 1 + int32_t(random() % 40);
        const uint32_t keys = c == 99 ? 3 : c % 50 == 0 ? uint32_t(c % 3) : 1 + random() % 20;
        KeyList path;
        keyListInit(path, keys);
        int32_t time = int32_t(random() % 50) - 25;
        const float spread = c % 3 == 0 ? 4.0f : 1.0f;  // some paths mostly outside the picture
        const float zBase = float(int32_t(random() % 9) - 4);
        for (uint32_t m = 0; m < keys; m++) {
            const float z = c % 4 == 0 ? zBase : zBase + 6 * unit(random) - 3;
            float x = (unit(random) * 2 - 0.5f) * spread * float(W), y = (unit(random) * 2 - 0.5f) * spread * float(H);
            if (c == 77 && m == 2) x = std::nanf("");
            keyListAppend(path, time, 0.2f + unit(random), x, y, z);
            // Every tenth case steps by -9 to 10, so its times can fall; the others step by 0 to
            // 59, so times can repeat.
            time += c % 10 == 1 ? 10 - int32_t(random() % 20) : int32_t(random() % 60);
        }
        if (c == 99) {  // keys too far apart for 32-bit time offsets; the times -256 .. 256 are painted
            const int32_t times[3] = {-INT32_MAX, 1000, INT32_MAX};
            for (int m = 0; m < 3; m++) {
                path.keys[size_t(m)].time = times[m];
                path.keys[size_t(m)].value[0] = float(m * W / 2);
                path.keys[size_t(m)].value[1] = float(m * H / 2);
            }
        }
        // Tangents depend on the keys' times and values, so they are computed after case 99 has
        // rewritten both.
        keyListTangents(path);
        // For case 99 this makes f = 0.5 + 2^-24. As floats the outer times are -2^31 and 2^31, so
        // the ends come to 2^31 * 2 * 2^-24 = 256 on either side of zero.
        const float frac = c == 99 ? std::ldexp(1.0f, -23) : unit(random) * 2.4f - 1.2f;
        const uint32_t colour = random() & 0xFFFFFFu, start = random();
        std::vector<uint32_t> expected(size_t(W) * size_t(H), 0x01020304u), actual = expected;
        fx2dState().paintRandomState = start;
        brushPathReference(expected.data(), path, frac, colour, W, H);
        const uint32_t expectedState = fx2dState().paintRandomState;
        fx2dState().paintRandomState = start;
        brushPath(actual.data(), path, frac, colour, W, H);
        ASSERT_EQ(actual, expected) << "case " << c;
        // Equal pixels are not enough: a missed draw for a dot outside the picture would only show
        // in later painting.
        ASSERT_EQ(fx2dState().paintRandomState, expectedState) << "case " << c;
    }
}

TEST_F(Paint, StampAsLargeAsThePictureSitsAtTheCorner) {
    MoveList ml;
    moveListInit(ml, 8, 6, 0);
    ml.picture.resize(48);
    // Values from 1 up are all different and none equals the cleared picture, so a shifted or
    // missing pixel is noticed.
    for (size_t i = 0; i < 48; i++) ml.picture[i] = uint32_t(i + 1);
    ml.pictureWidth = 8;
    ml.pictureHeight = 6;
    for (int32_t t : {0, 17, 500}) {
        ml.frontImage.assign(48, 0);
        paintPicture(ml, t, 9, 0, 0.0f);  // speed 0: no wobble; style 9: only the stamp
        EXPECT_EQ(ml.frontImage, ml.picture) << "t=" << t;
    }
}

TEST_F(Paint, EmptyStrokePathPaintsNothing) {
    MoveList ml;
    moveListInit(ml, 16, 16, 0);
    paintPicture(ml, 10, 1, 1, 0.01f);  // amount 1: n = 0, an empty path
    EXPECT_EQ(ml.frontImage, std::vector<uint32_t>(256, 0));
    EXPECT_EQ(paintRandom(), 36309u);  // no random numbers used
    paintPicture(ml, 10, 1, -4, 0.01f);  // a negative amount paints nothing either
    EXPECT_EQ(ml.frontImage, std::vector<uint32_t>(256, 0));
}

// The painted picture as RGBA bytes with full alpha, for the golden images.
static std::vector<uint8_t> pictureRgba(const MoveList& ml) {
    std::vector<uint8_t> rgba(ml.frontImage.size() * 4);
    for (size_t i = 0; i < ml.frontImage.size(); i++) {
        // Red is the lowest byte of a pixel, so taking bytes from the bottom gives R, G, B order.
        for (int k = 0; k < 3; k++) rgba[i * 4 + size_t(k)] = uint8_t(ml.frontImage[i] >> (8 * k));
        rgba[i * 4 + 3] = 255;
    }
    return rgba;
}

struct PaintGolden {
    const char* name;
    int32_t style, amount, t;
    float speed;
};

TEST_F(Paint, CirclesAndStrokesFromTheFixedRandomStart) {
    // An amount of 4 gives n = 2 and so 5 x 5 = 25 shapes; an amount of 0 still gives one.
    const PaintGolden cases[] = {
        {"fx2d_paint_circles", 0, 4, 120, 0.01f},
        {"fx2d_paint_one_circle", 0, 0, 200, 0.02f},  // radius about 34, colour (255, 128, 255)
        {"fx2d_paint_strokes", 1, 4, 300, 0.004f},
    };
    for (const PaintGolden& c : cases) {
        fx2dReset();
        MoveList ml;
        moveListInit(ml, 128, 128, 0x00200000u);
        paintPicture(ml, c.t, c.style, c.amount, c.speed);
        size_t painted = 0;
        for (uint32_t p : ml.frontImage) painted += (p != 0x00200000u);
        EXPECT_GT(painted, 100u) << c.name;
        EXPECT_EQ(goldenCompare(c.name, pictureRgba(ml), 128, 128, 0, 0), "") << c.name;
    }
}

// AMOUNT sets (2n + 1)² shapes per frame (and 4n keys a stroke): a huge one is cut to a fixed
// number per frame, the same picture as the largest amount allowed.
TEST_F(Paint, HugeAmountsPaintAsTheLargestAllowed) {
    struct LimitCase { int32_t style, amount, half; };
    const LimitCase cases[] = {{0, 1000000, PAINT_MAX_CIRCLES_HALF}, {1, 1000000000, PAINT_MAX_STROKES_HALF},
                               {1, INT32_MAX, PAINT_MAX_STROKES_HALF}};
    for (const LimitCase& c : cases) {
        fx2dReset();
        MoveList reference;
        moveListInit(reference, 64, 64, 0);
        // Halving 2 * half + 1 as an integer gives exactly half, so the reference paints at the
        // limit without being cut.
        paintPicture(reference, 50, c.style, 2 * c.half + 1, 0.01f);
        paintPicture(reference, 51, c.style, 2 * c.half + 1, 0.01f);
        // The reset restores the random start and also lets the limit message appear again: the
        // last two cases share a style and each expects it.
        fx2dReset();
        MoveList ml;
        moveListInit(ml, 64, 64, 0);
        // The capture spans both frames, because the message may come only once although both are
        // cut.
        testing::internal::CaptureStderr();
        paintPicture(ml, 50, c.style, c.amount, 0.01f);
        paintPicture(ml, 51, c.style, c.amount, 0.01f);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ml.frontImage == reference.frontImage) << "style " << c.style << " amount " << c.amount;
        const std::string expected = "is limited to " + std::to_string(c.half);
        ASSERT_NE(said.find(expected), std::string::npos) << said;
        EXPECT_EQ(said.find(expected, said.find(expected) + 1), std::string::npos) << "said twice: " << said;
    }
}

// Painting and warping together over frames: the feedback trails a move list shows.
TEST_F(Paint, FeedbackTunnelAfterThirtyFrames) {
    MoveList ml;
    moveListInit(ml, 128, 128, 0xFF000000u);
    buildWarpMap(ml, 128 * 128, 2.5f, 0.1f, 1);
    buildWarpMap(ml, 128 * 128, 0.1f, 0.5f, 0);
    for (int32_t t = 0; t < 30; t++) {
        paintPicture(ml, t * 4, 0, 2, 0.01f);
        // Warping after painting moves this frame's circles along with the older ones, and the
        // next frame paints over the result. Swapping the two calls would change the trails.
        warpPicture(ml, ml.backMap, t * 1000);
    }
    EXPECT_EQ(goldenCompare("fx2d_paint_feedback", pictureRgba(ml), 128, 128, 0, 0), "");
}
