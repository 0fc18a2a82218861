// The numeric helpers every family of operations shares.
#include <algorithm>  // std::max, std::min
#include <bit>        // std::bit_cast for genFastSqrt

#include "proctex/gen_internal.h"

uint32_t genRandom() {
    uint32_t& state = genState().random;
    state *= 22695477u;
    return state >> 16;
}

void genCosineBlendWeights(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, float ex, float ey,
                        uint8_t* out) {
    float nx = 1.0f - ex, ny = 1.0f - ey;
    for (int k = 0; k < 3; k++) {
        float v = float(a[k]) * nx * ny + float(b[k]) * ex * ny + float(c[k]) * nx * ey + float(d[k]) * ex * ey;
        out[k] = genLowByte(v);
    }
}

void genCosineBlend(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, float fx, float fy,
                 uint8_t* out) {
    genCosineBlendWeights(a, b, c, d, genCosineWeight(fx), genCosineWeight(fy), out);
}

void genSampleWrapped(const uint8_t* buffer, float x, float y, uint8_t* out) {
    int32_t ix = genTrunc(x), iy = genTrunc(y);
    uint32_t ux = uint32_t(ix), uy = uint32_t(iy);
    genCosineBlend(buffer + genAt(ux, uy), buffer + genAt(ux + 1, uy), buffer + genAt(ux, uy + 1),
                buffer + genAt(ux + 1, uy + 1), x - float(ix), y - float(iy), out);
}

namespace {
// Brings a hue into 0..360 by whole turns. Hues far outside (where adding 360 would no longer
// change the float and the loop would never end) are first reduced with a remainder.
float wrapHue(float h) {
    if (!(std::fabs(h) < 65536.0f)) h = std::fmod(h, 360.0f);
    while (h < 0.0f) h += 360.0f;
    while (h >= 360.0f) h -= 360.0f;
    return h;
}
}  // namespace

void genRgbToHsv(float r, float g, float b, float& h, float& s, float& v) {
    v = std::max(r, std::max(g, b));
    float lo = std::min(r, std::min(g, b));
    s = v == 0.0f ? 0.0f : (v - lo) / v;
    if (s == 0.0f) {
        h = -1.0f;
        return;
    }
    float d = v - lo;
    if (r == v)
        h = ((v - b) - (v - g)) / d;
    else if (g == v)
        h = 2.0f + ((v - r) - (v - b)) / d;
    else
        h = 4.0f + ((v - g) - (v - r)) / d;
    h = wrapHue(h * 60.0f);
}

// A hue so close to 360 that the sector number reaches 6 is taken as sector 0, where the colour
// wheel continues; a hue that is not a number gives sector 0 as well.
void genHsvToRgb(float h, float s, float v, float& r, float& g, float& b) {
    h = wrapHue(h);
    if (s == 0.0f) {
        r = g = b = v;
        return;
    }
    float hh = h * 0.016666667f;
    int32_t i = genTrunc(hh);
    float f = hh - float(i);
    if (i < 0 || i > 5) {
        i = 0;
        f = 0.0f;
    }
    float p = (1.0f - s) * v, q = (1.0f - s * f) * v, t = (1.0f - (1.0f - f) * s) * v;
    switch (i) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
}

float genFastSqrt(float x) {
    uint32_t n = std::bit_cast<uint32_t>(x);
    uint32_t shifted = uint32_t(int32_t(n - 0x3F800000u) >> 1);
    return std::bit_cast<float>(shifted + 0x3F800000u);
}

// Newton's iteration from n downwards. The sum is taken in 64 bits so that n near 2^32 cannot
// wrap to a zero divisor; the iteration count is bounded although it always ends far earlier.
uint32_t genIntSqrt(uint32_t n) {
    if (n == 0) return 0;
    uint32_t r = n, previous = 0;
    for (int i = 0; i < 100; i++) {
        uint32_t next = uint32_t((uint64_t(r) + n / r) / 2);
        if (previous - next <= 1u) return next;
        previous = next;
        r = next;
    }
    return r;
}
