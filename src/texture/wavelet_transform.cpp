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

#include "texture/wavelet_image.h"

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
// innerPair for two neighbouring lines at once; the same operations in the same order.
inline void innerPair2(__m128d s, __m128d d, __m128d sPrev, __m128d dPrev, __m128d sPrev2, __m128d sNext,
                       __m128d dNext, __m128d sNext2, bool first, bool last, __m128d& o0, __m128d& o1) {
    const __m128d c = _mm_set1_pd(kC), zero = _mm_setzero_pd();
    const __m128d w8 = _mm_set1_pd(0.8), w2 = _mm_set1_pd(0.2);
    const __m128d all = _mm_castsi128_pd(_mm_set1_epi32(-1));
    __m128d flat = _mm_mul_pd(c, s);
    __m128d lastMask = last ? all : _mm_cmpneq_pd(sNext, sNext2);
    __m128d firstMask = first ? all : _mm_cmpneq_pd(sPrev, sPrev2);
    __m128d smoothLow = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(dPrev, zero), _mm_cmpneq_pd(s, sNext)), lastMask);
    __m128d smoothHigh = _mm_and_pd(_mm_and_pd(_mm_cmpeq_pd(dNext, zero), _mm_cmpneq_pd(s, sPrev)), firstMask);
    __m128d low = _mm_mul_pd(c, _mm_add_pd(_mm_mul_pd(w8, s), _mm_mul_pd(w2, sPrev)));
    __m128d high = _mm_mul_pd(c, _mm_add_pd(_mm_mul_pd(w8, s), _mm_mul_pd(w2, sNext)));
    low = _mm_or_pd(_mm_and_pd(smoothLow, low), _mm_andnot_pd(smoothLow, flat));
    high = _mm_or_pd(_mm_and_pd(smoothHigh, high), _mm_andnot_pd(smoothHigh, flat));
    __m128d plain = _mm_cmpneq_pd(d, zero);
    __m128d plain0 = _mm_mul_pd(_mm_add_pd(s, d), c), plain1 = _mm_mul_pd(_mm_sub_pd(s, d), c);
    o0 = _mm_or_pd(_mm_and_pd(plain, plain0), _mm_andnot_pd(plain, low));
    o1 = _mm_or_pd(_mm_and_pd(plain, plain1), _mm_andnot_pd(plain, high));
}
#endif

void horizontalLine(const double* row, double* out, int W);

// One level over the top-left W x H region of plane, into out: the vertical pass of pair j
// gives rows 2j and 2j+1 (kept in rows), whose horizontal pass follows at once.
void inverseLevel(const double* plane, double* out, double* rows, size_t stride, int W, int H) {
    const int half = H / 2;
    auto sRow = [&](int j) { return plane + size_t(j) * stride; };
    auto dRow = [&](int j) { return plane + size_t(half + j) * stride; };
    for (int j = 0; j < half; j++) {
        double* out0 = rows;
        double* out1 = rows + W;
        const double* s = sRow(j);
        const double* d = dRow(j);
        auto finishRows = [&] {
            horizontalLine(out0, out + size_t(2 * j) * stride, W);
            horizontalLine(out1, out + size_t(2 * j + 1) * stride, W);
        };
        if (j == 0 || j == half - 1) {
            for (int x = 0; x < W; x++) {
                out0[x] = (s[x] + d[x]) * kC;
                out1[x] = (s[x] - d[x]) * kC;
            }
            finishRows();
            continue;
        }
        const bool first = j == 1, last = j == half - 2;
        const double* sPrev = sRow(j - 1);
        const double* sNext = sRow(j + 1);
        const double* sPrev2 = first ? sPrev : sRow(j - 2);
        const double* sNext2 = last ? sNext : sRow(j + 2);
        const double* dPrev = dRow(j - 1);
        const double* dNext = dRow(j + 1);
        int x = 0;
#if defined(__SSE2__)
        for (; x + 2 <= W; x += 2) {
            __m128d o0, o1;
            innerPair2(_mm_loadu_pd(s + x), _mm_loadu_pd(d + x), _mm_loadu_pd(sPrev + x), _mm_loadu_pd(dPrev + x),
                       _mm_loadu_pd(sPrev2 + x), _mm_loadu_pd(sNext + x), _mm_loadu_pd(dNext + x),
                       _mm_loadu_pd(sNext2 + x), first, last, o0, o1);
            _mm_storeu_pd(out0 + x, o0);
            _mm_storeu_pd(out1 + x, o1);
        }
#endif
        for (; x < W; x++)
            innerPair(s[x], d[x], sPrev[x], dPrev[x], sPrev2[x], sNext[x], dNext[x], sNext2[x], first, last, out0[x],
                      out1[x]);
        finishRows();
    }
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
#if defined(__SSE2__)
    // Pairs 2 .. half-3 have all their neighbours: two pairs at a time, outputs interleaved.
    for (; j + 2 <= half - 2; j += 2) {
        __m128d o0, o1;
        innerPair2(_mm_loadu_pd(s + j), _mm_loadu_pd(d + j), _mm_loadu_pd(s + j - 1), _mm_loadu_pd(d + j - 1),
                   _mm_loadu_pd(s + j - 2), _mm_loadu_pd(s + j + 1), _mm_loadu_pd(d + j + 1), _mm_loadu_pd(s + j + 2),
                   false, false, o0, o1);
        _mm_storeu_pd(out + 2 * j, _mm_unpacklo_pd(o0, o1));
        _mm_storeu_pd(out + 2 * j + 2, _mm_unpackhi_pd(o0, o1));
    }
#endif
    for (; j < half; j++) scalarPair(j);
}

}  // namespace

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

void imageInverseTransformInto(std::span<double> plane, std::span<double> out, int width, int height, int levels) {
    // Each coarser level goes into out and is copied back into the plane's top-left corner,
    // where the next finer level takes it as its low band; the finest level stays in out.
    std::vector<double> rows(size_t(2) * width);
    for (int k = levels; k >= 0; k--) {
        int W = width >> k, H = height >> k;
        inverseLevel(plane.data(), out.data(), rows.data(), size_t(width), W, H);
        if (k == 0) break;
        for (int y = 0; y < H; y++) std::copy_n(out.data() + size_t(y) * width, W, plane.data() + size_t(y) * width);
    }
}

void imageInverseTransform(std::span<double> plane, std::span<double> scratch, int width, int height, int levels) {
    imageInverseTransformInto(plane, scratch, width, height, levels);
    std::copy_n(scratch.data(), size_t(width) * height, plane.data());
}
