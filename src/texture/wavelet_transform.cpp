// The Haar pyramid of wavelet pictures. The inverse reconstructs each level with a vertical pass
// and then a horizontal one; where a detail sample is 0 the pair rule smooths towards the
// neighbours unless the signal is flat, so the order of the passes matters.
//
// The pair rule for pair j of a line of `half` pairs (low samples s, high samples d, c = 1/sqrt 2):
// pairs 0 and half-1, and pairs with d[j] != 0, are plain: o[2j] = (s[j]+d[j])c, o[2j+1] =
// (s[j]-d[j])c. Otherwise o[2j] = c(0.8 s[j] + 0.2 s[j-1]) when d[j-1] = 0, s[j] != s[j+1] and
// (j = half-2 or s[j+1] != s[j+2]), else c s[j]; and o[2j+1] = c(0.8 s[j] + 0.2 s[j+1]) when
// d[j+1] = 0, s[j] != s[j-1] and (j = 1 or s[j-1] != s[j-2]), else c s[j]. Both passes below
// compute exactly these expressions; they are written without branches so that the compiler
// can keep whole rows in vector registers.
#include <algorithm>
#include <cstddef>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>  // two doubles at a time; part of every x86-64 processor
#endif

#include "texture/wavelet_internal.h"
#include "texture/wavelet_wide.h"

namespace {

constexpr double kC = 0.7071067811865476;  // 1 / sqrt(2)

// The neighbourhood of one inner pair: this pair (s, d), the pairs before (sPrev, dPrev,
// sPrev2) and after (sNext, dNext, sNext2). first: j = 1; last: j = half-2 (then sPrev2 or
// sNext2 are not looked at).
inline void innerPair(double s, double d, double sPrev, double dPrev, double sPrev2, double sNext, double dNext,
                      double sNext2, bool first, bool last, double& o0, double& o1) {
    double flat = kC * s;
    bool smoothLow = (dPrev == 0) & (s != sNext) & (last | (sNext != sNext2));
    bool smoothHigh = (dNext == 0) & (s != sPrev) & (first | (sPrev != sPrev2));
    double low = smoothLow ? kC * (0.8 * s + 0.2 * sPrev) : flat;
    double high = smoothHigh ? kC * (0.8 * s + 0.2 * sNext) : flat;
    bool plain = d != 0;
    o0 = plain ? (s + d) * kC : low;
    o1 = plain ? (s - d) * kC : high;
}

#if defined(__SSE2__)
// innerPair for two neighbouring lines at once. A pair whose detail is 0 and that is not
// smoothed gives c * s, which is also (s + d) * c and (s - d) * c there, so each output is c
// times one of two sums, picked by a single mask.
template <bool First, bool Last>
inline void innerPair2(__m128d s, __m128d d, __m128d sPrev, __m128d dPrev, __m128d sPrev2, __m128d sNext,
                       __m128d dNext, __m128d sNext2, __m128d& o0, __m128d& o1) {
    const __m128d c = _mm_set1_pd(kC), zero = _mm_setzero_pd();
    __m128d noDetail = _mm_cmpeq_pd(d, zero);
    __m128d smoothLow = _mm_and_pd(_mm_and_pd(noDetail, _mm_cmpeq_pd(dPrev, zero)), _mm_cmpneq_pd(s, sNext));
    if (!Last) smoothLow = _mm_and_pd(smoothLow, _mm_cmpneq_pd(sNext, sNext2));
    __m128d smoothHigh = _mm_and_pd(_mm_and_pd(noDetail, _mm_cmpeq_pd(dNext, zero)), _mm_cmpneq_pd(s, sPrev));
    if (!First) smoothHigh = _mm_and_pd(smoothHigh, _mm_cmpneq_pd(sPrev, sPrev2));
    __m128d s8 = _mm_mul_pd(_mm_set1_pd(0.8), s);
    const __m128d w2 = _mm_set1_pd(0.2);
    __m128d low = _mm_add_pd(s8, _mm_mul_pd(w2, sPrev)), high = _mm_add_pd(s8, _mm_mul_pd(w2, sNext));
    __m128d sum = _mm_add_pd(s, d), difference = _mm_sub_pd(s, d);
    o0 = _mm_mul_pd(c, _mm_or_pd(_mm_and_pd(smoothLow, low), _mm_andnot_pd(smoothLow, sum)));
    o1 = _mm_mul_pd(c, _mm_or_pd(_mm_and_pd(smoothHigh, high), _mm_andnot_pd(smoothHigh, difference)));
}
#endif

// The vertical pass of one inner pair over a row of W samples: the rows of the pair and of its
// neighbours in, the two output rows out.
template <bool First, bool Last>
void innerRows(const double* s, const double* d, const double* sPrev, const double* dPrev, const double* sPrev2,
               const double* sNext, const double* dNext, const double* sNext2, double* out0, double* out1, int W) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 2 <= W; x += 2) {
        __m128d o0, o1;
        innerPair2<First, Last>(_mm_loadu_pd(s + x), _mm_loadu_pd(d + x), _mm_loadu_pd(sPrev + x),
                                _mm_loadu_pd(dPrev + x), _mm_loadu_pd(sPrev2 + x), _mm_loadu_pd(sNext + x),
                                _mm_loadu_pd(dNext + x), _mm_loadu_pd(sNext2 + x), o0, o1);
        _mm_storeu_pd(out0 + x, o0);
        _mm_storeu_pd(out1 + x, o1);
    }
#endif
    for (; x < W; x++)
        innerPair(s[x], d[x], sPrev[x], dPrev[x], sPrev2[x], sNext[x], dNext[x], sNext2[x], First, Last, out0[x],
                  out1[x]);
}

#if WAVELET_WIDE
// innerPair2 four lines at a time.
template <bool First, bool Last>
WAVELET_WIDE_CODE inline void innerPair4(__m256d s, __m256d d, __m256d sPrev, __m256d dPrev, __m256d sPrev2,
                                         __m256d sNext, __m256d dNext, __m256d sNext2, __m256d& o0, __m256d& o1) {
    const __m256d c = _mm256_set1_pd(kC), zero = _mm256_setzero_pd();
    __m256d noDetail = _mm256_cmp_pd(d, zero, _CMP_EQ_OQ);
    __m256d smoothLow = _mm256_and_pd(_mm256_and_pd(noDetail, _mm256_cmp_pd(dPrev, zero, _CMP_EQ_OQ)),
                                      _mm256_cmp_pd(s, sNext, _CMP_NEQ_UQ));
    if (!Last) smoothLow = _mm256_and_pd(smoothLow, _mm256_cmp_pd(sNext, sNext2, _CMP_NEQ_UQ));
    __m256d smoothHigh = _mm256_and_pd(_mm256_and_pd(noDetail, _mm256_cmp_pd(dNext, zero, _CMP_EQ_OQ)),
                                       _mm256_cmp_pd(s, sPrev, _CMP_NEQ_UQ));
    if (!First) smoothHigh = _mm256_and_pd(smoothHigh, _mm256_cmp_pd(sPrev, sPrev2, _CMP_NEQ_UQ));
    __m256d s8 = _mm256_mul_pd(_mm256_set1_pd(0.8), s);
    const __m256d w2 = _mm256_set1_pd(0.2);
    __m256d low = _mm256_add_pd(s8, _mm256_mul_pd(w2, sPrev)), high = _mm256_add_pd(s8, _mm256_mul_pd(w2, sNext));
    __m256d sum = _mm256_add_pd(s, d), difference = _mm256_sub_pd(s, d);
    o0 = _mm256_mul_pd(c, _mm256_blendv_pd(sum, low, smoothLow));
    o1 = _mm256_mul_pd(c, _mm256_blendv_pd(difference, high, smoothHigh));
}

template <bool First, bool Last>
WAVELET_WIDE_CODE void innerRowsWide(const double* s, const double* d, const double* sPrev, const double* dPrev,
                                     const double* sPrev2, const double* sNext, const double* dNext,
                                     const double* sNext2, double* out0, double* out1, int W) {
    int x = 0;
    for (; x + 4 <= W; x += 4) {
        __m256d o0, o1;
        innerPair4<First, Last>(_mm256_loadu_pd(s + x), _mm256_loadu_pd(d + x), _mm256_loadu_pd(sPrev + x),
                                _mm256_loadu_pd(dPrev + x), _mm256_loadu_pd(sPrev2 + x), _mm256_loadu_pd(sNext + x),
                                _mm256_loadu_pd(dNext + x), _mm256_loadu_pd(sNext2 + x), o0, o1);
        _mm256_storeu_pd(out0 + x, o0);
        _mm256_storeu_pd(out1 + x, o1);
    }
    innerRows<First, Last>(s + x, d + x, sPrev + x, dPrev + x, sPrev2 + x, sNext + x, dNext + x, sNext2 + x, out0 + x,
                           out1 + x, W - x);
}

// Pairs j .. jEnd-1 of a horizontal line (all with their neighbours), four at a time; returns
// the first pair not done.
WAVELET_WIDE_CODE int horizontalWide(const double* s, const double* d, double* out, int j, int jEnd) {
    for (; j + 4 <= jEnd; j += 4) {
        __m256d o0, o1;
        innerPair4<false, false>(_mm256_loadu_pd(s + j), _mm256_loadu_pd(d + j), _mm256_loadu_pd(s + j - 1),
                                 _mm256_loadu_pd(d + j - 1), _mm256_loadu_pd(s + j - 2), _mm256_loadu_pd(s + j + 1),
                                 _mm256_loadu_pd(d + j + 1), _mm256_loadu_pd(s + j + 2), o0, o1);
        // (o0[0], o1[0], o0[2], o1[2]) and (o0[1], o1[1], o0[3], o1[3]) into output order.
        __m256d even = _mm256_unpacklo_pd(o0, o1), odd = _mm256_unpackhi_pd(o0, o1);
        _mm256_storeu_pd(out + 2 * j, _mm256_permute2f128_pd(even, odd, 0x20));
        _mm256_storeu_pd(out + 2 * j + 4, _mm256_permute2f128_pd(even, odd, 0x31));
    }
    return j;
}
#endif

void horizontalLine(const double* row, double* out, int W);

// Row pair j of one level over the top-left W x H region of plane: the vertical pass gives rows
// 2j and 2j+1 (kept in rows, 2 * W samples), whose horizontal pass goes into out0 and out1.
void inversePair(const double* plane, double* rows, size_t stride, int W, int H, int j, double* out0, double* out1) {
    const int half = H / 2;
    auto sRow = [&](int i) { return plane + size_t(i) * stride; };
    auto dRow = [&](int i) { return plane + size_t(half + i) * stride; };
    double* rows0 = rows;
    double* rows1 = rows + W;
    const double* s = sRow(j);
    const double* d = dRow(j);
    if (j == 0 || j == half - 1) {
        for (int x = 0; x < W; x++) {
            rows0[x] = (s[x] + d[x]) * kC;
            rows1[x] = (s[x] - d[x]) * kC;
        }
    } else {
        const bool first = j == 1, last = j == half - 2;
        const double* sPrev = sRow(j - 1);
        const double* sNext = sRow(j + 1);
        const double* sPrev2 = first ? sPrev : sRow(j - 2);
        const double* sNext2 = last ? sNext : sRow(j + 2);
        auto rowsWith = first ? (last ? innerRows<true, true> : innerRows<true, false>)
                              : (last ? innerRows<false, true> : innerRows<false, false>);
#if WAVELET_WIDE
        if (waveletDecoderState().wideVectors)
            rowsWith = first ? (last ? innerRowsWide<true, true> : innerRowsWide<true, false>)
                             : (last ? innerRowsWide<false, true> : innerRowsWide<false, false>);
#endif
        rowsWith(s, d, sPrev, dRow(j - 1), sPrev2, sNext, dRow(j + 1), sNext2, rows0, rows1, W);
    }
    horizontalLine(rows0, out0, W);
    horizontalLine(rows1, out1, W);
}

// Horizontal pass: one row of t (low half, then high half) into one row of the plane.
void horizontalLine(const double* row, double* out, int W) {
    const int half = W / 2;
    const double* s = row;
    const double* d = row + half;
    auto scalarPair = [&](int j) {
        if (j == 0 || j == half - 1) {
            out[2 * j] = (s[j] + d[j]) * kC;
            out[2 * j + 1] = (s[j] - d[j]) * kC;
            return;
        }
        const bool first = j == 1, last = j == half - 2;
        innerPair(s[j], d[j], s[j - 1], d[j - 1], s[first ? j - 1 : j - 2], s[j + 1], d[j + 1],
                  s[last ? j + 1 : j + 2], first, last, out[2 * j], out[2 * j + 1]);
    };
    int j = 0;
    for (; j < half && j < 2; j++) scalarPair(j);
#if WAVELET_WIDE
    if (waveletDecoderState().wideVectors) j = horizontalWide(s, d, out, j, half - 2);
#endif
#if defined(__SSE2__)
    // Pairs 2 .. half-3 have all their neighbours: two pairs at a time, outputs interleaved.
    for (; j + 2 <= half - 2; j += 2) {
        __m128d o0, o1;
        innerPair2<false, false>(_mm_loadu_pd(s + j), _mm_loadu_pd(d + j), _mm_loadu_pd(s + j - 1),
                                 _mm_loadu_pd(d + j - 1), _mm_loadu_pd(s + j - 2), _mm_loadu_pd(s + j + 1),
                                 _mm_loadu_pd(d + j + 1), _mm_loadu_pd(s + j + 2), o0, o1);
        _mm_storeu_pd(out + 2 * j, _mm_unpacklo_pd(o0, o1));
        _mm_storeu_pd(out + 2 * j + 2, _mm_unpackhi_pd(o0, o1));
    }
#endif
    for (; j < half; j++) scalarPair(j);
}

}  // namespace

WaveletDecoderState& waveletDecoderState() {
    static WaveletDecoderState state = [] {
        WaveletDecoderState fresh;
        waveletDecoderReset(fresh);
        return fresh;
    }();
    return state;
}

void waveletDecoderReset(WaveletDecoderState& state) {
#if WAVELET_WIDE
    state.wideVectors = __builtin_cpu_supports("avx2");
#else
    state.wideVectors = false;
#endif
}

void imagePairRule(const double* s, const double* d, ptrdiff_t step, int j, int half, double& o0, double& o1) {
    double sj = s[j * step], dj = d[j * step];
    if (j == 0 || j == half - 1) {
        o0 = (sj + dj) * kC;
        o1 = (sj - dj) * kC;
        return;
    }
    const bool first = j == 1, last = j == half - 2;
    innerPair(sj, dj, s[(j - 1) * step], d[(j - 1) * step], s[(first ? j - 1 : j - 2) * step], s[(j + 1) * step],
              d[(j + 1) * step], s[(last ? j + 1 : j + 2) * step], first, last, o0, o1);
}

void imageInverseCoarseLevels(std::span<double> plane, std::span<double> scratch, int width, int height, int levels) {
    // Each level goes into scratch and is copied back into the plane's top-left corner, where
    // the next finer level takes it as its low band.
    std::vector<double> rows(size_t(2) * width);
    const size_t stride = size_t(width);
    for (int k = levels; k >= 1; k--) {
        int W = width >> k, H = height >> k;
        for (int j = 0; j < H / 2; j++)
            inversePair(plane.data(), rows.data(), stride, W, H, j, scratch.data() + size_t(2 * j) * stride,
                        scratch.data() + size_t(2 * j + 1) * stride);
        for (int y = 0; y < H; y++) std::copy_n(scratch.data() + y * stride, W, plane.data() + y * stride);
    }
}

void imageInverseFinestPair(const double* plane, double* rows, int width, int height, int j, double* out0,
                            double* out1) {
    inversePair(plane, rows, size_t(width), width, height, j, out0, out1);
}

void imageInverseTransformInto(std::span<double> plane, std::span<double> out, int width, int height, int levels) {
    imageInverseCoarseLevels(plane, out, width, height, levels);
    std::vector<double> rows(size_t(2) * width);
    const size_t stride = size_t(width);
    for (int j = 0; j < height / 2; j++)
        imageInverseFinestPair(plane.data(), rows.data(), width, height, j, out.data() + size_t(2 * j) * stride,
                               out.data() + size_t(2 * j + 1) * stride);
}

void imageInverseTransform(std::span<double> plane, std::span<double> scratch, int width, int height, int levels) {
    imageInverseTransformInto(plane, scratch, width, height, levels);
    std::copy_n(scratch.data(), size_t(width) * height, plane.data());
}
