// The move-list warp: every pixel becomes a bilinear sample of the previous picture at a position
// from a blend of two displacement maps, with 8-bit weights that sum to 255 (so each pass darkens
// the picture slightly). Exact integer arithmetic; the SSE2 path gives the same bits.
#include <GL/gl.h>

#include <algorithm>

#include "fx2d/fx2d_internal.h"
#include "fx2d/fx2d.h"
#include "texture/texture_settings.h"
#include "render/gl_state_cache.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>  // the SSSE3 path, chosen at run time
#endif

namespace {
inline uint32_t warpOnePixel(const uint32_t* src, const WarpEntry& a, const WarpEntry& b, int32_t w1,
                                    int32_t w2, int32_t width) {
    const int32_t y8 = ((int32_t(a.row) * w1 + int32_t(b.row) * w2) >> 15) * 2;
    const int32_t x8 = ((int32_t(a.col) * w1 + int32_t(b.col) * w2) >> 15) * 2;
    const uint32_t fy = uint32_t(y8 & 255), fx = uint32_t(x8 & 255);
    const size_t j = size_t(y8 >> 8) * size_t(width) + size_t(x8 >> 8);
    const uint32_t p00 = src[j], p01 = src[j + 1], p10 = src[j + size_t(width)], p11 = src[j + size_t(width) + 1];
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c0 = (((p00 >> shift) & 255) * (255 - fy) + ((p10 >> shift) & 255) * fy) >> 8;
        const uint32_t c1 = (((p01 >> shift) & 255) * (255 - fy) + ((p11 >> shift) & 255) * fy) >> 8;
        out |= ((c0 * (255 - fx) + c1 * fx) >> 8) << shift;
    }
    return out;
}
}  // namespace

void warpPixelsPlain(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                     int32_t width, int32_t count, int32_t amount) {
    const int32_t w2 = std::clamp(amount, 0, 32767), w1 = 32767 - w2;
    for (int32_t i = 0; i < count; i++) dst[i] = warpOnePixel(src, mapA[i], mapB[i], w1, w2, width);
}

#if defined(__SSE2__)
namespace {
// Two pixels' bilinear samples: j0, j1 the top-left source indices, wy/wx the fractional weights
// of each pixel broadcast over its lanes.
inline __m128i warpTwoPixels(const uint32_t* src, int32_t width, int32_t j0, int32_t j1, __m128i wy0,
                                    __m128i wy1, __m128i wx) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i top0 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(src + j0)), zero);
    const __m128i bot0 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(src + j0 + width)), zero);
    const __m128i top1 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(src + j1)), zero);
    const __m128i bot1 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(src + j1 + width)), zero);
    // Vertical: (top × (255 − fy) + bottom × fy) >> 8 for the left and right columns.
    const __m128i v0 = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(top0, _mm_sub_epi16(full, wy0)), _mm_mullo_epi16(bot0, wy0)), 8);
    const __m128i v1 = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(top1, _mm_sub_epi16(full, wy1)), _mm_mullo_epi16(bot1, wy1)), 8);
    // Horizontal: left columns of both pixels in one register, right columns in the other.
    const __m128i left = _mm_unpacklo_epi64(v0, v1), right = _mm_unpackhi_epi64(v0, v1);
    const __m128i out = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(left, _mm_sub_epi16(full, wx)), _mm_mullo_epi16(right, wx)), 8);
    return _mm_packus_epi16(out, out);
}
}  // namespace

void warpPixelsSimd(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                    int32_t width, int32_t count, int32_t amount) {
    const int32_t w2 = std::clamp(amount, 0, 32767), w1 = 32767 - w2;
    const __m128i weights = _mm_set_epi16(short(w2), short(w1), short(w2), short(w1), short(w2), short(w1),
                                          short(w2), short(w1));
    const __m128i low8 = _mm_set1_epi32(255), widthV = _mm_set1_epi32(width);
    // As in the SSSE3 path, a block's positions are worked out before its samples are taken.
    constexpr int32_t block = 64;
    alignas(16) int32_t j[block];
    __m128i y8s[block / 4], x8s[block / 4];
    const int32_t fours = count & ~3;
    for (int32_t i = 0; i < fours; i += block) {
        const int32_t n = std::min(block, fours - i);
        for (int32_t k = 0; k < n; k += 4) {
            const __m128i a = _mm_loadu_si128((const __m128i*)(mapA + i + k));
            const __m128i b = _mm_loadu_si128((const __m128i*)(mapB + i + k));
            // (row, col) of pixels 0,1 and 2,3, each a × w1 + b × w2 >> 15, times 2.
            const __m128i lo = _mm_slli_epi32(_mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights), 15), 1);
            const __m128i hi = _mm_slli_epi32(_mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights), 15), 1);
            const __m128i lo2 = _mm_shuffle_epi32(lo, _MM_SHUFFLE(3, 1, 2, 0));  // Y0 Y1 X0 X1
            const __m128i hi2 = _mm_shuffle_epi32(hi, _MM_SHUFFLE(3, 1, 2, 0));  // Y2 Y3 X2 X3
            const __m128i y8 = _mm_unpacklo_epi64(lo2, hi2), x8 = _mm_unpackhi_epi64(lo2, hi2);
            // Source indices: yi × W fits 16 bits (both at most 256), so a 16-bit multiply serves.
            _mm_store_si128((__m128i*)(j + k),
                            _mm_add_epi32(_mm_mullo_epi16(_mm_srli_epi32(y8, 8), widthV), _mm_srli_epi32(x8, 8)));
            y8s[k / 4] = y8;
            x8s[k / 4] = x8;
        }
        for (int32_t k = 0; k < n; k += 4) {
            // Fractions as 16-bit lanes: f0 f0 f1 f1 f2 f2 f3 f3.
            const __m128i y8 = y8s[k / 4], x8 = x8s[k / 4];
            const __m128i fy = _mm_packs_epi32(_mm_and_si128(y8, low8), _mm_and_si128(y8, low8));
            const __m128i fx = _mm_packs_epi32(_mm_and_si128(x8, low8), _mm_and_si128(x8, low8));
            const __m128i fyPairs = _mm_unpacklo_epi16(fy, fy), fxPairs = _mm_unpacklo_epi16(fx, fx);
            const __m128i out01 = warpTwoPixels(src, width, j[k], j[k + 1], _mm_shuffle_epi32(fyPairs, 0x00),
                                                _mm_shuffle_epi32(fyPairs, 0x55), _mm_unpacklo_epi32(fxPairs, fxPairs));
            const __m128i out23 = warpTwoPixels(src, width, j[k + 2], j[k + 3], _mm_shuffle_epi32(fyPairs, 0xAA),
                                                _mm_shuffle_epi32(fyPairs, 0xFF), _mm_unpackhi_epi32(fxPairs, fxPairs));
            _mm_storeu_si128((__m128i*)(dst + i + k), _mm_unpacklo_epi64(out01, out23));
        }
    }
    for (int32_t i = fours; i < count; i++) dst[i] = warpOnePixel(src, mapA[i], mapB[i], w1, w2, width);
}

bool warpHasSimd() { return true; }

// The SSSE3 path rests on fy and fx being even (twice a fraction in 1/128): with f = 2h,
// a × (255 − f) + b × f = a + 2 × (a × (127 − h) + b × h), where the bracket is one pmaddubsw over
// (a, b) byte pairs and signed byte weights (127 − h, h). The sum stays below 65536.
#define WARP_SSSE3 __attribute__((target("ssse3"))) static inline
WARP_SSSE3 __m128i warpLerpPairs(__m128i pairs, __m128i weights) {
    const __m128i low = _mm_and_si128(pairs, _mm_set1_epi16(0x00FF));  // a of each (a, b) pair
    const __m128i bracket = _mm_maddubs_epi16(pairs, weights);
    return _mm_srli_epi16(_mm_add_epi16(low, _mm_add_epi16(bracket, bracket)), 8);
}

// The vertical step of one pixel: c0 of its four bytes, then c1, as 16-bit lanes. wy holds the
// pixel's byte weights (127 − hy, hy) in every 16-bit lane.
WARP_SSSE3 __m128i warpColumnsSsse3(const uint32_t* p, int32_t width, __m128i wy) {
    const __m128i top = _mm_loadl_epi64((const __m128i*)p), bottom = _mm_loadl_epi64((const __m128i*)(p + width));
    return warpLerpPairs(_mm_unpacklo_epi8(top, bottom), wy);
}

// The horizontal step of two pixels from their columns: (c0, c1) byte pairs, then the blend.
WARP_SSSE3 __m128i warpRowsSsse3(__m128i columnsA, __m128i columnsB, __m128i wx) {
    const __m128i interleave = _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    return warpLerpPairs(_mm_shuffle_epi8(_mm_packus_epi16(columnsA, columnsB), interleave), wx);
}

// Source indices and weight bytes of four pixels from their map entries. With v = a × w1 + b × w2
// per coordinate and Y8 = (v >> 15) × 2: Y8 div 256 = v >> 22 and h = (Y8 mod 256) / 2 =
// (v >> 15) AND 127. The weights come out as bytes (127 − h, h), (row, col) of pixel 0 first.
WARP_SSSE3 __m128i warpPositionsSsse3(const WarpEntry* mapA, const WarpEntry* mapB, __m128i weights,
                                       __m128i rowStep, int32_t* j) {
    const __m128i a = _mm_loadu_si128((const __m128i*)mapA), b = _mm_loadu_si128((const __m128i*)mapB);
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weights);  // pixels 0 and 1
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weights);  // pixels 2 and 3
    const __m128i whole = _mm_packs_epi32(_mm_srli_epi32(lo, 22), _mm_srli_epi32(hi, 22));  // (yi, xi) pairs
    _mm_store_si128((__m128i*)j, _mm_madd_epi16(whole, rowStep));  // yi × W + xi, both at most 256
    const __m128i mask127 = _mm_set1_epi32(127);
    const __m128i h = _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, 15), mask127),
                                      _mm_and_si128(_mm_srli_epi32(hi, 15), mask127));
    return _mm_or_si128(_mm_sub_epi16(_mm_set1_epi16(127), h), _mm_slli_epi16(h, 8));
}

__attribute__((target("ssse3"))) void warpPixelsSsse3(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA,
                                                       const WarpEntry* mapB, int32_t width, int32_t count,
                                                       int32_t amount) {
    const int32_t w2 = std::clamp(amount, 0, 32767), w1 = 32767 - w2;
    const __m128i weights = _mm_set1_epi32(int32_t(uint32_t(w1) | uint32_t(w2) << 16));  // (w1, w2) pairs
    const __m128i rowStep = _mm_set1_epi32(width | (1 << 16));                           // (W, 1) pairs
    // Byte shuffles that spread one pixel's weight word: hy of pixel k, hx of pixels 0, 1 and 2, 3.
    const __m128i wordY0 = _mm_set1_epi16(0x0100), wordY1 = _mm_set1_epi16(0x0504);
    const __m128i wordY2 = _mm_set1_epi16(0x0908), wordY3 = _mm_set1_epi16(0x0D0C);
    const __m128i wordX01 = _mm_setr_epi16(0x0302, 0x0302, 0x0302, 0x0302, 0x0706, 0x0706, 0x0706, 0x0706);
    const __m128i wordX23 = _mm_setr_epi16(0x0B0A, 0x0B0A, 0x0B0A, 0x0B0A, 0x0F0E, 0x0F0E, 0x0F0E, 0x0F0E);
    // Positions are worked out a block ahead of the samples, so that the loads of the samples do
    // not wait on the map arithmetic.
    constexpr int32_t block = 64;
    alignas(16) int32_t j[block];
    __m128i w[block / 4];
    const int32_t fours = count & ~3;
    for (int32_t i = 0; i < fours; i += block) {
        const int32_t n = std::min(block, fours - i);
        for (int32_t k = 0; k < n; k += 4) w[k / 4] = warpPositionsSsse3(mapA + i + k, mapB + i + k, weights, rowStep, j + k);
        for (int32_t k = 0; k < n; k += 4) {
            const __m128i c0 = warpColumnsSsse3(src + j[k], width, _mm_shuffle_epi8(w[k / 4], wordY0));
            const __m128i c1 = warpColumnsSsse3(src + j[k + 1], width, _mm_shuffle_epi8(w[k / 4], wordY1));
            const __m128i c2 = warpColumnsSsse3(src + j[k + 2], width, _mm_shuffle_epi8(w[k / 4], wordY2));
            const __m128i c3 = warpColumnsSsse3(src + j[k + 3], width, _mm_shuffle_epi8(w[k / 4], wordY3));
            const __m128i out01 = warpRowsSsse3(c0, c1, _mm_shuffle_epi8(w[k / 4], wordX01));
            const __m128i out23 = warpRowsSsse3(c2, c3, _mm_shuffle_epi8(w[k / 4], wordX23));
            _mm_storeu_si128((__m128i*)(dst + i + k), _mm_packus_epi16(out01, out23));
        }
    }
    for (int32_t i = fours; i < count; i++) dst[i] = warpOnePixel(src, mapA[i], mapB[i], w1, w2, width);
}

bool warpHasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#else
void warpPixelsSimd(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                    int32_t width, int32_t count, int32_t amount) {
    warpPixelsPlain(src, dst, mapA, mapB, width, count, amount);
}
bool warpHasSimd() { return false; }
void warpPixelsSsse3(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                     int32_t width, int32_t count, int32_t amount) {
    warpPixelsPlain(src, dst, mapA, mapB, width, count, amount);
}
bool warpHasSsse3() { return false; }
#endif

void warpPicture(MoveList& ml, std::span<const WarpEntry> otherMap, int32_t amount) {
    const size_t n = size_t(ml.width) * size_t(ml.height);
    if (ml.width < MOVELIST_MIN_SIZE || ml.height < MOVELIST_MIN_SIZE || ml.width > MOVELIST_MAX_SIZE ||
        ml.height > MOVELIST_MAX_SIZE)
        return;
    if (otherMap.size() < n || ml.frontMap.size() < n || ml.frontImage.size() < n || ml.backImage.size() < n)
        return;
    const auto warp = warpHasSsse3() ? warpPixelsSsse3 : warpPixelsSimd;
    warp(ml.frontImage.data(), ml.backImage.data(), ml.frontMap.data(), otherMap.data(), ml.width, int32_t(n), amount);
    std::swap(ml.frontImage, ml.backImage);
}

void uploadPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t texture) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(texture));
    const int32_t maxTex = textureSettings().maxTextureSize;
    const int32_t w = maxTex > 0 ? std::min(width, maxTex) : width;
    const int32_t h = maxTex > 0 ? std::min(height, maxTex) : height;
    // Rows stay width pixels apart in memory even when fewer are uploaded.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}
