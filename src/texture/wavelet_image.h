#pragma once
// The show's own picture format: a grey or colour picture stored as quantised coefficients of a
// multi-level Haar wavelet transform, coded with two-bit symbols and packed values. Colour is
// kept as luma and two colour differences.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr size_t WAVELET_HEADER_BYTES = 36;
constexpr int WAVELET_MAX_LEVELS = 16;           // L; the transform has L + 1 levels
constexpr int64_t WAVELET_MAX_PIXELS = 4096 * 4096;  // larger headers are taken as damaged

// The 36-byte header, little-endian on disk.
struct WaveletHeader {
    uint8_t reserved[3] = {};
    uint16_t width = 0, height = 0;
    uint8_t bits = 0;    // 8 grey, 24 colour
    uint8_t levels = 0;  // L
    uint32_t symbolCount[3] = {};
    uint32_t valueCount[3] = {};
    uint8_t valueBits[3] = {};
};

// The steps of the decoder, over bytes in memory.
WaveletHeader imageReadHeader(std::span<const uint8_t> bytes);
int imageChannels(const WaveletHeader& header);  // 1, 3, or 0 for an unknown bits value

// Why a picture could not be decoded, or empty when the header and sizes are sound.
std::string imageCheck(const WaveletHeader& header, size_t fileSize);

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

// Decodes a whole file. pixels becomes width * height bytes (grey) or width * height * 4 bytes
// (colour, memory order blue, green, red, 0) and "" is returned. A damaged file (a bits value
// other than 8 or 24, sizes that do not fit the format or the data) leaves pixels untouched,
// gives the header as read and returns the reason.
std::string imageDecode(std::span<const uint8_t> bytes, std::vector<uint8_t>& pixels, WaveletHeader& header);

// Reads a picture through the pack layer. A missing or damaged file loads as a 1 x 1 black
// grey picture and is named on standard error; returns false in that case.
bool imageLoad(const std::string& name, std::vector<uint8_t>& pixels, WaveletHeader& header);
