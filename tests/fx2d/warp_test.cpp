// Move-list displacement maps and the warp's integer arithmetic.
#include <gtest/gtest.h>

#include <random>

#include "fx2d/fx2d_internal.h"
#include "fx2d/fx2d.h"

static MoveList makeMoveList(int32_t w, int32_t h, uint32_t colour = 0) {
    MoveList ml;
    moveListInit(ml, w, h, colour);
    return ml;
}

TEST(WarpMap, CentreOf128IsTheCentreWithoutScale) {
    MoveList ml = makeMoveList(128, 128);
    buildWarpMap(ml, 128 * 128, 2.5f, 0.0f, 0);  // scale 0: z' = 1 and k = 0
    const WarpEntry& centre = ml.frontMap[64 * 128 + 64];
    EXPECT_EQ(centre.row, 8192);
    EXPECT_EQ(centre.col, 8192);
    EXPECT_EQ(ml.buildProgress, 0);
    // Without scale the map is the identity: pixel (r, c) samples (r, c) up to the clamp.
    EXPECT_EQ(ml.frontMap[10 * 128 + 20].row, 10 * 128);
    EXPECT_EQ(ml.frontMap[10 * 128 + 20].col, 20 * 128);
    EXPECT_EQ(ml.frontMap[127 * 128 + 127].row, 126 * 128);  // (H - 1) x 128 clamps to (H - 2) x 128
}

TEST(WarpMap, ZoomOutClampsToTheLastFullNeighbourhood) {
    MoveList ml = makeMoveList(64, 32);
    buildWarpMap(ml, 64 * 32, 0.0f, 1.0f, 1);  // rotation 0, mode 1: z' = 1.1 everywhere
    const WarpEntry& last = ml.frontMap[31 * 64 + 63];
    EXPECT_EQ(last.row, 30 * 128);
    EXPECT_EQ(last.col, 62 * 128);
    const WarpEntry& first = ml.frontMap[0];
    EXPECT_EQ(first.row, 0);
    EXPECT_EQ(first.col, 0);
    for (const WarpEntry& e : ml.frontMap) {
        ASSERT_LT(e.row, 31 * 128);  // below (H - 1) x 128: the 2 x 2 neighbourhood fits
        ASSERT_LT(e.col, 63 * 128);
    }
}

TEST(WarpMap, QuarterBuildsSwapOnTheFourthAndLatchParameters) {
    MoveList ml = makeMoveList(32, 32);
    buildWarpMap(ml, 32 * 32, 0.1f, 0.5f, 0);
    const std::vector<WarpEntry> before = ml.frontMap;
    MoveList reference = makeMoveList(32, 32);
    buildWarpMap(reference, 32 * 32, 2.5f, 0.3f, 1);

    const float rotations[4] = {2.5f, 9.0f, 9.0f, 9.0f};  // only the first call's values count
    for (int frame = 0; frame < 4; frame++) {
        EXPECT_EQ(ml.buildProgress, frame * 256);
        EXPECT_EQ(ml.frontMap[500].row, before[500].row) << "frame " << frame;
        buildWarpMap(ml, 256, rotations[frame], frame == 0 ? 0.3f : 7.0f, frame == 0 ? 1 : 0);
    }
    EXPECT_EQ(ml.buildProgress, 0);
    for (size_t i = 0; i < ml.frontMap.size(); i++) {
        ASSERT_EQ(ml.frontMap[i].row, reference.frontMap[i].row) << i;
        ASSERT_EQ(ml.frontMap[i].col, reference.frontMap[i].col) << i;
    }
    EXPECT_EQ(ml.backMap[500].row, before[500].row);  // the old map is the other one now
    buildWarpMap(ml, 0, 1, 1, 1);                    // count 0 starts nothing
    EXPECT_EQ(ml.buildProgress, 0);
}

// An identity map (with the clamp at the far edges) for a move list.
static std::vector<WarpEntry> identityMap(int32_t w, int32_t h) {
    std::vector<WarpEntry> map(size_t(w) * h);
    for (int32_t r = 0; r < h; r++)
        for (int32_t c = 0; c < w; c++)
            map[size_t(r * w + c)] = {uint16_t(std::min(r, h - 2) * 128), uint16_t(std::min(c, w - 2) * 128)};
    return map;
}

TEST(Warp, IdentityMapDarkensByTheWeightsOf255) {
    MoveList ml = makeMoveList(8, 8, 0xC8C8C8C8u);  // 200 in every byte
    ml.frontMap = identityMap(8, 8);
    warpPicture(ml, ml.frontMap, 0);
    // 200 x 255 >> 8 = 199, then 199 x 255 >> 8 = 198.
    EXPECT_EQ(ml.frontImage[9], 0xC6C6C6C6u);
    warpPicture(ml, ml.frontMap, 32767);
    EXPECT_EQ(ml.frontImage[9], 0xC4C4C4C4u);  // 198 -> 197 -> 196
}

TEST(Warp, HalfStepBetweenRowsByHand) {
    MoveList ml = makeMoveList(2, 2);
    ml.frontImage = {0x00000000u, 0x00000000u, 0x000000FFu, 0x000000FFu};
    std::vector<WarpEntry> map(4, WarpEntry{64, 0});  // half a pixel down
    ml.frontMap = map;
    warpPicture(ml, map, 0);
    // The map weights sum to 32767: Yb = 64 x 32767 >> 15 = 63, so Y8 = 126 and fy = 126;
    // c0 = (0 x 129 + 255 x 126) >> 8 = 125; out = 125 x 255 >> 8 = 124.
    EXPECT_EQ(ml.frontImage[0], 124u);
}

TEST(Warp, SimdMatchesPlainOverRandomPicturesAndMaps) {
    if (!warpHasSimd()) GTEST_SKIP() << "no SIMD path on this processor";
    std::mt19937 random(7);
    struct Size { int32_t w, h; };
    const Size sizes[] = {{256, 256}, {7, 5}, {2, 2}, {33, 17}};
    const int32_t amounts[] = {0, 1, 16384, 32767, 40000, -5, 12345};
    for (const Size& s : sizes) {
        const size_t n = size_t(s.w) * s.h;
        std::vector<uint32_t> src(n), plain(n), simd(n);
        std::vector<WarpEntry> a(n), b(n);
        for (auto& p : src) p = random();
        std::uniform_int_distribution<int> row(0, (s.h - 2) * 128), col(0, (s.w - 2) * 128);
        for (size_t i = 0; i < n; i++) {
            a[i] = {uint16_t(row(random)), uint16_t(col(random))};
            b[i] = {uint16_t(row(random)), uint16_t(col(random))};
        }
        for (int32_t amount : amounts) {
            warpPixelsPlain(src.data(), plain.data(), a.data(), b.data(), s.w, int32_t(n), amount);
            warpPixelsSimd(src.data(), simd.data(), a.data(), b.data(), s.w, int32_t(n), amount);
            ASSERT_EQ(plain, simd) << s.w << "x" << s.h << " amount " << amount;
        }
    }
}

// The SSSE3 path against the plain one, over the same kind of random pictures, maps and amounts.
TEST(Warp, Ssse3MatchesPlainOverRandomPicturesAndMaps) {
    if (!warpHasSsse3()) GTEST_SKIP() << "no SSSE3 on this processor";
    std::mt19937 random(9);
    struct Size { int32_t w, h; };
    const Size sizes[] = {{256, 256}, {7, 5}, {2, 2}, {33, 17}, {256, 3}};
    const int32_t amounts[] = {0, 1, 16384, 32767, 40000, -5, 12345, 255};
    for (const Size& s : sizes) {
        const size_t n = size_t(s.w) * s.h;
        std::vector<uint32_t> src(n), plain(n), ssse3(n);
        std::vector<WarpEntry> a(n), b(n);
        for (auto& p : src) p = random() | (random() & 1 ? 0xFF00FF00u : 0u);  // some bytes at 255
        std::uniform_int_distribution<int> row(0, (s.h - 2) * 128), col(0, (s.w - 2) * 128);
        for (size_t i = 0; i < n; i++) {
            a[i] = {uint16_t(row(random)), uint16_t(col(random))};
            b[i] = {uint16_t(row(random)), uint16_t(col(random))};
        }
        a[0] = {uint16_t((s.h - 2) * 128), uint16_t((s.w - 2) * 128)};  // the last full neighbourhood
        for (int32_t amount : amounts) {
            warpPixelsPlain(src.data(), plain.data(), a.data(), b.data(), s.w, int32_t(n), amount);
            warpPixelsSsse3(src.data(), ssse3.data(), a.data(), b.data(), s.w, int32_t(n), amount);
            ASSERT_EQ(plain, ssse3) << s.w << "x" << s.h << " amount " << amount;
        }
    }
}

TEST(Warp, RefusesMapsOfTheWrongSize) {
    MoveList ml = makeMoveList(4, 4, 0x11223344u);
    ml.frontMap = identityMap(4, 4);
    std::vector<WarpEntry> small(3);
    warpPicture(ml, small, 100);
    EXPECT_EQ(ml.frontImage[0], 0x11223344u);  // untouched
}
