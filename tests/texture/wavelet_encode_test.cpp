// The picture encoder: round trips through the player's decoder, the quality scale, options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <tuple>

#include <unistd.h>  // getpid
#include <zlib.h>  // the archive's deflate, to check the reported rate

#include "../../bench/texture_pictures.h"  // the rate benchmark's drawn graphic
#include "texture/png_file.h"
#include "texture/wavelet_encode.h"
#include "texture/wavelet_internal.h"

namespace fs = std::filesystem;

namespace {

// Soft gradients, a hard-edged disc and some noise: a little of what pictures hold.
std::vector<uint8_t> testPicture(int w, int h, int channels, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> p(size_t(w) * h * channels);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < channels; c++) {
                double v = 128 + 90 * std::sin(x * 0.05 * (c + 1)) * std::cos(y * 0.07);
                if ((x - w / 2) * (x - w / 2) + (y - h / 3) * (y - h / 3) < w * h / 16) v = 40.0 * c + 30;
                v += int(rng() % 9) - 4;
                p[(size_t(y) * w + x) * channels + c] = uint8_t(std::clamp(v, 0.0, 255.0));
            }
    return p;
}

// The decoded picture compared with the source, computed here from the file alone.
double decodedPsnr(const WaveletEncodeResult& r, const std::vector<uint8_t>& source, int channels) {
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    EXPECT_EQ(imageDecode(r.bytes, pixels, header), "");
    size_t n = size_t(header.width) * header.height;
    std::vector<uint8_t> got(n * channels);
    for (size_t i = 0; i < n; i++) {
        if (channels == 1) got[i] = pixels[i];
        else
            for (int c = 0; c < 3; c++) got[i * 3 + c] = pixels[i * 4 + 2 - c];
    }
    return imagePsnr(source.data(), got.data(), got.size());
}

TEST(WaveletEncode, RoundTripGivesTheReportedQuality) {
    struct Case { int w, h, channels, quality; };
    for (Case c : {Case{64, 64, 1, 90}, Case{128, 64, 3, 70}, Case{32, 128, 3, 40}, Case{256, 256, 1, 20}}) {
        auto src = testPicture(c.w, c.h, c.channels, uint32_t(c.w + c.quality));
        WaveletEncodeOptions options;
        options.quality = c.quality;
        auto r = imageEncode(src.data(), c.w, c.h, c.channels, options);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.header.bits, c.channels == 1 ? 8 : 24);
        EXPECT_DOUBLE_EQ(decodedPsnr(r, src, c.channels), r.psnr);
        EXPECT_DOUBLE_EQ(r.bitsPerPixel, r.bytes.size() * 8.0 / (c.w * c.h));
        EXPECT_GT(r.psnr, 22.0) << c.w << "x" << c.h << " q" << c.quality;
    }
}

TEST(WaveletEncode, HigherQualityCostsMoreAndLooksBetter) {
    auto src = testPicture(128, 128, 3, 5);
    double lastPsnr = 0, lastBits = 0;
    for (int q : {10, 40, 70, 95}) {
        WaveletEncodeOptions options;
        options.quality = q;
        auto r = imageEncode(src.data(), 128, 128, 3, options);
        ASSERT_EQ(r.error, "");
        EXPECT_GT(r.psnr, lastPsnr) << q;
        EXPECT_GT(r.bitsPerPixel, lastBits) << q;
        lastPsnr = r.psnr;
        lastBits = r.bitsPerPixel;
    }
    EXPECT_GT(lastPsnr, 40.0);
}

TEST(WaveletEncode, FlatPictureIsExactAndTiny) {
    std::vector<uint8_t> src(64 * 64, 77);
    auto r = imageEncode(src.data(), 64, 64, 1, {});
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(std::isinf(r.psnr));
    EXPECT_LT(r.bytes.size(), 200u);
}

// The rate in the archive is what deflating the file gives; zeros stored one symbol each cost
// next to nothing there, so a picture that is mostly flat stays small once deflated.
TEST(WaveletEncode, ArchiveRateIsTheDeflatedFile) {
    std::vector<uint8_t> src(256 * 256, 90);
    auto detail = testPicture(32, 32, 1, 3);
    for (int y = 0; y < 32; y++) std::copy_n(detail.data() + y * 32, 32, src.data() + (100 + y) * 256 + 120);
    auto r = imageEncode(src.data(), 256, 256, 1, {});
    ASSERT_EQ(r.error, "");
    uLongf size = compressBound(uLong(r.bytes.size()));
    std::vector<uint8_t> packed(size);
    ASSERT_EQ(compress2(packed.data(), &size, r.bytes.data(), uLong(r.bytes.size()), 9), Z_OK);
    // compress2 adds a 2-byte header and a 4-byte check to the raw deflate the archive stores.
    EXPECT_NEAR(r.archiveBitsPerPixel, (size - 6) * 8.0 / (256 * 256), 64 * 8.0 / (256 * 256));
    EXPECT_LT(r.archiveBitsPerPixel, 0.2 * r.bitsPerPixel);
    EXPECT_GT(r.psnr, 40.0);
}

TEST(WaveletEncode, GreyOptionAndLevels) {
    auto src = testPicture(64, 32, 3, 9);
    WaveletEncodeOptions options;
    options.grey = true;
    options.levels = 2;
    auto r = imageEncode(src.data(), 64, 32, 3, options);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.header.bits, 8);
    EXPECT_EQ(r.header.levels, 2);
    // Levels as deep as the size allows: 32 = 2^5, so L = 4 gives a 2 x 1 approximation band.
    options.levels = 4;
    EXPECT_EQ(imageEncode(src.data(), 64, 32, 3, options).error, "");
    options.levels = 5;
    EXPECT_NE(imageEncode(src.data(), 64, 32, 3, options).error, "");
    EXPECT_NE(imageEncode(src.data(), 63, 32, 3, {}).error, "");
    EXPECT_NE(imageEncode(src.data(), 64, 32, 2, {}).error, "");
}

}  // namespace

namespace {

struct Graphic {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

bool readGraphic(const std::string& name, const fs::path& path, Graphic& g) {
    PngImage png;
    if (!pngRead(path.string(), png) || png.channels < 3) return false;
    g = {name, png.width, png.height, std::vector<uint8_t>(size_t(png.width) * png.height * 3)};
    for (size_t i = 0; i < size_t(png.width) * png.height; i++)
        std::copy_n(&png.pixels[i * png.channels], 3, &g.rgb[i * 3]);
    return true;
}

// The hard-edged pictures an author meets first: the authoring guide's logo (ffmpeg's test
// pattern), the rate benchmark's drawn graphic, and the sample show's tiles and logo.
std::vector<Graphic> hardEdgedGraphics() {
    std::vector<Graphic> out;
    const fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "hard-edges";
    fs::create_directories(dir);
    // One file per test program: the tests of this file run side by side.
    const std::string testsrc = (dir / ("testsrc-" + std::to_string(getpid()) + ".png")).string();
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=256x256 -frames:v 1 '" + testsrc + "'";
    Graphic g;
    EXPECT_EQ(std::system(command.c_str()), 0);
    if (readGraphic("the guide's logo", testsrc, g)) out.push_back(g);
    fs::remove(testsrc);
    g = {"drawn", 256, 256, std::vector<uint8_t>(256 * 256 * 3)};
    for (int y = 0; y < 256; y++)
        for (int x = 0; x < 256; x++) {
            double c[3];
            benchDrawnGraphic(x, y, c);
            for (int k = 0; k < 3; k++) g.rgb[(size_t(y) * 256 + x) * 3 + k] = uint8_t(std::clamp(c[k], 0.0, 255.0));
        }
    out.push_back(g);
    const fs::path show = fs::path(TOVEXA_BIN_DIR).parent_path() / "demo" / "pictures" / "png";
    for (const char* name : {"tiles", "logo"})
        if (readGraphic(name, show / (std::string(name) + ".png"), g)) out.push_back(g);
    return out;
}

}  // namespace

// The decoder smooths every pair whose detail is 0 towards its neighbours; on flat colours with
// hard edges that smears every edge unless the encoder keeps the pair sharp, picks a depth by
// the picture the decoder makes and mends the pixels that still come out far off. Quality 95
// keeps the edges, in a full and in a fast encode. A higher quality is never a worse picture,
// over the whole scale: below 85 a quality is its rung of five (1, 5, 10, ...), from 85 every
// quality. One picture (the graphics, then a soft picture) in a full or a fast encode.
class QualityScale : public testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(QualityScale, HigherQualityIsNeverAWorsePicture) {
    const auto [index, fast] = GetParam();
    std::vector<Graphic> pictures = hardEdgedGraphics();
    ASSERT_EQ(pictures.size(), 4u) << "the guide's logo (ffmpeg), the drawn graphic, the show's tiles and logo";
    pictures.push_back({"soft gradients and noise", 128, 128, testPicture(128, 128, 3, 11)});
    const Graphic& g = pictures[size_t(index)];
    std::vector<int> qualities{1};
    for (int q = 5; q < 90; q += 5) qualities.push_back(q);
    for (int q = 90; q <= 100; q++) qualities.push_back(q);
    double best = 0, first = 0;
    for (int q : qualities) {
        WaveletEncodeOptions options;
        options.quality = q;
        options.fast = fast;
        auto r = imageEncode(g.rgb.data(), g.width, g.height, 3, options);
        ASSERT_EQ(r.error, "");
        if (q == 50) first = r.psnr;
        if (q == 60) {  // between rungs the rung's picture stands
            options.quality = 62;
            EXPECT_EQ(imageEncode(g.rgb.data(), g.width, g.height, 3, options).bytes, r.bytes) << g.name;
        }
        if (q == 95) {
            EXPECT_GE(r.psnr, 35.0) << g.name;
        }
        if (q == 100) {
            EXPECT_GT(r.psnr, first + 2.0) << g.name << ": quality buys a better picture";
        }
        EXPECT_GE(r.psnr, best) << g.name << " at quality " << q;
        best = std::max(best, r.psnr);
    }
}

namespace {

std::string qualityScaleName(const testing::TestParamInfo<std::tuple<int, bool>>& info) {
    const char* names[] = {"GuideLogo", "Drawn", "Tiles", "ShowLogo", "Soft"};
    return std::string(names[std::get<0>(info.param)]) + (std::get<1>(info.param) ? "Fast" : "Full");
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(WaveletEncode, QualityScale, testing::Combine(testing::Range(0, 5), testing::Bool()),
                         qualityScaleName);

// Live editing takes the fast encode: a single level that still keeps the edges.
TEST(WaveletEncode, FastEncodeKeepsEdgesInOneLevel) {
    for (const Graphic& g : hardEdgedGraphics()) {
        WaveletEncodeOptions options;
        options.quality = 90;
        options.fast = true;
        auto r = imageEncode(g.rgb.data(), g.width, g.height, 3, options);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.header.levels, 0);
        EXPECT_GE(r.psnr, 40.0) << g.name;
        EXPECT_EQ(r.archiveBitsPerPixel, 0.0);
    }
}
