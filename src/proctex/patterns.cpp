// The pattern generators: noise, fractal noise, sine plasma, radial glow, fill, checker, blobs.
#include <algorithm>  // std::min, std::max

#include "geometry/nearest.h"  // nearest: dissolve's pixel counts
#include "proctex/gen_internal.h"

// Noise with the grid of random samples and their cosine interpolation. A step below 1 is taken
// as 1. Within one grid cell only the last write to a pixel counts, so for a step larger than the
// picture the cell loops start at the last width (height) offsets, which keeps huge steps fast
// and gives the same pixels.
void genNoiseInto(uint8_t* dst, int32_t step, int32_t seed, int32_t range, int32_t colour) {
    const GenState& g = genState();
    std::memset(dst, 0, genBytes());
    // Seed 0 keeps the running random state, so the samples continue the sequence of earlier
    // draws. The octaves of genFractalNoise rely on this.
    if (seed != 0) genState().random = uint32_t(seed);
    if (step < 1) step = 1;
    // The mask gives every value below range when range is a power of two: 64 gives mask 63. Range
    // 1 gives mask 0 and black samples, while range 0 wraps to all ones and lets the full byte
    // through.
    uint32_t mask = uint32_t(range) - 1u;
    // Only the low byte of the flag counts, so 256 means grey.
    bool coloured = (colour & 255) != 0;
    // The 64-bit counters cannot overflow when a step near the int32_t limit is added. A grey grid
    // point uses one draw and a coloured one three, so the flag also changes what later draws
    // return.
    for (int64_t y = 0; y < g.height; y += step)
        for (int64_t x = 0; x < g.width; x += step) {
            uint8_t* px = dst + genAt(uint32_t(x), uint32_t(y));
            px[0] = uint8_t(genRandom() & mask);
            if (coloured) {
                px[1] = uint8_t(genRandom() & mask);
                px[2] = uint8_t(genRandom() & mask);
            } else {
                px[1] = px[2] = px[0];
            }
        }
    // At step 1 each pixel is itself a sample and there is nothing to interpolate.
    if (step <= 1) return;
    float inv = 1.0f / float(step);
    // With width 256 and step 1000, dx runs from 744 to 999, which is 256 offsets. The count never
    // exceeds the width, so the shifted index dx - dx0 fits weightX.
    int32_t dx0 = std::max(0, step - g.width), dy0 = std::max(0, step - g.height);
    static float weightX[GEN_MAX_SIZE];
    for (int32_t dx = dx0; dx < step; dx++) weightX[dx - dx0] = genCosineWeight(float(dx) * inv);
    for (int64_t y = 0; y < g.height; y += step)
        for (int64_t x = 0; x < g.width; x += step) {
            uint32_t ux = uint32_t(x), uy = uint32_t(y), us = uint32_t(step);
            // The corners are copied out because filling the cell writes to the same buffer they
            // are read from. Corners beyond the right or bottom edge depend on genAt bringing the
            // coordinates back into the picture.
            uint8_t a[3], b[3], c[3], d[3];
            std::memcpy(a, dst + genAt(ux, uy), 3);
            std::memcpy(b, dst + genAt(ux + us, uy), 3);
            std::memcpy(c, dst + genAt(ux, uy + us), 3);
            std::memcpy(d, dst + genAt(ux + us, uy + us), 3);
            for (int32_t dy = dy0; dy < step; dy++) {
                float ey = genCosineWeight(float(dy) * inv);
                for (int32_t dx = dx0; dx < step; dx++)
                    genCosineBlendWeights(a, b, c, d, weightX[dx - dx0], ey,
                                       dst + genAt(ux + uint32_t(dx), uy + uint32_t(dy)));
            }
        }
}

void genNoise(const float* p) {
    uint8_t* dst = genBuffer(p, 0);
    // Without a buffer the seed is not applied either, so the random state stays as it was.
    if (dst) genNoiseInto(dst, genInt(p, 1), genInt(p, 2), genInt(p, 3), genInt(p, 4));
}

void genSinePlasma(const float* p) {
    uint8_t* dst = genBuffer(p, 0);
    if (!dst) return;
    const GenState& g = genState();
    // The factor is 1/256, so an amplitude of 256 leaves the wave unscaled. The frequencies are in
    // radians per pixel.
    float fx = p[1], fy = p[2], a = p[3] * 0.00390625f;
    static float column[GEN_MAX_SIZE];
    // The column part does not depend on y, so one sine per column serves all rows. With the row
    // part and its offset of 127 the sum lies between 0 and 254 before scaling.
    for (int32_t x = 0; x < g.width; x++) column[x] = std::sin(float(x) * fx) * 63.5f;
    for (int32_t y = 0; y < g.height; y++) {
        float row = std::sin(float(y) * fy) * 63.5f + 127.0f;
        uint8_t* px = dst + genAt(0, uint32_t(y));
        for (int32_t x = 0; x < g.width; x++, px += 3) px[0] = px[1] = px[2] = genLowByte((column[x] + row) * a);
    }
}

// The first grid only applies the seed and uses up its draws (all its samples are 0); the
// visible octaves follow at half the step each.
void genFractalNoise(const float* p) {
    uint8_t* dst = genBuffer(p, 0);
    if (!dst) return;
    int32_t step = genInt(p, 1), amplitude = genInt(p, 3), persistence = genInt(p, 4), octaves = genInt(p, 5);
    int32_t colour = genInt(p, 6);
    // Range 1 makes the mask 0. This call also clears dst, which the octaves are then added to.
    genNoiseInto(dst, step, genInt(p, 2), 1, colour);
    // genNoiseInto corrects only its own copy of step, so the halving below needs the same
    // correction here.
    if (step < 1) step = 1;
    uint8_t* scratch = genScratch();
    size_t n = genBytes();
    // Counting starts at 1 because the invisible grid is the first octave: octaves = 4 adds at
    // most three visible ones.
    for (int32_t i = 1; i < octaves; i++) {
        // Persistence is a fraction of 256, applied before the first visible octave: amplitude 128
        // with persistence 128 starts at 64. The product is unsigned because signed overflow would
        // be undefined.
        amplitude = int32_t((uint32_t(amplitude) * uint32_t(persistence)) >> 8);
        // Amplitude 0 must stop here, since as a range it would turn into a mask of all ones and
        // add noise of full brightness.
        if (amplitude <= 0) break;
        step >>= 1;
        if (step <= 0) break;
        genNoiseInto(scratch, step, 0, amplitude, colour);
        // The sum is formed as int and capped at 255, so bright spots saturate instead of wrapping
        // to dark.
        for (size_t k = 0; k < n; k++) dst[k] = uint8_t(std::min(int(dst[k]) + int(scratch[k]), 255));
    }
}

void genRadialGlow(const float* p) {
    uint8_t* dst = genBuffer(p, 0);
    if (!dst) return;
    const GenState& g = genState();
    int32_t cx = g.width / 2, cy = g.height / 2;
    // Distances are scaled so that the middle of the left edge is 1 from the centre, which makes
    // the glow an ellipse in an oblong picture. With falloff 1 the brightness there is about 255 -
    // 180 = 75, and nearly 0 in the top left corner.
    float k = p[1] * 180.0f, sx = 1.0f / float(cx), sy = 1.0f / float(cy);
    for (int32_t y = 0; y < g.height; y++) {
        float dy = float(y - cy) * sy;
        uint8_t* px = dst + genAt(0, uint32_t(y));
        for (int32_t x = 0; x < g.width; x++, px += 3) {
            float dx = float(x - cx) * sx;
            px[0] = px[1] = px[2] = genClamp(255.0f - k * genFastSqrt(dx * dx + dy * dy));
        }
    }
}

void genFill(const float* p) {
    uint8_t* dst = genBuffer(p, 0);
    if (!dst) return;
    // The conversion keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
    uint8_t rgb[3] = {uint8_t(genInt(p, 1)), uint8_t(genInt(p, 2)), uint8_t(genInt(p, 3))};
    for (size_t i = 0, n = genPixels(); i < n; i++) std::memcpy(dst + 3 * i, rgb, 3);
}

// A cell size of 0 is taken as 1 (every pixel alternates).
void genChecker(const float* p) {
    uint8_t* dst = genBuffer(p, 0);
    if (!dst) return;
    const GenState& g = genState();
    int32_t cw = genInt(p, 1), ch = genInt(p, 2);
    if (cw == 0) cw = 1;
    if (ch == 0) ch = 1;
    uint8_t current[3] = {uint8_t(genInt(p, 3)), uint8_t(genInt(p, 4)), uint8_t(genInt(p, 5))};
    uint8_t other[3] = {uint8_t(genInt(p, 6)), uint8_t(genInt(p, 7)), uint8_t(genInt(p, 8))};
    // A row swaps once for each cell it starts, and an odd number would begin the next row with
    // the wrong colour. Width 256 with cells of 100 starts three cells, so one extra swap at the
    // row's end makes it four.
    bool fix = (g.width / cw) % 2 == 0 && g.width % cw != 0;
    uint8_t* px = dst;
    for (int32_t y = 0; y < g.height; y++) {
        // Row 0 and column 0 both swap, and the two cancel out, so the top left cell has the first
        // colour.
        if (y % ch == 0) std::swap(current, other);
        for (int32_t x = 0; x < g.width; x++, px += 3) {
            if (x % cw == 0) std::swap(current, other);
            std::memcpy(px, current, 3);
        }
        if (fix) std::swap(current, other);
    }
}

namespace {
constexpr int kMaxBlobs = 16;

// A draw of 0 still gives 0.1 * 150 = 15, so no blob has strength zero.
float blobStrength() { return (float(genRandom() & 255u) * GEN_INV255 + 0.1f) * 150.0f; }
}  // namespace

// More than 16 blobs are taken as 16.
void genBlobs(const float* p) {
    uint8_t* dst = genBuffer(p, 0);
    if (!dst) return;
    const GenState& g = genState();
    // Unlike in genNoiseInto, seed 0 is stored too, so the blobs never depend on earlier draws.
    genState().random = uint32_t(genInt(p, 1));
    int32_t count = std::clamp(genInt(p, 2), 0, kMaxBlobs);
    bool coloured = (genInt(p, 3) & 255) != 0;
    int32_t bx[kMaxBlobs], by[kMaxBlobs];
    float strength[kMaxBlobs][3];
    for (int32_t i = 0; i < count; i++) {
        // Each blob draws x, then y, then one strength or three. Changing this order or the colour
        // flag moves the blobs that follow. The mask keeps the position inside the picture.
        bx[i] = int32_t(((genRandom() * uint32_t(g.width)) >> 8) & uint32_t(g.widthMask));
        by[i] = int32_t(((genRandom() * uint32_t(g.height)) >> 8) & uint32_t(g.heightMask));
        strength[i][0] = blobStrength();
        if (coloured) {
            strength[i][1] = blobStrength();
            strength[i][2] = blobStrength();
        }
    }
    // The squared distance is measured in units of a third of the picture's area. The falloff f is
    // 1 at the centre and reaches 0 at d = 1, about 148 pixels away in a 256 by 256 picture.
    float scale = 1.0f / (float(g.width * g.height) * 0.333333f);
    uint8_t* px = dst;
    for (int32_t y = 0; y < g.height; y++)
        for (int32_t x = 0; x < g.width; x++, px += 3) {
            float sum[3] = {0.0f, 0.0f, 0.0f};
            for (int32_t i = 0; i < count; i++) {
                int32_t ddx = bx[i] - x, ddy = by[i] - y;
                float d = float(ddx * ddx + ddy * ddy) * scale;
                // The cubic is not cut off at d = 1: at d = 3 it is about -1.33, so a far blob
                // lowers the sum.
                float f = -0.444444f * d * d * d + 1.888888f * d * d - 2.444444f * d + 1.0f;
                sum[0] += strength[i][0] * f;
                if (coloured) {
                    sum[1] += strength[i][1] * f;
                    sum[2] += strength[i][2] * f;
                }
            }
            px[0] = genClamp(sum[0]);
            px[1] = coloured ? genClamp(sum[1]) : px[0];
            px[2] = coloured ? genClamp(sum[2]) : px[0];
        }
}

// Pixel counts are limited to 64 times the picture (fractions up to about 42), so that a damaged
// program cannot keep the loop busy for billions of rounds.
void genDissolve(const float* p) {
    const uint8_t* a = genBuffer(p, 0);
    const uint8_t* b = genBuffer(p, 1);
    uint8_t* dst = genBuffer(p, 2);
    if (!a || !b || !dst) return;
    uint8_t* scratch = genScratch();
    // Pixels that no round hits keep this mid grey.
    std::memset(scratch, 0x7F, genBytes());
    // The fixed start makes the pattern the same on each run. It also replaces the shared state,
    // so a later noise with seed 0 continues from here.
    genState().random = 45390954u;
    float pixels = float(genPixels());
    int64_t limit = int64_t(genPixels()) * 64;
    // A round writes two pixels, so a fraction of 1 means 1.5 rounds, or three writes, per pixel.
    // Positions repeat, so some pixels are still missed. A negative fraction gives no rounds.
    int64_t na = std::clamp<int64_t>(nearest(pixels * (1.5f * p[3])), 0, limit);
    int64_t nb = std::clamp<int64_t>(nearest(pixels * (1.5f * p[4])), 0, limit);
    // The inputs take turns so that neither simply covers the other. Once one has used up its
    // rounds, the other goes on alone.
    for (int64_t ia = 0, ib = 0; ia < na || ib < nb;) {
        if (ia < na) {
            uint32_t x = genRandom() >> 1, y = genRandom();
            std::memcpy(scratch + genAt(x, y), a + genAt(x, y), 3);
            x = genRandom();
            y = genRandom() >> 2;
            std::memcpy(scratch + genAt(x, y), a + genAt(x, y), 3);
            ia++;
        }
        if (ib < nb) {
            // Here y is drawn before x, the reverse of the rounds for a. Each draw advances the
            // shared state, so reordering them changes the picture.
            uint32_t y = genRandom() >> 1, x = genRandom();
            std::memcpy(scratch + genAt(x, y), b + genAt(x, y), 3);
            y = genRandom();
            x = genRandom() >> 2;
            std::memcpy(scratch + genAt(x, y), b + genAt(x, y), 3);
            ib++;
        }
    }
    // The result is built in scratch memory and copied last, so dst may be the same buffer as a or
    // b.
    genCopyFromScratch(dst);
}
