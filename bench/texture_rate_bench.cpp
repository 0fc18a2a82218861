// Rate against quality of the picture encoder, with JPEG (libjpeg-turbo's cjpeg and djpeg) at the
// same file size as the peer. For each picture the encoder's quality is searched for the finest
// that stays at or below 1 bit per pixel; JPEG gets the finest quality that is no larger. The
// counters give both PSNRs (over red, green and blue) and the gap in dB; bpp_deflated is the
// size the picture takes in the show's archive, whose members are deflated.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>  // compress2: the size of a picture inside the deflated archive

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "texture/png_file.h"
#include "texture_pictures.h"
#include "texture/wavelet_encode.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

Picture generated(const std::string& name, int size, const std::function<void(int, int, double*)>& pixel) {
    Picture p{name, size, size, std::vector<uint8_t>(size_t(size) * size * 3)};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double c[3];
            pixel(x, y, c);
            for (int k = 0; k < 3; k++) p.rgb[(size_t(y) * size + x) * 3 + k] = uint8_t(std::clamp(c[k], 0.0, 255.0));
        }
    return p;
}

std::vector<Picture> pictures() {
    std::vector<Picture> out;
    // Photograph-like: lit value-noise landscape with an object and film grain.
    out.push_back(generated("photo", 512, [](int x, int y, double* c) {
        double n = 0, amp = 0.5;
        for (int o = 0; o < 7; o++, amp *= 0.5) n += amp * benchValueNoise(x, y, 256 >> o, uint32_t(o));
        double light = 0.6 + 0.4 * std::sin(x * 0.01) * std::cos(y * 0.013);
        bool object = std::hypot(x - 300, y - 200) < 100;
        double grain = benchGrain(x, y);
        c[0] = (object ? 200 * n + 40 : 90 + 120 * n * light) + grain;
        c[1] = (object ? 60 + 50 * n : 100 + 100 * n * light) + grain;
        c[2] = (object ? 40 : 150 * light + 60 * n) + grain;
    }));
    // Graphics: flat areas, hard edges and thin lines.
    out.push_back(generated("graphics", 256, [](int x, int y, double* c) {
        bool stripe = (x / 16 + y / 16) % 2 == 0;
        bool line = x % 32 == 0 || y % 32 == 0;
        double glow = 255 * std::exp(-(std::pow(x - 128, 2) + std::pow(y - 128, 2)) / 2000.0);
        c[0] = line ? 255 : stripe ? 200 : glow;
        c[1] = line ? 255 : stripe ? 60 : glow * 0.6;
        c[2] = line ? 255 : stripe ? 30 : 80;
    }));
    // The show's own pictures, from the PNG sources the build draws (next to this program).
    fs::path png = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "demo" / "pictures" / "png";
    for (const char* name : {"landscape", "nebula", "metal", "tiles"}) {
        PngImage image;
        if (!pngRead((png / (std::string(name) + ".png")).string(), image) || image.channels != 3) continue;
        out.push_back({std::string("show-") + name, image.width, image.height, image.pixels});
    }
    return out;
}

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("tovexa-rate-bench-" + std::to_string(getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
};

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// JPEG of the picture at a quality: its size, and the PSNR of what djpeg makes of it.
bool jpegAt(const Picture& p, const fs::path& dir, int quality, size_t& size, double& psnr) {
    fs::path ppm = dir / "in.ppm", jpg = dir / "out.jpg", back = dir / "back.ppm";
    if (!fs::exists(ppm)) {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << p.width << " " << p.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    }
    std::string cmd = "cjpeg -quality " + std::to_string(quality) + " -optimize -outfile '" + jpg.string() + "' '" +
                      ppm.string() + "' && djpeg -outfile '" + back.string() + "' '" + jpg.string() + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    size = size_t(fs::file_size(jpg));
    auto decoded = readAll(back);
    if (decoded.size() < p.rgb.size()) return false;
    psnr = imagePsnr(p.rgb.data(), decoded.data() + (decoded.size() - p.rgb.size()), p.rgb.size());
    return true;
}

void BM_RateAtOneBitPerPixel(benchmark::State& state, const Picture& p) {
    Scratch scratch;
    fs::remove(scratch.dir / "in.ppm");
    const double pixels = double(p.width) * p.height;
    WaveletEncodeResult best;
    int bestQuality = 0;
    for (auto _ : state) {
        // The finest quality at or below 1 bit per pixel (size grows with quality).
        int lo = 1, hi = 100;
        while (lo <= hi) {
            int q = (lo + hi) / 2;
            WaveletEncodeOptions options;
            options.quality = q;
            WaveletEncodeResult r = imageEncode(p.rgb.data(), p.width, p.height, 3, options);
            if (r.bitsPerPixel <= 1.0) {
                best = std::move(r);
                bestQuality = q;
                lo = q + 1;
            } else {
                hi = q - 1;
            }
        }
    }
    if (!bestQuality) {
        state.SkipWithError("no quality reaches 1 bit per pixel");
        return;
    }
    size_t jpegSize = 0;
    double jpegPsnr = 0;
    for (int q = 100; q >= 1; q -= (q > 20 ? 1 : 2)) {
        size_t size;
        double psnr;
        if (!jpegAt(p, scratch.dir, q, size, psnr)) {
            state.SkipWithError("cjpeg or djpeg failed (libjpeg-turbo-progs)");
            return;
        }
        if (size <= best.bytes.size()) {
            jpegSize = size;
            jpegPsnr = psnr;
            break;
        }
    }
    uLongf deflated = compressBound(uLong(best.bytes.size()));
    std::vector<uint8_t> packed(deflated);
    compress2(packed.data(), &deflated, best.bytes.data(), uLong(best.bytes.size()), 9);
    state.counters["quality"] = bestQuality;
    state.counters["bpp"] = best.bitsPerPixel;
    state.counters["psnr"] = best.psnr;
    state.counters["bpp_deflated"] = double(deflated) * 8 / pixels;
    state.counters["jpeg_bpp"] = double(jpegSize) * 8 / pixels;
    state.counters["jpeg_psnr"] = jpegPsnr;
    state.counters["gap_db"] = jpegPsnr - best.psnr;
}

const bool kRegistered = [] {
    static std::vector<Picture> all = pictures();
    for (const Picture& p : all)
        benchmark::RegisterBenchmark(("BM_RateAtOneBitPerPixel/" + p.name).c_str(),
                                     [&p](benchmark::State& s) { BM_RateAtOneBitPerPixel(s, p); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
