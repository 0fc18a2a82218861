#pragma once
// SSE2 forms of the byte-wise colour operations: 16 bytes at a time as four vectors of four
// floats, with the same float operations in the same order as the rules, so the results are
// bit-identical. The caller finishes the bytes after the last whole block.
#include <emmintrin.h>  // SSE2, part of every x86-64 processor

#include <cstddef>
#include <cstdint>

namespace gensimd {

inline void bytesToFloats(__m128i x, __m128 (&out)[4]) {
    const __m128i z = _mm_setzero_si128();
    __m128i lo = _mm_unpacklo_epi8(x, z), hi = _mm_unpackhi_epi8(x, z);
    out[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, z));
    out[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, z));
    out[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, z));
    out[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, z));
}

// "Clamped": max against 0 first turns NaN into 0 (MAXPS returns its second operand then).
inline __m128i clampToInts(__m128 v) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

// Truncation as the processor does it (INT32_MIN out of range), then the low byte.
inline __m128i lowBytes(__m128 v) { return _mm_and_si128(_mm_cvttps_epi32(v), _mm_set1_epi32(255)); }

// dst[i] := op(float a, float b, pattern) for whole 16-byte blocks; op gets four lanes and the
// index 0..11 of those lanes within the 48-byte period of the three channels, and returns four
// int32 values 0..255. Returns the number of bytes done.
template <class Op>
size_t mapFloats(const uint8_t* a, const uint8_t* b, uint8_t* dst, size_t n, Op op) {
    size_t i = 0;
    int block = 0;
    for (; i + 16 <= n; i += 16, block = block == 2 ? 0 : block + 1) {
        __m128 fa[4], fb[4];
        bytesToFloats(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), fa);
        bytesToFloats(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)), fb);
        __m128i r0 = op(fa[0], fb[0], block * 4), r1 = op(fa[1], fb[1], block * 4 + 1);
        __m128i r2 = op(fa[2], fb[2], block * 4 + 2), r3 = op(fa[3], fb[3], block * 4 + 3);
        __m128i packed = _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), packed);
    }
    return i;
}

// Four lanes of a per-channel value for each of the 12 lane groups of the 48-byte period.
struct ChannelLanes {
    __m128 lanes[12];
    ChannelLanes(float r, float g, float b) {
        const float c[3] = {r, g, b};
        for (int k = 0; k < 12; k++)
            lanes[k] = _mm_setr_ps(c[(4 * k) % 3], c[(4 * k + 1) % 3], c[(4 * k + 2) % 3], c[(4 * k + 3) % 3]);
    }
};

// Rotation of every byte left by l and right by r bits (each below 8), masked per byte; whole
// 16-byte blocks, returns the bytes done.
inline size_t rotateBytes(const uint8_t* src, uint8_t* dst, size_t n, int l, int r, uint8_t keepLeft,
                          uint8_t keepRight) {
    const __m128i maskLeft = _mm_set1_epi8(char(uint8_t(0xFF << l) & keepLeft));
    const __m128i maskRight = _mm_set1_epi8(char(uint8_t(0xFF >> r) & keepRight));
    const __m128i sl = _mm_cvtsi32_si128(l), sr = _mm_cvtsi32_si128(r);
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i left = _mm_and_si128(_mm_sll_epi16(x, sl), maskLeft);
        __m128i right = _mm_and_si128(_mm_srl_epi16(x, sr), maskRight);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(left, right));
    }
    return i;
}

}  // namespace gensimd
