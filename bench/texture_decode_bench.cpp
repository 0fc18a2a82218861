// Decoding a 512 x 512 colour picture: imageLoad (through the pack layer, from a loose file)
// against libpng reading the same pixels stored as PNG, and both again from memory. Argument 1
// is a photograph-like picture with grain, 0 the same without grain (smooth pictures are where
// PNG does best). Compare the times of one argument; the ratio is the figure of merit.
#include <benchmark/benchmark.h>
#include <png.h>  // png_image_begin_read_from_memory: the peer decoder

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "pack/pack.h"
#include "texture/png_file.h"
#include "texture/wavelet_encode.h"
#include "texture/wavelet_internal.h"
#include "texture_pictures.h"

namespace {

// A photograph-like picture: smooth light, value-noise texture at several scales, hard edges,
// and, with grain on, the fine noise every photograph has.
std::vector<uint8_t> photoLike(int size, bool grain) {
    std::vector<uint8_t> rgb(size_t(size) * size * 3);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double n = 0, amp = 0.5;
            for (int o = 0; o < 6; o++, amp *= 0.5) n += amp * benchValueNoise(x, y, 128 >> o, uint32_t(o));
            double light = 0.6 + 0.4 * std::sin(x * 0.01) * std::cos(y * 0.013);
            bool object = std::hypot(x - size * 0.6, y - size * 0.4) < size * 0.2;
            double r = object ? 200 * n + 40 : 90 + 120 * n * light;
            double g = object ? 60 + 50 * n : 100 + 100 * n * light;
            double b = object ? 40 : 150 * light + 60 * n;
            if (grain) {
                double n = benchGrain(x, y, true);
                r += n;
                g += n;
                b += n;
            }
            uint8_t* p = &rgb[(size_t(y) * size + x) * 3];
            p[0] = uint8_t(std::clamp(r, 0.0, 255.0));
            p[1] = uint8_t(std::clamp(g, 0.0, 255.0));
            p[2] = uint8_t(std::clamp(b, 0.0, 255.0));
        }
    return rgb;
}

// The picture of one run in both formats: in memory, and as files in a scratch folder that is
// the working directory (imageLoad finds loose files there).
struct Files {
    std::filesystem::path dir;
    std::vector<uint8_t> wavelet, png;
    explicit Files(bool grain) {
        dir = std::filesystem::temp_directory_path() /
              ("tovexa-decode-bench-" + std::to_string(getpid()) + (grain ? "-grain" : "-smooth"));
        std::filesystem::create_directories(dir);
        auto rgb = photoLike(512, grain);
        WaveletEncodeOptions options;
        options.quality = 85;
        wavelet = imageEncode(rgb.data(), 512, 512, 3, options).bytes;
        std::ofstream(dir / "picture.pic", std::ios::binary)
            .write(reinterpret_cast<const char*>(wavelet.data()), std::streamsize(wavelet.size()));
        PngImage image{512, 512, 3, rgb};
        pngWrite((dir / "picture.png").string(), image);
        std::ifstream in(dir / "picture.png", std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~Files() { std::filesystem::remove_all(dir); }
};

// state.range(0): 1 with grain, 0 smooth.
Files& files(const benchmark::State& state) {
    static Files grain(true), smooth(false);
    Files& f = state.range(0) ? grain : smooth;
    std::filesystem::current_path(f.dir);
    return f;
}

void BM_ImageLoad(benchmark::State& state) {
    Files& f = files(state);
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    for (auto _ : state) {
        imageLoad("PICTURE.PIC", pixels, header);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["bytes"] = double(f.wavelet.size());
}

void BM_LibpngReadFile(benchmark::State& state) {
    Files& f = files(state);
    PngImage image;
    for (auto _ : state) {
        pngRead("picture.png", image);
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["bytes"] = double(f.png.size());
}

void BM_ImageDecodeMemory(benchmark::State& state) {
    Files& f = files(state);
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    for (auto _ : state) {
        imageDecode(f.wavelet, pixels, header);
        benchmark::DoNotOptimize(pixels.data());
    }
}

void BM_LibpngDecodeMemory(benchmark::State& state) {
    Files& f = files(state);
    std::vector<uint8_t> pixels(512 * 512 * 3);
    for (auto _ : state) {
        png_image png;
        std::memset(&png, 0, sizeof png);
        png.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&png, f.png.data(), f.png.size());
        png.format = PNG_FORMAT_RGB;
        png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_ImageLoad)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngReadFile)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageDecodeMemory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngDecodeMemory)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
