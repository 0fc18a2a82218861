// The wavelet picture decoder: streams, dequantisation, the inverse transform with its pair rule,
// bytes and colour, damaged files; checked against a plain transcription of the format's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "texture/wavelet_encode.h"
#include "texture/wavelet_internal.h"

namespace {

// Random coefficients take two routes whose results are compared: refDequantize and refInverse
// compute the planes in double precision, while packed streams of the same numbers go through
// makeFile and imageDecode. Samples are compared for exact equality, so the reference must keep
// its order of operations and grouping, not just its mathematics. Smaller tests feed hand-made
// streams whose results can be worked out on paper. The test of both vector widths sets a flag in
// waveletDecoderState() and resets that state after a picture. kC is 1/sqrt(2), so two passes
// scale a sample by about one half.
constexpr double kC = 0.7071067811865476;

// The pair rule exactly as the format states it, one line at a time.
std::vector<double> refPairLine(const std::vector<double>& s, const std::vector<double>& d) {
    int half = int(s.size());
    std::vector<double> o(2 * half);
    for (int j = 0; j < half; j++) {
        // The first and last pair and any pair with a nonzero detail take the plain sum and
        // difference. Testing the ends first also keeps d[j - 1] and s[j + 1] below in range, so a
        // line of one or two pairs is plain throughout.
        if (j == 0 || j == half - 1 || d[j] != 0) {
            o[2 * j] = (s[j] + d[j]) * kC;
            o[2 * j + 1] = (s[j] - d[j]) * kC;
            continue;
        }
        // The left sample leans towards the previous pair only when the ground to the right keeps
        // changing. For low samples 10, 20, 30, 40, 50 and j = 1, 20 differs from 30 and 30 from
        // 40, which gives kC * (16 + 2) = kC * 18. At j = half - 2 there is no s[j + 2], so the
        // test for the end has to come before that read.
        if (d[j - 1] == 0 && s[j] != s[j + 1] && (j == half - 2 || s[j + 1] != s[j + 2]))
            o[2 * j] = kC * (0.8 * s[j] + 0.2 * s[j - 1]);
        else
            o[2 * j] = kC * s[j];
        // The mirror image for the right sample, looking left: with the same line and j = 1 the
        // result is kC * (16 + 6) = kC * 22. At j = 1 the short circuit prevents a read of s[-1].
        if (d[j + 1] == 0 && s[j] != s[j - 1] && (j == 1 || s[j - 1] != s[j - 2]))
            o[2 * j + 1] = kC * (0.8 * s[j] + 0.2 * s[j + 1]);
        else
            o[2 * j + 1] = kC * s[j];
    }
    return o;
}

// The recursive inverse with its own temporaries per level.
void refInverse(std::vector<double>& a, int stride, int W, int H, int n) {
    // The smaller band comes first because its output is the low quarter that this level reads as
    // s. Here n counts passes, so callers give levels + 1: a 16 x 16 plane with two levels is
    // rebuilt at 4 x 4, then 8 x 8, then 16 x 16. The stride stays that of the whole plane.
    if (n > 1) refInverse(a, stride, W / 2, H / 2, n - 1);
    std::vector<double> t(size_t(W) * H), u(size_t(W) * H);
    // Columns go before rows. The smoothing depends on comparisons of samples, so the two passes
    // cannot be swapped without changing the result.
    for (int x = 0; x < W; x++) {
        std::vector<double> s(H / 2), d(H / 2);
        for (int j = 0; j < H / 2; j++) {
            s[j] = a[size_t(j) * stride + x];
            d[j] = a[size_t(H / 2 + j) * stride + x];
        }
        auto o = refPairLine(s, d);
        for (int y = 0; y < H; y++) t[size_t(y) * W + x] = o[y];
    }
    for (int y = 0; y < H; y++) {
        std::vector<double> s(t.begin() + y * W, t.begin() + y * W + W / 2);
        std::vector<double> d(t.begin() + y * W + W / 2, t.begin() + (y + 1) * W);
        auto o = refPairLine(s, d);
        std::copy(o.begin(), o.end(), u.begin() + y * W);
    }
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) a[size_t(y) * stride + x] = u[size_t(y) * W + x];
}

std::vector<double> refDequantize(const std::vector<int32_t>& c, const std::vector<double>& q, int w, int h, int L) {
    std::vector<double> a(c.size());
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // The value L + 1 stands if no k matches, which happens in the innermost corner. For
            // 16 x 16 and L = 2, the point (5, 3) is inside 8 x 8 but not 4 x 4 and gets 1; the
            // point (0, 0) is inside 2 x 2 as well and keeps 3.
            int level = L + 1;
            for (int k = 0; k <= L; k++) {
                bool inside = x < (w >> k) && y < (h >> k);
                bool inner = x < (w >> (k + 1)) && y < (h >> (k + 1));
                if (inside && !inner) {
                    level = k;
                    break;
                }
            }
            // A zero entry erases its band instead of giving infinity. Multiplying by the
            // reciprocal can round differently from a division, and the result is compared byte
            // for byte.
            double f = q[level] != 0 ? 1.0 / q[level] : 0.0;
            a[size_t(y) * w + x] = c[size_t(y) * w + x] * f;
        }
    return a;
}

// Sparse coefficients with repeated values, so that flat runs and the smoothing both occur.
std::vector<int32_t> randomCoefficients(int w, int h, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<int32_t> c(size_t(w) * h);
    for (auto& v : c) {
        int r = int(rng() % 10);
        v = r < 6 ? 0 : r < 8 ? 40 : int(rng() % 200) - 100;
    }
    return c;
}

TEST(WaveletDecode, InverseTransformMatchesTheRules) {
    struct Size { int w, h, levels; };
    for (Size s : {Size{8, 8, 0}, Size{16, 16, 2}, Size{64, 32, 3}, Size{4, 16, 1}, Size{32, 8, 2}, Size{128, 128, 6}}) {
        auto c = randomCoefficients(s.w, s.h, uint32_t(s.w * 31 + s.h));
        std::vector<double> q(s.levels + 2);
        for (int k = 0; k < s.levels + 2; k++) q[k] = k == 1 ? 0.0 : 1.0 / (k + 1.5);
        auto want = refDequantize(c, q, s.w, s.h, s.levels);
        std::vector<double> got(c.size()), scratch(c.size());
        imageDequantize(c, q, s.w, s.h, s.levels, got);
        // Comparing bytes also tells -0.0 from 0.0, and negative coefficients in the band with the
        // zero entry give -0.0. The later comparison with ASSERT_EQ treats the two zeros as equal.
        ASSERT_EQ(std::memcmp(got.data(), want.data(), got.size() * 8), 0) << s.w << "x" << s.h;
        refInverse(want, s.w, s.w, s.h, s.levels + 1);
        imageInverseTransform(got, scratch, s.w, s.h, s.levels);
        for (size_t i = 0; i < got.size(); i++)
            ASSERT_EQ(got[i], want[i]) << s.w << "x" << s.h << " L" << s.levels << " at " << i;
    }
}

TEST(WaveletDecode, FlatRegionIsNotSmoothed) {
    // A 10 x 2 plane with L = 0: the vertical pass of two rows is plain, so the horizontal pass
    // sees low samples c * row 0 and zero details.
    auto run = [](std::vector<double> low) {
        std::vector<double> plane(20, 0.0), scratch(20);
        std::copy(low.begin(), low.end(), plane.begin());
        imageInverseTransform(plane, scratch, 10, 2, 0);
        return std::vector<double>(plane.begin(), plane.begin() + 10);
    };
    auto flat = run({10, 10, 10, 10, 10});
    for (int i = 0; i < 10; i++) EXPECT_EQ(flat[i], kC * (kC * 10)) << i;

    // A steady slope is smoothed inside, towards the neighbour on each side.
    auto slope = run({10, 20, 30, 40, 50});
    // Gives a low sample as the horizontal pass sees it, after one factor kC. With the second
    // factor slope[2] is about 18 / 2 = 9 and slope[3] about 22 / 2 = 11.
    auto s = [](double v) { return kC * v; };
    EXPECT_EQ(slope[0], (s(10) + 0) * kC);  // pair 0 is always plain
    EXPECT_EQ(slope[2], kC * (0.8 * s(20) + 0.2 * s(10)));
    EXPECT_EQ(slope[3], kC * (0.8 * s(20) + 0.2 * s(30)));
    EXPECT_EQ(slope[6], kC * (0.8 * s(40) + 0.2 * s(30)));
    EXPECT_EQ(slope[7], kC * (0.8 * s(40) + 0.2 * s(50)));
    EXPECT_EQ(slope[9], (s(50) - 0) * kC);  // the last pair too

    // A single step next to flat ground is kept sharp.
    auto step = run({10, 10, 30, 30, 30});
    for (int i = 0; i < 10; i++) EXPECT_EQ(step[i], kC * s(i < 4 ? 10 : 30)) << i;
}

// Symbol 0 is a zero, 2 and 3 take the next value as positive or negative, and 1 starts a run: the
// symbol after it holds the two high bits of the length less one, and the next value holds the low
// bits. In the case "run high part" that is (2 << 2 | 1) + 1 = 10 zeros before the 3.
struct ExpandCase {
    const char* name;
    std::vector<uint8_t> symbols;  // one symbol per entry
    std::vector<uint32_t> values;
    int bits;
    size_t n;
    std::vector<int32_t> want;  // first entries; the rest must be 0
};

// Four symbols share a byte, the first in the lowest two bits: {1, 3, 2} becomes 1 + 12 + 32 = 45.
// A symbol above 3 would spill into its neighbour.
std::vector<uint8_t> packSymbols(const std::vector<uint8_t>& s) {
    std::vector<uint8_t> out((s.size() + 3) / 4, 0);
    for (size_t i = 0; i < s.size(); i++) out[i / 4] |= uint8_t(s[i] << (i % 4 * 2));
    return out;
}
// Values follow each other without padding, lowest bit first, and bits above the width are
// dropped. Three values of 3 bits, 5, 7 and 1, take nine bits and give the bytes 125 and 0.
std::vector<uint8_t> packValues(const std::vector<uint32_t>& v, int bits) {
    std::vector<uint8_t> out((v.size() * bits + 7) / 8, 0);
    for (size_t i = 0; i < v.size(); i++)
        for (int b = 0; b < bits; b++)
            if (v[i] >> b & 1) out[(i * bits + b) / 8] |= uint8_t(1 << ((i * bits + b) % 8));
    return out;
}

TEST(WaveletDecode, ExpandCoefficients) {
    const ExpandCase cases[] = {
        {"plain", {2, 3, 0, 2}, {5, 7, 1}, 3, 6, {5, -7, 0, 1}},
        {"run of 3", {2, 1, 0, 3}, {4, 2, 6}, 3, 8, {4, 0, 0, 0, -6}},
        {"run high part", {1, 2, 2}, {1, 3}, 2, 12, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
        {"run past the end stops", {1, 3, 2}, {3, 5}, 2, 5, {0, 0, 0, 0, 0}},
        {"values exhausted", {2, 2, 2}, {1}, 4, 4, {1}},
        {"run without high part", {2, 1}, {3, 1}, 4, 4, {3}},
        {"symbols exhausted", {2}, {8, 8}, 4, 4, {8}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> out(c.n, 99);
        auto sym = packSymbols(c.symbols);
        auto val = packValues(c.values, c.bits);
        imageExpandCoefficients(sym, uint32_t(c.symbols.size()), val, uint32_t(c.values.size()), c.bits, out);
        for (size_t i = 0; i < c.n; i++) EXPECT_EQ(out[i], i < c.want.size() ? c.want[i] : 0) << c.name << " at " << i;
    }
}

TEST(WaveletDecode, RunOf1024Zeros) {
    std::vector<uint8_t> sym = packSymbols({1, 3, 2});
    // The longest run for 8-bit values: (3 << 8 | 255) + 1 = 1024. The 77 belongs to the symbol
    // after the run.
    std::vector<uint8_t> val = {255, 77};
    std::vector<int32_t> out(1100, 5);
    imageExpandCoefficients(sym, 3, val, 2, 8, out);
    for (int i = 0; i < 1024; i++) ASSERT_EQ(out[i], 0);
    EXPECT_EQ(out[1024], 77);
}

TEST(WaveletDecode, ThreeBitValuesAcrossAByte) {
    // Values 5, 3, 6: the third uses bits 6..8, across bytes 0 and 1.
    std::vector<uint8_t> val = {uint8_t(5 | 3 << 3 | (6 & 3) << 6), uint8_t(6 >> 2)};
    std::vector<uint8_t> sym = packSymbols({2, 2, 2});
    std::vector<int32_t> out(3);
    imageExpandCoefficients(sym, 3, val, 3, 3, out);
    EXPECT_EQ(out, (std::vector<int32_t>{5, 3, 6}));
}

struct ByteCase {
    double v;
    uint8_t want;
};
// Halves go to the even neighbour, so 1.5 and 2.5 both give 2 and 254.5 gives 254. Values outside
// 0 to 255 are held at the ends, and NaN, which fails ordinary comparisons, must still give 0.
TEST(WaveletDecode, SampleToByte) {
    for (ByteCase c : {ByteCase{0.5, 0}, {1.5, 2}, {2.5, 2}, {254.5, 254}, {255.0, 255}, {-3, 0}, {0, 0}, {300, 255},
                       {127.49, 127}, {NAN, 0}})
        EXPECT_EQ(imageSampleToByte(c.v), c.want) << c.v;
}

// A file from hand-made streams.
std::vector<uint8_t> makeFile(int w, int h, int bits, int levels, const std::vector<WaveletChannelStreams>& ch) {
    WaveletHeader header;
    header.width = uint16_t(w);
    header.height = uint16_t(h);
    header.bits = uint8_t(bits);
    header.levels = uint8_t(levels);
    return imageWrite(header, ch);
}

WaveletChannelStreams channel(std::vector<double> tables, std::vector<uint8_t> symbols, std::vector<uint32_t> values,
                              int bits = 8) {
    return {std::move(tables), std::move(symbols), std::move(values), bits};
}

TEST(WaveletDecode, AllZeroFactorsGiveBlack) {
    auto file = makeFile(8, 8, 8, 1, {channel({0, 0, 0}, std::vector<uint8_t>(64, 2), std::vector<uint32_t>(64, 200))});
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    ASSERT_EQ(imageDecode(file, pixels, header), "");
    EXPECT_EQ(pixels, std::vector<uint8_t>(64, 0));
}

TEST(WaveletDecode, ZeroSymbolsGiveBlack) {
    auto file = makeFile(16, 16, 8, 2, {channel({1, 1, 1, 1}, std::vector<uint8_t>(256, 0), {})});
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    ASSERT_EQ(imageDecode(file, pixels, header), "");
    EXPECT_EQ(pixels, std::vector<uint8_t>(256, 0));
}

TEST(WaveletDecode, GreyLumaWithoutDifferencesIsGrey) {
    // 2 x 2, L = 0: the approximation is twice the mean; differences are all zero.
    auto y = channel({1, 1}, {2}, {200});
    auto zero = channel({1, 1}, {}, {});
    auto file = makeFile(2, 2, 24, 0, {y, zero, zero});
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    ASSERT_EQ(imageDecode(file, pixels, header), "");
    ASSERT_EQ(pixels.size(), 16u);
    // Each sample is 200 * kC * kC, about 100. Green is then (100 - 30 - 11) * 1.694915, just
    // under 100, which rounds back to 100.
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(pixels[i * 4], 100);
        EXPECT_EQ(pixels[i * 4 + 1], 100);
        EXPECT_EQ(pixels[i * 4 + 2], 100);
        EXPECT_EQ(pixels[i * 4 + 3], 0);
    }
}

TEST(WaveletDecode, ColourChannelsLandInBlueGreenRedOrder) {
    // A red-difference only picture: R rises, B stays at Y.
    auto y = channel({1, 1}, {2}, {200});
    auto u = channel({1, 1}, {}, {});
    auto v = channel({1, 1}, {2}, {40});
    auto file = makeFile(2, 2, 24, 0, {y, u, v});
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    ASSERT_EQ(imageDecode(file, pixels, header), "");
    // V is about 20 and Y about 100, which gives r = 122.8, b = 100 and g = 88.4, stored as the
    // bytes 100, 88, 123.
    double V = 40 * kC * kC, Y = 200 * kC * kC;
    double r = Y + 1.140251 * V, b = Y, g = (Y - 0.3 * r - 0.11 * b) * 1.694915;
    EXPECT_EQ(pixels[0], imageSampleToByte(b));
    EXPECT_EQ(pixels[1], imageSampleToByte(g));
    EXPECT_EQ(pixels[2], imageSampleToByte(r));
}

TEST(WaveletDecode, DecodesLikeTheRulesOnRandomPictures) {
    struct Size { int w, h, levels, bits; };
    for (Size s : {Size{4, 16, 1, 8}, Size{32, 32, 3, 24}, Size{64, 16, 2, 8}}) {
        int channels = s.bits == 8 ? 1 : 3;
        std::vector<WaveletChannelStreams> ch;
        std::vector<std::vector<double>> planes;
        for (int c = 0; c < channels; c++) {
            auto coeff = randomCoefficients(s.w, s.h, uint32_t(c * 7 + s.w));
            WaveletChannelStreams st;
            st.valueBits = 7;
            for (int k = 0; k < s.levels + 2; k++) st.tables.push_back(0.5 + 0.25 * k);
            for (int32_t v : coeff) {
                st.symbols.push_back(v == 0 ? 0 : v > 0 ? 2 : 3);
                if (v) st.values.push_back(uint32_t(std::abs(v)));
            }
            auto plane = refDequantize(coeff, st.tables, s.w, s.h, s.levels);
            refInverse(plane, s.w, s.w, s.h, s.levels + 1);
            planes.push_back(plane);
            ch.push_back(st);
        }
        auto file = makeFile(s.w, s.h, s.bits, s.levels, ch);
        std::vector<uint8_t> pixels;
        WaveletHeader header;
        ASSERT_EQ(imageDecode(file, pixels, header), "");
        EXPECT_EQ(header.width, s.w);
        for (size_t i = 0; i < size_t(s.w) * s.h; i++) {
            if (channels == 1) {
                ASSERT_EQ(pixels[i], imageSampleToByte(planes[0][i])) << i;
                continue;
            }
            // Red and blue come first because green is derived from them. The expressions have to
            // stay grouped as they are, since a tiny difference can move a sample across a
            // rounding limit.
            double r = planes[0][i] + 1.140251 * planes[2][i];
            double b = planes[0][i] + 2.028398 * planes[1][i];
            double g = (planes[0][i] - 0.3 * r - 0.11 * b) * 1.694915;
            ASSERT_EQ(pixels[i * 4], imageSampleToByte(b));
            ASSERT_EQ(pixels[i * 4 + 1], imageSampleToByte(g));
            ASSERT_EQ(pixels[i * 4 + 2], imageSampleToByte(r));
        }
    }
}

// Random pictures coded with runs as well as single symbols, decoded with both vector widths
// of the inverse transform: each must match the rules exactly.
TEST(WaveletDecode, FastPathsMatchTheRulesOnManyRandomPictures) {
    std::mt19937 rng(2024);
    for (int picture = 0; picture < 60; picture++) {
        // Both sides are multiples of 2^(levels + 1), from 2 for no levels to 16 for three, so
        // that each pass halves them evenly.
        int levels = int(rng() % 4), block = 1 << (levels + 1);
        int w = block * int(1 + rng() % (48 / block + 1)), h = block * int(1 + rng() % (48 / block + 1));
        int bits = rng() % 2 ? 24 : 8, channels = bits == 8 ? 1 : 3;
        std::vector<WaveletChannelStreams> ch;
        std::vector<std::vector<double>> planes;
        for (int c = 0; c < channels; c++) {
            WaveletChannelStreams st;
            st.valueBits = int(3 + rng() % 6);
            for (int k = 0; k < levels + 2; k++)
                st.tables.push_back(k == 0 && picture % 7 == 0 ? 0.0 : 0.3 + 0.1 * (rng() % 20));
            auto coeff = randomCoefficients(w, h, rng());
            for (auto& v : coeff) v = std::clamp(v, -(1 << st.valueBits) + 1, (1 << st.valueBits) - 1);
            // Stretches of zeros longer than 3 go out as runs (high part, then low part).
            for (size_t i = 0; i < coeff.size();) {
                size_t zeros = 0;
                // A run stores its length less one in two high bits and valueBits low bits, so
                // 3-bit values allow at most 4 << 3 = 32 zeros.
                const size_t longest = size_t(4) << st.valueBits;
                while (i + zeros < coeff.size() && coeff[i + zeros] == 0 && zeros < longest) zeros++;
                if (zeros > 3) {
                    st.symbols.push_back(1);
                    // For 20 zeros and 3 bits, 19 splits into 2 and 3, and the decoder gets back
                    // (2 << 3 | 3) + 1 = 20.
                    st.symbols.push_back(uint8_t((zeros - 1) >> st.valueBits));
                    st.values.push_back(uint32_t((zeros - 1) & ((1u << st.valueBits) - 1)));
                    i += zeros;
                    continue;
                }
                int32_t v = coeff[i++];
                st.symbols.push_back(v == 0 ? 0 : v > 0 ? 2 : 3);
                if (v) st.values.push_back(uint32_t(std::abs(v)));
            }
            auto plane = refDequantize(coeff, st.tables, w, h, levels);
            refInverse(plane, w, w, h, levels + 1);
            planes.push_back(plane);
            ch.push_back(st);
        }
        auto file = makeFile(w, h, bits, levels, ch);
        for (bool wide : {false, true}) {
            waveletDecoderState().wideVectors = wide;
            std::vector<uint8_t> pixels;
            WaveletHeader header;
            ASSERT_EQ(imageDecode(file, pixels, header), "");
            for (size_t i = 0; i < size_t(w) * h; i++) {
                if (channels == 1) {
                    ASSERT_EQ(pixels[i], imageSampleToByte(planes[0][i])) << picture << " wide " << wide << " at " << i;
                    continue;
                }
                double r = planes[0][i] + 1.140251 * planes[2][i];
                double b = planes[0][i] + 2.028398 * planes[1][i];
                double g = (planes[0][i] - 0.3 * r - 0.11 * b) * 1.694915;
                const uint8_t want[4] = {imageSampleToByte(b), imageSampleToByte(g), imageSampleToByte(r), 0};
                ASSERT_EQ(std::memcmp(&pixels[i * 4], want, 4), 0) << picture << " wide " << wide << " at " << i;
            }
        }
        waveletDecoderReset(waveletDecoderState());
    }
}

TEST(WaveletDecode, DamagedFilesDecodeNothing) {
    auto good = makeFile(16, 16, 8, 2, {channel({1, 1, 1, 1}, std::vector<uint8_t>(40, 2), std::vector<uint32_t>(40, 9))});
    struct Damage {
        const char* name;
        size_t offset;
        uint8_t value;
        size_t truncate;  // 0 = keep the size
    };
    const Damage cases[] = {
        {"bits 16", 7, 16, 0},          {"bits 0", 7, 0, 0},          {"levels 17", 8, 17, 0},
        {"levels 3 on 16 pixels", 8, 3, 0}, {"width 0", 3, 0, 0},     {"width 20", 3, 20, 0},
        {"value width 0", 33, 0, 0},    {"value width 9", 33, 9, 0},  {"huge symbol count", 12, 0x70, 0},
        {"truncated streams", 0, 0, 40 + 70}, {"truncated header", 0, 0, 20}, {"empty", 0, 0, 1},
    };
    for (const auto& d : cases) {
        auto file = good;
        // Sizes are stored one higher than meant because 0 keeps the file whole: 1 cuts it to
        // nothing and 20 leaves 19 bytes.
        if (d.truncate) file.resize(d.truncate - 1);
        else file[d.offset] = d.value;
        if (std::string(d.name) == "width 0") file[4] = 0;
        // The fill of three sevens shows whether a refused file has touched the caller's picture.
        std::vector<uint8_t> pixels(3, 7);
        WaveletHeader header;
        EXPECT_NE(imageDecode(file, pixels, header), "") << d.name;
        EXPECT_EQ(pixels, std::vector<uint8_t>(3, 7)) << d.name;
    }
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    EXPECT_EQ(imageDecode(good, pixels, header), "");
    EXPECT_EQ(pixels.size(), 256u);
}

}  // namespace
