// Decoding of wavelet pictures from bytes in memory: header, checks, streams, coefficients,
// dequantisation and the conversion to bytes and colour.
#include "texture/wavelet_image.h"

#include <algorithm>
#include <cmath>

#include "pack/byte_reader.h"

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

static uint64_t symbolBytes(uint32_t count) { return (uint64_t(count) + 3) / 4; }
static uint64_t valueBytes(uint32_t count, int bits) { return (uint64_t(count) * uint64_t(bits) + 7) / 8; }

static uint64_t tableBytes(const WaveletHeader& h) { return uint64_t(h.levels + 2) * 8 * imageChannels(h); }

std::string imageCheck(const WaveletHeader& h, size_t fileSize) {
    if (fileSize < WAVELET_HEADER_BYTES) return "file of " + std::to_string(fileSize) + " bytes is shorter than a header";
    int channels = imageChannels(h);
    if (!channels) return "bits value " + std::to_string(h.bits) + " is neither 8 nor 24";
    if (h.levels > WAVELET_MAX_LEVELS) return "levels value " + std::to_string(h.levels) + " is above 16";
    if (h.width == 0 || h.height == 0) return "picture has no pixels";
    if (int64_t(h.width) * h.height > WAVELET_MAX_PIXELS) return "picture is larger than 4096 x 4096 pixels";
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

// Value i of an LSB-first bit stream of width bits (the caller checked that it lies inside).
static inline uint32_t packedValue(const uint8_t* stream, uint64_t i, int bits) {
    if (bits == 8) return stream[i];
    uint64_t bit = i * uint64_t(bits);
    const uint8_t* p = stream + bit / 8;
    unsigned shift = unsigned(bit % 8);
    uint32_t word = p[0];
    if (shift + unsigned(bits) > 8) word |= uint32_t(p[1]) << 8;
    return (word >> shift) & ((1u << bits) - 1);
}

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

uint8_t imageSampleToByte(double v) {
    if (!(v > 0)) return 0;  // NaN from damaged tables reads as 0 as well
    if (v >= 255) return 255;
    return uint8_t(std::lrint(v));  // the default rounding mode: halves to even
}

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

    std::vector<int32_t> coefficients(n);
    std::vector<double> planes(n * channels), scratch(n);
    for (int c = 0; c < channels; c++) {
        size_t nSym = size_t(symbolBytes(header.symbolCount[c]));
        size_t nVal = size_t(valueBytes(header.valueCount[c], header.valueBits[c]));
        auto symbols = bytes.subspan(in.pos, nSym);
        auto values = bytes.subspan(in.pos + nSym, nVal);
        in.skip(nSym + nVal);
        imageExpandCoefficients(symbols, header.symbolCount[c], values, header.valueCount[c], header.valueBits[c],
                                coefficients);
        std::span<double> plane(planes.data() + n * c, n);
        imageDequantize(coefficients, std::span(tables).subspan(size_t(c) * (levels + 2), levels + 2), w, h, levels,
                        plane);
        imageInverseTransform(plane, scratch, w, h, levels);
    }

    if (channels == 1) {
        pixels.resize(n);
        for (size_t i = 0; i < n; i++) pixels[i] = imageSampleToByte(planes[i]);
        return {};
    }
    pixels.resize(n * 4);
    const double* Y = planes.data();
    const double* U = Y + n;
    const double* V = U + n;
    for (size_t i = 0; i < n; i++) {
        double r = Y[i] + 1.140251 * V[i];
        double b = Y[i] + 2.028398 * U[i];
        double g = (Y[i] - 0.3 * r - 0.11 * b) * 1.694915;
        uint8_t* p = &pixels[i * 4];
        p[0] = imageSampleToByte(b);
        p[1] = imageSampleToByte(g);
        p[2] = imageSampleToByte(r);
        p[3] = 0;
    }
    return {};
}
