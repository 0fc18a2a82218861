#pragma once
// The decoder's inner steps, which the encoder (it simulates the decoder), the tests and the
// benchmarks share; the rest of the program reads pictures through wavelet_image.h.
#include <cstddef>
#include <cstdint>
#include <span>

#include "texture/wavelet_image.h"

// Symbols and values of one channel, unpacked, turned into width * height coefficients. Streams
// that end early leave the remaining coefficients 0.
void imageExpandCoefficients(std::span<const uint8_t> symbols, uint32_t symbolCount, std::span<const uint8_t> values,
                             uint32_t valueCount, int valueBits, std::span<int32_t> coefficients);

// The level of a row or column of the pyramid: the k with size >> (k+1) <= pos < size >> k, or
// L + 1 inside the approximation band. A coefficient's level is the smaller of its row's and its
// column's.
inline int imageLineLevel(int pos, int size, int levels) {
    int k = 0;
    while (k <= levels && pos < (size >> (k + 1))) k++;
    return k;
}

// Coefficients times the level's factor 1/Q[k] (0 where Q[k] is 0), into doubles.
void imageDequantize(std::span<const int32_t> coefficients, std::span<const double> tables, int width, int height,
                     int levels, std::span<double> plane);

// What the decoder keeps between calls: only the choice of vector width, made once from the
// processor (tests switch it to compare both).
struct WaveletDecoderState {
    bool wideVectors = false;  // four doubles at a time (AVX2) in the inverse transform
};
WaveletDecoderState& waveletDecoderState();
void waveletDecoderReset(WaveletDecoderState& state);  // back to what the processor offers

// The inverse transform of the whole plane in place, coarsest level first; scratch is a second
// plane of the same size.
void imageInverseTransform(std::span<double> plane, std::span<double> scratch, int width, int height, int levels);
// The pair rule of both passes for pair j of a line of half pairs, whose low and high samples
// are s[i * step] and d[i * step] (the encoder simulates the decoder with it).
void imagePairRule(const double* s, const double* d, ptrdiff_t step, int j, int half, double& o0, double& o1);
// The same with the result in out; plane is used as working space and left changed.
void imageInverseTransformInto(std::span<double> plane, std::span<double> out, int width, int height, int levels);
// The transform in two steps, so that the finest level can be turned into pixels a row pair at a
// time: all levels but the finest, in place (scratch holds at least height / 2 rows of width
// samples), then row pair j (rows 2j, 2j+1) of the finest level into out0 and out1, with rows as
// working space of 2 * width samples.
void imageInverseCoarseLevels(std::span<double> plane, std::span<double> scratch, int width, int height, int levels);
void imageInverseFinestPair(const double* plane, double* rows, int width, int height, int j, double* out0,
                            double* out1);

// Sample to byte: 0 at or below 0, 255 at or above 255, else rounded, halves to even. Adding
// and taking away 1.5 * 2^52 rounds in the default rounding mode (to nearest, halves to even;
// the compiler may not fold the two without fast-math)
// without a library call.
inline uint8_t imageSampleToByte(double v) {
    if (!(v > 0)) return 0;  // NaN from damaged tables reads as 0 as well
    if (v >= 255) return 255;
    double shifted = v + 6755399441055744.0;
    return uint8_t(shifted - 6755399441055744.0);
}
