// Decoding of wavelet pictures from bytes in memory: header, checks, streams, coefficients,
// dequantisation and the conversion to bytes and colour.
#include "texture/wavelet_internal.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>  // two pixels at a time in the colour conversion
#endif

#include "pack/byte_reader.h"
#include "texture/wavelet_wide.h"

WaveletHeader imageReadHeader(std::span<const uint8_t> bytes) {
    ByteReader in(bytes);
    WaveletHeader h;
    in.bytes(h.reserved, 3);
    h.width = in.u16();
    h.height = in.u16();
    h.bits = in.u8();
    h.levels = in.u8();
    for (auto& c : h.symbolCount) c = in.u32();
    for (auto& c : h.valueCount) c = in.u32();
    for (auto& b : h.valueBits) b = in.u8();
    return h;
}

int imageChannels(const WaveletHeader& header) { return header.bits == 8 ? 1 : header.bits == 24 ? 3 : 0; }

namespace {
uint64_t symbolBytes(uint32_t count) { return (uint64_t(count) + 3) / 4; }
uint64_t valueBytes(uint32_t count, int bits) { return (uint64_t(count) * uint64_t(bits) + 7) / 8; }

uint64_t tableBytes(const WaveletHeader& h) { return uint64_t(h.levels + 2) * 8 * imageChannels(h); }
}  // namespace

std::string imageCheck(const WaveletHeader& h, size_t fileSize) {
    if (fileSize < WAVELET_HEADER_BYTES) return "file of " + std::to_string(fileSize) + " bytes is shorter than a header";
    int channels = imageChannels(h);
    if (!channels) return "bits value " + std::to_string(h.bits) + " is neither 8 nor 24";
    if (h.levels > WAVELET_MAX_LEVELS) return "levels value " + std::to_string(h.levels) + " is above " + std::to_string(WAVELET_MAX_LEVELS);
    if (h.width == 0 || h.height == 0) return "picture has no pixels";
    if (int64_t(h.width) * h.height > WAVELET_MAX_PIXELS) return "picture is larger than " + std::to_string(WAVELET_MAX_SIDE) + " x " + std::to_string(WAVELET_MAX_SIDE) + " pixels";
    uint32_t block = 1u << (h.levels + 1);
    if (h.width % block || h.height % block)
        return "size " + std::to_string(h.width) + " x " + std::to_string(h.height) + " is not divisible by " +
               std::to_string(block);
    uint64_t need = WAVELET_HEADER_BYTES + tableBytes(h);
    for (int c = 0; c < channels; c++) {
        if (h.valueBits[c] < 1 || h.valueBits[c] > 8)
            return "value width " + std::to_string(h.valueBits[c]) + " of channel " + std::to_string(c + 1) +
                   " is outside 1..8";
        need += symbolBytes(h.symbolCount[c]) + valueBytes(h.valueCount[c], h.valueBits[c]);
    }
    if (need > fileSize)
        return "streams need " + std::to_string(need) + " bytes but the file has " + std::to_string(fileSize);
    return {};
}

namespace {
// Value i of an LSB-first bit stream of width bits (the caller checked that it lies inside).
inline uint32_t packedValue(const uint8_t* stream, uint64_t i, int bits) {
    if (bits == 8) return stream[i];
    uint64_t bit = i * uint64_t(bits);
    const uint8_t* p = stream + bit / 8;
    unsigned shift = unsigned(bit % 8);
    uint32_t word = p[0];
    if (shift + unsigned(bits) > 8) word |= uint32_t(p[1]) << 8;
    return (word >> shift) & ((1u << bits) - 1);
}
}  // namespace

void imageExpandCoefficients(std::span<const uint8_t> symbols, uint32_t symbolCount, std::span<const uint8_t> values,
                             uint32_t valueCount, int valueBits, std::span<int32_t> c) {
    std::fill(c.begin(), c.end(), 0);
    // Never trust the counts beyond the bytes actually given.
    uint64_t nSymbols = std::min<uint64_t>(symbolCount, uint64_t(symbols.size()) * 4);
    uint64_t nValues = std::min<uint64_t>(valueCount, uint64_t(values.size()) * 8 / uint64_t(valueBits));
    auto symbol = [&](uint64_t i) { return (symbols[i >> 2] >> ((i & 3) * 2)) & 3; };
    size_t n = c.size();
    size_t o = 0;
    uint64_t i = 0, j = 0;
    while (o < n && i < nSymbols) {
        unsigned s = symbol(i);
        if (s == 0) {
            o++;
            i++;
            continue;
        }
        if (j >= nValues) break;
        uint32_t v = packedValue(values.data(), j, valueBits);
        if (s == 1) {
            if (i + 1 >= nSymbols) break;
            uint64_t run = (uint64_t(symbol(i + 1)) << valueBits) + v + 1;
            o += size_t(std::min<uint64_t>(run, n - o));  // the plane is already zero
            i += 2;
        } else {
            c[o++] = s == 2 ? int32_t(v) : -int32_t(v);
            i++;
        }
        j++;
    }
}

void imageDequantize(std::span<const int32_t> coefficients, std::span<const double> tables, int width, int height,
                     int levels, std::span<double> plane) {
    int approx = levels + 1;
    double factor[WAVELET_MAX_LEVELS + 2];
    for (int k = 0; k <= approx; k++) factor[k] = tables[k] != 0 ? 1.0 / tables[k] : 0.0;
    for (int y = 0; y < height; y++) {
        int rowLevel = imageLineLevel(y, height, levels);
        const int32_t* in = coefficients.data() + size_t(y) * width;
        double* out = plane.data() + size_t(y) * width;
        // Columns from the right: level 0 columns first, each segment with one factor.
        int end = width;
        for (int k = 0; k <= approx; k++) {
            int begin = k < approx ? (width >> (k + 1)) : 0;
            double f = factor[std::min(k, rowLevel)];
            for (int x = begin; x < end; x++) out[x] = double(in[x]) * f;
            end = begin;
        }
    }
}

// imageExpandCoefficients and imageDequantize in one walk: zeros are written as runs, each other
// coefficient is multiplied by the factor of its level as it is placed.
// Kept out of line: inlined into imageDecode, its hot loop runs short of registers.
[[gnu::noinline]] static void expandDequantized(std::span<const uint8_t> symbols, uint32_t symbolCount,
                                               std::span<const uint8_t> values, uint32_t valueCount, int valueBits,
                                               std::span<const double> tables, int width, int height, int levels,
                                               double* plane) {
    const int approx = levels + 1;
    double factor[WAVELET_MAX_LEVELS + 2];
    for (int k = 0; k <= approx; k++) factor[k] = tables[k] != 0 ? 1.0 / tables[k] : 0.0;
    // The factor of every column for each level a row can have: a coefficient's factor is that
    // of the smaller of its row's and its column's level.
    const size_t w = size_t(width);
    std::vector<double> factorRows(size_t(approx + 1) * w);
    for (int r = 0; r <= approx; r++)
        for (int x = 0; x < width; x++)
            factorRows[size_t(r) * w + size_t(x)] = factor[std::min(imageLineLevel(x, width, levels), r)];
    auto rowFactors = [&](size_t y) {
        return factorRows.data() + size_t(imageLineLevel(int(y), height, levels)) * w;
    };

    const size_t n = w * size_t(height);
    uint64_t nSymbols = std::min<uint64_t>(symbolCount, uint64_t(symbols.size()) * 4);
    uint64_t nValues = std::min<uint64_t>(valueCount, uint64_t(values.size()) * 8 / uint64_t(valueBits));
    auto symbol = [&](uint64_t i) { return (symbols[i >> 2] >> ((i & 3) * 2)) & 3; };
    // Value j is read with one 8-byte load at its first byte; the copy has room for the load
    // past the last value.
    std::vector<uint8_t> padded(values.size() + 8, 0);
    std::copy(values.begin(), values.end(), padded.begin());
    const uint32_t valueMask = (1u << valueBits) - 1;
    auto valueAt = [&](uint64_t bit) {
        const uint8_t* p = padded.data() + size_t(bit >> 3);
        uint64_t word = 0;
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(&word, p, 8);
        else
            for (int k = 0; k < 8; k++) word |= uint64_t(p[k]) << (8 * k);
        return uint32_t(word >> (bit & 7)) & valueMask;
    };
    // out walks the plane and f the factors of its row; rowEnd is where the row ends.
    double* out = plane;
    double* const end = plane + n;
    double* rowEnd = plane + w;
    const double* f = rowFactors(0);
    auto startRow = [&] {
        size_t y = size_t(out - plane) / w;
        rowEnd = plane + (y + 1) * w;
        if (y < size_t(height)) f = rowFactors(y) + (size_t(out - plane) - y * w);
    };
    uint64_t i = 0, valuesLeft = nValues, bit = 0;
    const unsigned step = unsigned(valueBits);
    // One coefficient of symbol s (0, 2 or 3) at out[k] with factor f[k]. Symbols 0, 2 and 3
    // take the same path without branching on the symbol (the symbols of a picture are
    // unpredictable): v when s is 2, -v when s is 3, 0 when s is 0, which takes no value.
    auto place = [&](unsigned s, size_t k) {
        const unsigned takes = s >> 1;
        int32_t v = int32_t(valueAt(bit)) & -int32_t(takes);
        int32_t negate = -int32_t(s == 3);
        out[k] = double((v ^ negate) - negate) * f[k];
        bit += takes * step;
        return takes;
    };
    while (out < end && i < nSymbols) {
        // Eight symbols at a time where none of them starts a run and they fit in the row, the
        // symbol stream and the values left.
        if (i + 8 <= nSymbols && out + 8 <= rowEnd && valuesLeft >= 8) {
            uint32_t eight = uint32_t(symbols[i >> 2]) | uint32_t(symbols[(i >> 2) + 1]) << 8;
            if ((i & 3) != 0) eight = (eight | uint32_t(symbols[(i >> 2) + 2]) << 16) >> ((i & 3) * 2);
            eight &= 0xFFFF;
            const uint32_t runStarts = eight & ~(eight >> 1) & 0x5555;
            if (runStarts == 0) {
                unsigned taken = 0;
                for (unsigned k = 0; k < 8; k++) taken += place((eight >> (2 * k)) & 3, k);
                valuesLeft -= taken;
                out += 8;
                f += 8;
                i += 8;
                if (out == rowEnd) startRow();
                continue;
            }
        }
        unsigned s = symbol(i);
        if (s == 1) {
            if (valuesLeft == 0 || i + 1 >= nSymbols) break;
            uint64_t run = (uint64_t(symbol(i + 1)) << valueBits) + valueAt(bit) + 1;
            size_t take = size_t(std::min<uint64_t>(run, uint64_t(end - out)));
            std::fill(out, out + take, 0.0);
            out += take;
            if (out >= rowEnd)
                startRow();
            else
                f += take;
            bit += step;
            i += 2;
            valuesLeft--;
            continue;
        }
        if ((s >> 1) > valuesLeft) break;
        valuesLeft -= place(s, 0);
        out++;
        f++;
        i++;
        if (out == rowEnd) startRow();
    }
    std::fill(out, end, 0.0);  // what the streams leave is 0
}

namespace {
void samplesToBytes(const double* samples, uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; i++) bytes[i] = imageSampleToByte(samples[i]);
}
}  // namespace

#if WAVELET_WIDE
// Four samples to bytes in the low bytes of four words: clamp, then round by the shift.
WAVELET_WIDE_CODE static inline __m128i samplesToBytesWide(__m256d v) {
    const __m256d shift = _mm256_set1_pd(6755399441055744.0);
    v = _mm256_min_pd(_mm256_max_pd(v, _mm256_setzero_pd()), _mm256_set1_pd(255.0));
    return _mm256_cvttpd_epi32(_mm256_sub_pd(_mm256_add_pd(v, shift), shift));
}

// samplesToColour four pixels at a time, for the first n rounded down to a multiple of 4;
// returns how many pixels it did.
WAVELET_WIDE_CODE static size_t samplesToColourWide(const double* Y, const double* U, const double* V, uint8_t* pixels,
                                                    size_t n) {
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m256d y = _mm256_loadu_pd(Y + i), u = _mm256_loadu_pd(U + i), v = _mm256_loadu_pd(V + i);
        __m256d r = _mm256_add_pd(y, _mm256_mul_pd(_mm256_set1_pd(1.140251), v));
        __m256d b = _mm256_add_pd(y, _mm256_mul_pd(_mm256_set1_pd(2.028398), u));
        __m256d yr = _mm256_sub_pd(y, _mm256_mul_pd(_mm256_set1_pd(0.3), r));
        __m256d g = _mm256_mul_pd(_mm256_sub_pd(yr, _mm256_mul_pd(_mm256_set1_pd(0.11), b)), _mm256_set1_pd(1.694915));
        __m128i words = _mm_or_si128(_mm_or_si128(samplesToBytesWide(b), _mm_slli_epi32(samplesToBytesWide(g), 8)),
                                     _mm_slli_epi32(samplesToBytesWide(r), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i * 4), words);
    }
    return i;
}
#endif

namespace {
// n pixels from luma and colour differences: bytes blue, green, red, 0.
void samplesToColour(const double* Y, const double* U, const double* V, uint8_t* pixels, size_t n) {
    size_t i = 0;
#if WAVELET_WIDE
    if (waveletDecoderState().wideVectors) i = samplesToColourWide(Y, U, V, pixels, n);
#endif
#if defined(__SSE2__)
    // Two pixels at a time; clamping with max and min then rounding by the 1.5 * 2^52 shift is
    // the scalar rule (max gives 0 for NaN, as the scalar test does).
    const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(255.0), shift = _mm_set1_pd(6755399441055744.0);
    auto toBytes = [&](__m128d v) {
        v = _mm_min_pd(_mm_max_pd(v, zero), top);
        return _mm_cvttpd_epi32(_mm_sub_pd(_mm_add_pd(v, shift), shift));
    };
    for (; i + 2 <= n; i += 2) {
        __m128d y = _mm_loadu_pd(Y + i), u = _mm_loadu_pd(U + i), v = _mm_loadu_pd(V + i);
        __m128d r = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(1.140251), v));
        __m128d b = _mm_add_pd(y, _mm_mul_pd(_mm_set1_pd(2.028398), u));
        __m128d g = _mm_mul_pd(_mm_sub_pd(_mm_sub_pd(y, _mm_mul_pd(_mm_set1_pd(0.3), r)), _mm_mul_pd(_mm_set1_pd(0.11), b)),
                               _mm_set1_pd(1.694915));
        __m128i bi = toBytes(b), gi = toBytes(g), ri = toBytes(r);
        // Lanes 0 and 1 of each hold the two pixels' values; build B G R 0 words.
        __m128i words = _mm_or_si128(_mm_or_si128(bi, _mm_slli_epi32(gi, 8)), _mm_slli_epi32(ri, 16));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixels + i * 4), words);
    }
#endif
    for (; i < n; i++) {
        double r = Y[i] + 1.140251 * V[i];
        double b = Y[i] + 2.028398 * U[i];
        double g = (Y[i] - 0.3 * r - 0.11 * b) * 1.694915;
        uint8_t* p = pixels + i * 4;
        p[0] = imageSampleToByte(b);
        p[1] = imageSampleToByte(g);
        p[2] = imageSampleToByte(r);
        p[3] = 0;
    }
}
}  // namespace

// Tables of all channels come first, then each channel's symbol and value streams.
std::string imageDecode(std::span<const uint8_t> bytes, std::vector<uint8_t>& pixels, WaveletHeader& header) {
    header = imageReadHeader(bytes);
    std::string problem = imageCheck(header, bytes.size());
    if (!problem.empty()) return problem;
    const int channels = imageChannels(header);
    const int w = header.width, h = header.height, levels = header.levels;
    const size_t n = size_t(w) * h;

    ByteReader in(bytes);
    in.skip(WAVELET_HEADER_BYTES);
    std::vector<double> tables(size_t(channels) * (levels + 2));
    for (double& q : tables) q = in.f64();

    // Every entry is written before it is read, so the buffers are not cleared first. Each
    // channel has a plane of its own; the coarser levels are reconstructed channel by channel,
    // then the finest level of all channels a row pair at a time, turned into pixels at once.
    std::unique_ptr<double[]> planeBuffer(new double[n * channels]), scratch(new double[n / 2]);
    for (int c = 0; c < channels; c++) {
        size_t nSym = size_t(symbolBytes(header.symbolCount[c]));
        size_t nVal = size_t(valueBytes(header.valueCount[c], header.valueBits[c]));
        auto symbols = bytes.subspan(in.pos, nSym);
        auto values = bytes.subspan(in.pos + nSym, nVal);
        in.skip(nSym + nVal);
        double* plane = planeBuffer.get() + n * c;
        expandDequantized(symbols, header.symbolCount[c], values, header.valueCount[c], header.valueBits[c],
                          std::span(tables).subspan(size_t(c) * (levels + 2), levels + 2), w, h, levels, plane);
        imageInverseCoarseLevels(std::span(plane, n), std::span(scratch.get(), n / 2), w, h, levels);
    }

    pixels.resize(channels == 1 ? n : n * 4);
    // Per channel two result rows; the working rows of the pair come after them.
    std::vector<double> rowBuffer(size_t(2 * channels + 2) * w);
    double* work = rowBuffer.data() + size_t(2 * channels) * w;
    for (int j = 0; j < h / 2; j++) {
        for (int c = 0; c < channels; c++) {
            double* out = rowBuffer.data() + size_t(2 * c) * w;
            imageInverseFinestPair(planeBuffer.get() + n * c, work, w, h, j, out, out + w);
        }
        const size_t first = size_t(2 * j) * w, count = size_t(2) * w;
        if (channels == 1)
            samplesToBytes(rowBuffer.data(), pixels.data() + first, count);
        else
            samplesToColour(rowBuffer.data(), rowBuffer.data() + 2 * w, rowBuffer.data() + 4 * w,
                            pixels.data() + first * 4, count);
    }
    return {};
}
