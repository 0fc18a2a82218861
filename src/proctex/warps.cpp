// The geometric warps: wave, twirl, displace, halve, jitter, scroll, mirror, tunnel, spiral.
// "From a copy" warps read the scratch buffer and write dst; "via buffer 5" warps read src, write
// the scratch buffer and copy it to dst at the end. Pixels go in row-major order.
#include <algorithm>  // std::max, std::min

#include "proctex/gen_internal.h"

namespace {
struct WarpBuffers {
    const uint8_t* src;
    uint8_t* dst;
    bool valid() const { return src && dst; }
};
WarpBuffers warpBuffers(const float* p) { return {genBuffer(p, 0), genBuffer(p, 1)}; }

// Runs sample(x, y, out) for every pixel into out, row-major.
template <class F>
void forEachPixel(uint8_t* out, F sample) {
    const GenState& g = genState();
    for (int32_t y = 0; y < g.height; y++)
        for (int32_t x = 0; x < g.width; x++, out += 3) sample(x, y, out);
}
}  // namespace

void genWave(const float* p) {
    WarpBuffers b = warpBuffers(p);
    if (!b.valid()) return;
    const GenState& g = genState();
    genCopyToScratch(b.src);
    float fy = p[2], ay = p[3], fx = p[4], ax = p[5];
    static float alongY[GEN_MAX_SIZE], alongX[GEN_MAX_SIZE];
    for (int32_t y = 0; y < g.height; y++) alongY[y] = std::sin(float(y) * fy) * ay;
    for (int32_t x = 0; x < g.width; x++) alongX[x] = std::sin(float(x) * fx) * ax;
    const uint8_t* s = genScratch();
    forEachPixel(b.dst, [&](int32_t x, int32_t y, uint8_t* out) {
        genSampleWrapped(s, float(x) + alongY[y], float(y) + alongX[x], out);
    });
}

// A radius of 0 would divide by zero: the operation then does nothing.
void genTwirl(const float* p) {
    WarpBuffers b = warpBuffers(p);
    float angle = p[2], radius = p[3];
    if (!b.valid() || radius == 0.0f) return;
    const GenState& g = genState();
    genCopyToScratch(b.src);
    const uint8_t* s = genScratch();
    int32_t hw = g.width / 2, hh = g.height / 2;
    float k = 1.0f / (std::sqrt(float(2 * g.width * g.height)) * radius);
    forEachPixel(b.dst, [&](int32_t x, int32_t y, uint8_t* out) {
        float dx = float(x - hw), dy = float(y - hh);
        float t = float(hw) - genFastSqrt(dx * dx + dy * dy);
        if (t <= 0.0f) {
            genSampleWrapped(s, float(x), float(y), out);
            return;
        }
        float a = angle * t * t * k, ca = std::cos(a), sa = std::sin(a);
        genSampleWrapped(s, dx * ca - dy * sa + float(hw), dy * ca + dx * sa + float(hh), out);
    });
}

void genDisplace(const float* p) {
    const uint8_t* src = genBuffer(p, 0);
    const uint8_t* map = genBuffer(p, 1);
    uint8_t* dst = genBuffer(p, 2);
    if (!src || !map || !dst) return;
    float dx = p[3], dy = p[4];
    uint8_t* scratch = genScratch();
    size_t i = 0;
    forEachPixel(scratch, [&](int32_t x, int32_t y, uint8_t* out) {
        float m = float(std::max(map[i], std::max(map[i + 1], map[i + 2])));
        i += 3;
        genSampleWrapped(src, float(x) + m * dx, float(y) + m * dy, out);
    });
    genCopyFromScratch(dst);
}

// Neighbours wrap, which for widths and heights of 2 and more is the plain next pixel and keeps
// a 1-pixel picture inside its buffer.
void genHalve(const float* p) {
    WarpBuffers b = warpBuffers(p);
    if (!b.valid()) return;
    forEachPixel(genScratch(), [&](int32_t x, int32_t y, uint8_t* out) {
        uint32_t sx = uint32_t(2 * x), sy = uint32_t(2 * y);
        const uint8_t* a = b.src + genAt(sx, sy);
        const uint8_t* r = b.src + genAt(sx + 1, sy);
        const uint8_t* d = b.src + genAt(sx, sy + 1);
        const uint8_t* dr = b.src + genAt(sx + 1, sy + 1);
        for (int c = 0; c < 3; c++) out[c] = uint8_t((a[c] + r[c] + d[c] + dr[c]) >> 2);
    });
    genCopyFromScratch(b.dst);
}

// Bits above 16 act as 16; a shift of more than 31 (bits below -15) as 31.
void genJitter(const float* p) {
    WarpBuffers b = warpBuffers(p);
    if (!b.valid()) return;
    genState().random = uint32_t(genInt(p, 2));
    // bits is clamped before the subtraction: a damaged value may be INT32_MIN.
    const int32_t shift = 16 - std::clamp(genInt(p, 3), -15, 16);
    forEachPixel(genScratch(), [&](int32_t x, int32_t y, uint8_t* out) {
        uint32_t ox = (genRandom() - 32767u) >> shift;
        uint32_t oy = (genRandom() - 32767u) >> shift;
        std::memcpy(out, b.src + genAt(uint32_t(x) + ox, uint32_t(y) + oy), 3);
    });
    genCopyFromScratch(b.dst);
}

void genScroll(const float* p) {
    WarpBuffers b = warpBuffers(p);
    if (!b.valid()) return;
    uint32_t dx = uint32_t(genInt(p, 2)), dy = uint32_t(genInt(p, 3));
    forEachPixel(genScratch(), [&](int32_t x, int32_t y, uint8_t* out) {
        std::memcpy(out, b.src + genAt(uint32_t(x) + dx, uint32_t(y) + dy), 3);
    });
    genCopyFromScratch(b.dst);
}

namespace {
// One of the four mirror steps on dst (see genMirror).
void mirrorStep(uint8_t* dst, int step) {
    const GenState& g = genState();
    const int32_t w = g.width, h = g.height, hw = w / 2, hh = h / 2;
    auto px = [&](int32_t x, int32_t y) { return dst + 3 * (size_t(y) * w + x); };
    switch (step) {
    case 0:
        for (int32_t y = 0; y < hh; y++)
            for (int32_t i = 0; i < hw; i++) std::memcpy(px(w - 1 - i, y), px(i, y), 3);
        break;
    case 1:
        for (int32_t y = 0; y < hh; y++) std::memmove(px(hw, h - 1 - y), px(hw, y), 3 * size_t(w - hw));
        break;
    case 2:
        for (int32_t y = hh; y < h; y++)
            for (int32_t i = 0; i < hw; i++) std::memcpy(px(i, y), px(w - 1 - i, y), 3);
        break;
    default:
        for (int32_t y = 0; y < hh; y++) std::memmove(px(0, y), px(0, h - 1 - y), 3 * size_t(hw));
        break;
    }
}
}  // namespace

// Quadrants other than 1 to 4 name no quarter of the picture: the operation then does nothing.
void genMirror(const float* p) {
    WarpBuffers b = warpBuffers(p);
    int32_t n = genInt(p, 2);
    if (!b.valid() || n < 1 || n > 4) return;
    const GenState& g = genState();
    const int32_t w = g.width, h = g.height, hw = w / 2, hh = h / 2, q = n - 1;
    for (int32_t y = hh * (q / 2); y < hh * (q / 2) + hh; y++) {
        size_t at = 3 * (size_t(y) * w + size_t(hw * (q % 2)));
        if (b.src != b.dst) std::memcpy(b.dst + at, b.src + at, 3 * size_t(hw));
    }
    if (h < 2) return;
    mirrorStep(b.dst, q);
    mirrorStep(b.dst, n % 4);
    mirrorStep(b.dst, (n + 1) % 4);
}

// The pixel on the centre column repeats its left neighbour's result; in a picture one pixel
// wide it has none and takes the copied pixel under it.
void genTunnel(const float* p) {
    WarpBuffers b = warpBuffers(p);
    if (!b.valid()) return;
    const GenState& g = genState();
    genCopyToScratch(b.src);
    const uint8_t* s = genScratch();
    float depth = p[2], c = float(g.width) / (2.0f * PI_F);
    int32_t hw = g.width / 2, hh = g.height / 2;
    forEachPixel(b.dst, [&](int32_t x, int32_t y, uint8_t* out) {
        int32_t dx = x - hw, dy = y - hh;
        if (dx == 0) {
            std::memmove(out, x > 0 ? out - 3 : s + genAt(uint32_t(x), uint32_t(y)), 3);
            return;
        }
        float inv = 1.0f / float(dx), a = std::atan(float(dy) * inv);
        float u = inv < 0.0f ? c * a : c * a + float(hw);
        float v = std::fabs(std::cos(a) * depth * inv);
        genSampleWrapped(s, u, v, out);
    });
}

void genSpiral(const float* p) {
    WarpBuffers b = warpBuffers(p);
    if (!b.valid()) return;
    const GenState& g = genState();
    float k = 2.0f * PI_F / float(g.height), hw = float(g.width / 2), hh = float(g.height / 2);
    forEachPixel(genScratch(), [&](int32_t x, int32_t y, uint8_t* out) {
        float r = std::exp(float(y) * k), a = float(x) * k;
        genSampleWrapped(b.src, r * std::cos(a) + hw, r * std::sin(a) + hh, out);
    });
    genCopyFromScratch(b.dst);
}
