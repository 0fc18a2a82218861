// The per-pixel colour operations. Each reads only the same pixel of its inputs, so an input may
// also be the destination. The float ones run as SSE2 blocks (colour_simd.h) and finish with the
// scalar rule; the others run over fixed-size chunks copied to local arrays, a loop the compiler
// vectorises whatever the overlap of the buffers.
#include <algorithm>  // std::clamp

#include "geometry/nearest.h"  // nearest: the equalisation maps
#include "proctex/colour_simd.h"
#include "proctex/op_table.h"  // GenOp
#include "proctex/gen_internal.h"

namespace {
constexpr size_t kChunk = 192;  // a multiple of 3 (whole pixels) and of 64 (vector width)

// dst[i] := f(a[i], b[i], i mod kChunk); the chunk index tells a per-channel kernel its channel.
template <class F>
void mapBytes(const uint8_t* a, const uint8_t* b, uint8_t* dst, F f, size_t from = 0) {
    alignas(64) uint8_t ta[kChunk], tb[kChunk], to[kChunk];
    size_t n = genBytes(), i = from;
    for (; i % kChunk == 0 && i + kChunk <= n; i += kChunk) {
        std::memcpy(ta, a + i, kChunk);
        std::memcpy(tb, b + i, kChunk);
        for (size_t j = 0; j < kChunk; j++) to[j] = f(ta[j], tb[j], j);
        std::memcpy(dst + i, to, kChunk);
    }
    for (; i < n; i++) dst[i] = f(a[i], b[i], i % kChunk);
}

// A parameter per channel laid out over one chunk, so that kernels index it like the bytes.
template <class T>
struct ChannelPattern {
    alignas(64) T values[kChunk];
    ChannelPattern(T r, T g, T b) {
        for (size_t j = 0; j < kChunk; j += 3) {
            values[j] = r;
            values[j + 1] = g;
            values[j + 2] = b;
        }
    }
};

struct MixArgs {
    const uint8_t* a;
    const uint8_t* b;
    uint8_t* dst;
    float wa, wb;
};

// The SSE2 blocks first, then the scalar rule f for the rest.
template <class Simd, class F>
void mapFloats(const MixArgs& m, Simd simd, F f) {
    size_t done = gensimd::mapFloats(m.a, m.b, m.dst, genBytes(), simd);
    mapBytes(m.a, m.b, m.dst, f, done);
}

template <class SimdOp, class Op>
void mixBitwise(const MixArgs& m, SimdOp simdOp, Op op) {
    const __m128 wa = _mm_set1_ps(m.wa), wb = _mm_set1_ps(m.wb);
    float sa = m.wa, sb = m.wb;
    mapFloats(
        m,
        [=](__m128 a, __m128 b, int) {
            return simdOp(gensimd::lowBytes(_mm_mul_ps(a, wa)), gensimd::lowBytes(_mm_mul_ps(b, wb)));
        },
        [=](uint8_t a, uint8_t b, size_t) {
            return uint8_t(op(uint32_t(genTrunc(float(a) * sa)), uint32_t(genTrunc(float(b) * sb))));
        });
}

// darker and lighter: b where the weighted comparison holds, else a.
template <class Cmp, class F>
void mixSelect(const MixArgs& m, Cmp cmp, F f) {
    const __m128 wa = _mm_set1_ps(m.wa), wb = _mm_set1_ps(m.wb);
    mapFloats(
        m,
        [=](__m128 a, __m128 b, int) {
            __m128 takeB = cmp(_mm_mul_ps(a, wa), _mm_mul_ps(b, wb));
            return _mm_cvttps_epi32(_mm_or_ps(_mm_and_ps(takeB, b), _mm_andnot_ps(takeB, a)));
        },
        f);
}

// The unary kernels read src twice (as a and b) to share the chunk loop.
template <class F>
void mapUnary(const float* p, F f) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (src && dst) mapBytes(src, src, dst, [&](uint8_t s, uint8_t, size_t j) { return f(s, j); });
}
}  // namespace

void genMix(GenOp op, const float* p) {
    MixArgs m{genBuffer(p, 0), genBuffer(p, 1), genBuffer(p, 2), p[3], p[4]};
    if (!m.a || !m.b || !m.dst) return;
    float wa = m.wa, wb = m.wb;
    const __m128 va = _mm_set1_ps(wa), vb = _mm_set1_ps(wb);
    switch (op) {
    case GenOp::Blend:
        mapFloats(
            m, [=](__m128 a, __m128 b, int) { return gensimd::clampToInts(_mm_add_ps(_mm_mul_ps(a, va), _mm_mul_ps(b, vb))); },
            [=](uint8_t a, uint8_t b, size_t) { return genClamp(float(a) * wa + float(b) * wb); });
        break;
    case GenOp::Multiply: {
        // a × b is exact in float (at most 65025), so the product of the two floats is the same.
        float k = GEN_INV255 * wa * wb;
        const __m128 vk = _mm_set1_ps(k);
        mapFloats(
            m, [=](__m128 a, __m128 b, int) { return gensimd::clampToInts(_mm_mul_ps(_mm_mul_ps(a, b), vk)); },
            [=](uint8_t a, uint8_t b, size_t) { return genClamp(float(int(a) * int(b)) * k); });
        break;
    }
    case GenOp::Darker:
        mixSelect(
            m, [](__m128 a, __m128 b) { return _mm_cmple_ps(b, a); },
            [=](uint8_t a, uint8_t b, size_t) { return float(b) * wb <= float(a) * wa ? b : a; });
        break;
    case GenOp::Lighter:
        mixSelect(
            m, [](__m128 a, __m128 b) { return _mm_cmple_ps(a, b); },
            [=](uint8_t a, uint8_t b, size_t) { return float(a) * wa <= float(b) * wb ? b : a; });
        break;
    case GenOp::XorMix:
        mixBitwise(m, [](__m128i a, __m128i b) { return _mm_xor_si128(a, b); }, [](uint32_t a, uint32_t b) { return (a ^ b) & 255u; });
        break;
    case GenOp::OrMix:
        mixBitwise(m, [](__m128i a, __m128i b) { return _mm_or_si128(a, b); }, [](uint32_t a, uint32_t b) { return (a | b) & 255u; });
        break;
    case GenOp::AndMix:
        mixBitwise(m, [](__m128i a, __m128i b) { return _mm_and_si128(a, b); }, [](uint32_t a, uint32_t b) { return (a & b) & 255u; });
        break;
    default: break;
    }
}

void genScaleRgb(const float* p) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    ChannelPattern<float> factor(p[2], p[3], p[4]);
    gensimd::ChannelLanes lanes(p[2], p[3], p[4]);
    mapFloats(
        MixArgs{src, src, dst, 0, 0},
        [&](__m128 s, __m128, int k) { return gensimd::clampToInts(_mm_mul_ps(s, lanes.lanes[k])); },
        [&](uint8_t s, uint8_t, size_t j) { return genClamp(float(s) * factor.values[j]); });
}

// Offsets beyond ±256 give the same limited results as ±256, which keeps the sum in range.
void genAddRgb(const float* p) {
    auto offset = [&](int k) { return int16_t(std::clamp(genInt(p, k), -256, 256)); };
    ChannelPattern<int16_t> add(offset(2), offset(3), offset(4));
    mapUnary(p, [&](uint8_t s, size_t j) { return uint8_t(std::clamp(int16_t(s + add.values[j]), int16_t(0), int16_t(255))); });
}

void genInvert(const float* p) {
    mapUnary(p, [](uint8_t s, size_t) { return uint8_t(255 - s); });
}

// Shift counts are taken modulo 32, as the processor's 32-bit shifts do; from 0 to 8 this is the
// plain rotation.
void genRotateBits(const float* p) {
    uint32_t left = uint32_t(genInt(p, 2)) & 31u, right = (8u - uint32_t(genInt(p, 2))) & 31u;
    uint8_t keepLeft = left < 8 ? 0xFF : 0, keepRight = right < 8 ? 0xFF : 0;
    uint32_t l = left & 7u, r = right & 7u;
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    size_t done = gensimd::rotateBytes(src, dst, genBytes(), int(l), int(r), keepLeft, keepRight);
    mapBytes(
        src, src, dst,
        [=](uint8_t s, uint8_t, size_t) { return uint8_t((uint8_t(s << l) & keepLeft) | (uint8_t(s >> r) & keepRight)); },
        done);
}

// A function of one byte per channel: a table of 256 values per channel, built once per call.
namespace {
void applyChannelTables(const float* p, const uint8_t (&table)[3][256]) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    for (size_t i = 0, n = genPixels(); i < n; i++) {
        dst[3 * i] = table[0][src[3 * i]];
        dst[3 * i + 1] = table[1][src[3 * i + 1]];
        dst[3 * i + 2] = table[2][src[3 * i + 2]];
    }
}
}  // namespace

void genSineCurve(const float* p) {
    uint8_t table[3][256];
    for (int c = 0; c < 3; c++)
        for (int s = 0; s < 256; s++)
            table[c][s] = genLowByte(127.5f * (1.0f + std::sin(float(s) * p[2 + c] * PI_F)));
    applyChannelTables(p, table);
}

void genEqualise(const float* p, bool inRange) {
    const uint8_t* src = genBuffer(p, 0);
    if (!src || !genBuffer(p, 1)) return;
    uint32_t count[3][256] = {};
    for (size_t i = 0, n = genPixels(); i < n; i++) {
        count[0][src[3 * i]]++;
        count[1][src[3 * i + 1]]++;
        count[2][src[3 * i + 2]]++;
    }
    float pixels = float(genPixels());
    uint8_t table[3][256];
    for (int ch = 0; ch < 3; ch++) {
        float c = 0.0f, step = 255.0f / pixels;
        if (inRange) {
            int lo = 255, hi = 0;
            for (int k = 0; k < 256; k++)
                if (count[ch][k]) {
                    lo = std::min(lo, k);
                    hi = std::max(hi, k);
                }
            c = float(lo);
            step = float(hi - lo) / pixels;
        }
        for (int k = 0; k < 256; k++) {
            c = c + float(count[ch][k]) * step;
            table[ch][k] = uint8_t(uint32_t(nearest(c)) & 255u);
        }
    }
    applyChannelTables(p, table);
}

namespace {
// Scale or shift in HSV space; s is limited to 0..1 and v to 0..255, the hue is free.
template <class F>
void mapHsv(const float* p, F change) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    for (size_t i = 0, n = genBytes(); i < n; i += 3) {
        float h, s, v;
        genRgbToHsv(float(src[i]), float(src[i + 1]), float(src[i + 2]), h, s, v);
        change(h, s, v);
        s = s > 1.0f ? 1.0f : s < 0.0f ? 0.0f : s;
        v = v > 255.0f ? 255.0f : v < 0.0f ? 0.0f : v;
        float r, g, b;
        genHsvToRgb(h, s, v, r, g, b);
        dst[i] = genLowByte(r);
        dst[i + 1] = genLowByte(g);
        dst[i + 2] = genLowByte(b);
    }
}
}  // namespace

void genHsv(GenOp op, const float* p) {
    float dh = p[2], ds = p[3], dv = p[4];
    if (op == GenOp::ScaleHsv)
        mapHsv(p, [=](float& h, float& s, float& v) { h *= dh; s *= ds; v *= dv; });
    else
        mapHsv(p, [=](float& h, float& s, float& v) { h += dh; s += ds; v += dv; });
}
