// Rate against quality of the picture encoder, side by side with JPEG (libjpeg-turbo's cjpeg and
// djpeg). Sizes are as the show's archive stores a member: deflated (the pack tool's own
// deflate, checkpoints and all), for both formats. For each picture both encoders' quality is
// searched for the two settings that bracket 0.5, 1 and 2 bits per pixel, and PSNR (over red,
// green and blue) and SSIM are interpolated at exactly that rate, so the comparison is at the
// same size. The counters give both and the gap in dB (positive: JPEG is ahead).
//
// Photographs come from the mate-backgrounds package (installed by scripts/install-deps): one
// set tunes the encoder, the other is kept aside and only measured. Hard-edged graphics are
// drawn here and taken from the show's own pictures. A missing package or cjpeg skips those
// benchmarks. The Summary benchmarks give each set's mean and worst gap.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <tuple>

#include "pack/archive_tool.h"
#include "texture/png_file.h"
#include "texture/wavelet_encode.h"
#include "texture_pictures.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRates[] = {0.5, 1.0, 2.0};
const char* const kRateNames[] = {"0.5", "1", "2"};
constexpr int kCrop = 512;
const fs::path kPhotoDir = "/usr/share/backgrounds/mate/nature";
// Photographs the encoder was tuned on; the others are kept for measuring only.
const char* const kTuneSet[] = {"Aqua", "Dune", "Garden", "LadyBird", "Storm", "Wood"};
const char* const kHeldOutSet[] = {"Blinds", "FreshFlower", "GreenMeadow", "RainDrops", "TwoWings", "YellowFlower"};

struct Picture {
    std::string name;
    int width = 0, height = 0, channels = 3;
    std::vector<uint8_t> pixels;
};

struct Scratch {
    fs::path dir = fs::temp_directory_path() / ("tovexa-rate-bench-" + std::to_string(getpid()));
    Scratch() { fs::create_directories(dir); }
    ~Scratch() { fs::remove_all(dir); }
};
Scratch& scratch() {
    static Scratch s;
    return s;
}

std::vector<uint8_t> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

size_t deflatedSize(const std::vector<uint8_t>& bytes) {
    std::vector<InflateCheckpoint> checkpoints;
    return packDeflateWithCheckpoints(bytes, PackBuildOptions{}.checkpointEvery, checkpoints).size();
}

// A binary PPM or PGM as djpeg writes it (maxval 255); false when it is anything else.
bool readPnm(const fs::path& path, Picture& p) {
    auto bytes = readAll(path);
    size_t at = 0;
    auto token = [&]() {
        while (at < bytes.size() && std::isspace(bytes[at])) at++;
        std::string t;
        while (at < bytes.size() && !std::isspace(bytes[at])) t += char(bytes[at++]);
        return t;
    };
    std::string magic = token();
    if (magic != "P6" && magic != "P5") return false;
    p.channels = magic == "P6" ? 3 : 1;
    p.width = std::atoi(token().c_str());
    p.height = std::atoi(token().c_str());
    if (token() != "255" || p.width <= 0 || p.height <= 0) return false;
    at++;
    size_t need = size_t(p.width) * p.height * p.channels;
    if (bytes.size() < at + need) return false;
    p.pixels.assign(bytes.begin() + ptrdiff_t(at), bytes.begin() + ptrdiff_t(at + need));
    return true;
}

void writePnm(const fs::path& path, const Picture& p) {
    std::ofstream out(path, std::ios::binary);
    out << (p.channels == 3 ? "P6\n" : "P5\n") << p.width << " " << p.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.pixels.data()), std::streamsize(p.pixels.size()));
}

Picture crop(const Picture& p, int size) {
    Picture c{p.name, size, size, p.channels, std::vector<uint8_t>(size_t(size) * size * p.channels)};
    int x0 = (p.width - size) / 2, y0 = (p.height - size) / 2;
    for (int y = 0; y < size; y++)
        std::copy_n(p.pixels.data() + (size_t(y0 + y) * p.width + x0) * p.channels, size_t(size) * p.channels,
                    c.pixels.data() + size_t(y) * size * p.channels);
    return c;
}

Picture toGrey(const Picture& p) {
    Picture g{p.name + "-grey", p.width, p.height, 1, std::vector<uint8_t>(size_t(p.width) * p.height)};
    for (size_t i = 0; i < g.pixels.size(); i++)
        g.pixels[i] = imageSampleToByte(0.3 * p.pixels[i * 3] + 0.59 * p.pixels[i * 3 + 1] + 0.11 * p.pixels[i * 3 + 2]);
    return g;
}

// A photograph scaled down by djpeg (which also softens the source's own JPEG blocks) to the
// smallest size that still holds the crop, then its middle kCrop x kCrop.
bool photo(const std::string& name, Picture& out) {
    fs::path src = kPhotoDir / (name + ".jpg"), ppm = scratch().dir / ("src-" + name + ".ppm");
    for (int scale = 1; scale <= 8; scale++) {
        std::string cmd = "djpeg -scale " + std::to_string(scale) + "/8 -outfile '" + ppm.string() + "' '" +
                          src.string() + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) return false;
        Picture p;
        if (!readPnm(ppm, p) || p.channels != 3) return false;
        if (p.width >= kCrop && p.height >= kCrop) {
            p.name = name;
            out = crop(p, kCrop);
            return true;
        }
    }
    return false;
}

Picture generated(const std::string& name, int size, const std::function<void(int, int, double*)>& pixel) {
    Picture p{name, size, size, 3, std::vector<uint8_t>(size_t(size) * size * 3)};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            double c[3];
            pixel(x, y, c);
            for (int k = 0; k < 3; k++) p.pixels[(size_t(y) * size + x) * 3 + k] = uint8_t(std::clamp(c[k], 0.0, 255.0));
        }
    return p;
}

// SSIM (Gaussian window of sigma 1.5, 11 taps), the mean over all channels.
double ssim(const uint8_t* a, const uint8_t* b, int w, int h, int channels) {
    double g[11], sum = 0;
    for (int i = 0; i < 11; i++) sum += g[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
    for (double& v : g) v /= sum;
    auto blur = [&](std::vector<double>& p) {
        std::vector<double> t(p.size());
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                double s = 0;
                for (int i = 0; i < 11; i++) s += g[i] * p[size_t(y) * w + std::clamp(x + i - 5, 0, w - 1)];
                t[size_t(y) * w + x] = s;
            }
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                double s = 0;
                for (int i = 0; i < 11; i++) s += g[i] * t[size_t(std::clamp(y + i - 5, 0, h - 1)) * w + x];
                p[size_t(y) * w + x] = s;
            }
    };
    const double c1 = 6.5025, c2 = 58.5225;  // (0.01 * 255)^2, (0.03 * 255)^2
    const size_t n = size_t(w) * h;
    double total = 0;
    for (int c = 0; c < channels; c++) {
        std::vector<double> mx(n), my(n), xx(n), yy(n), xy(n);
        for (size_t i = 0; i < n; i++) {
            double x = a[i * channels + c], y = b[i * channels + c];
            mx[i] = x, my[i] = y, xx[i] = x * x, yy[i] = y * y, xy[i] = x * y;
        }
        for (auto* p : {&mx, &my, &xx, &yy, &xy}) blur(*p);
        double s = 0;
        for (size_t i = 0; i < n; i++) {
            double vx = xx[i] - mx[i] * mx[i], vy = yy[i] - my[i] * my[i], cv = xy[i] - mx[i] * my[i];
            s += (2 * mx[i] * my[i] + c1) * (2 * cv + c2) / ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
        }
        total += s / double(n);
    }
    return total / channels;
}

// One coded version of a picture: its deflated rate and what it looks like (SSIM is measured
// only for the two versions around a rate: decoded keeps the pixels until then).
struct Point {
    double bpp = 0, psnr = 0, ssim = -1;
    bool ok = false;
    std::vector<uint8_t> decoded;
};

Point waveletAt(const Picture& p, int quality, double* seconds = nullptr, bool fast = false) {
    WaveletEncodeOptions options;
    options.quality = quality;
    options.fast = fast;
    auto start = std::chrono::steady_clock::now();
    WaveletEncodeResult r = imageEncode(p.pixels.data(), p.width, p.height, p.channels, options);
    if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Point pt;
    if (!r.error.empty()) return pt;
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    if (!imageDecode(r.bytes, pixels, header).empty()) return pt;
    std::vector<uint8_t> got(p.pixels.size());
    for (size_t i = 0; i < size_t(p.width) * p.height; i++)
        for (int c = 0; c < p.channels; c++) got[i * p.channels + c] = p.channels == 1 ? pixels[i] : pixels[i * 4 + 2 - c];
    pt.bpp = double(deflatedSize(r.bytes)) * 8 / (double(p.width) * p.height);
    pt.psnr = imagePsnr(p.pixels.data(), got.data(), got.size());
    pt.decoded = std::move(got);
    pt.ok = true;
    return pt;
}

Point jpegAt(const Picture& p, int quality) {
    fs::path in = scratch().dir / (p.channels == 3 ? "in.ppm" : "in.pgm"), jpg = scratch().dir / "out.jpg",
             back = scratch().dir / "back.pnm";
    writePnm(in, p);
    std::string cmd = "cjpeg -quality " + std::to_string(quality) + " -optimize -outfile '" + jpg.string() + "' '" +
                      in.string() + "' 2>/dev/null && djpeg -outfile '" + back.string() + "' '" + jpg.string() + "'";
    Point pt;
    Picture decoded;
    if (std::system(cmd.c_str()) != 0 || !readPnm(back, decoded) || decoded.pixels.size() != p.pixels.size())
        return pt;
    pt.bpp = double(deflatedSize(readAll(jpg))) * 8 / (double(p.width) * p.height);
    pt.psnr = imagePsnr(p.pixels.data(), decoded.pixels.data(), p.pixels.size());
    pt.decoded = std::move(decoded.pixels);
    pt.ok = true;
    return pt;
}

// Quality and size at a target rate: the two qualities around it (size grows with quality) and
// the quality figures interpolated linearly in the rate between them. ok is false when the
// codec cannot reach the rate at any quality. seen keeps the codings already made.
Point atRate(const Picture& p, const std::function<Point(int)>& code, std::map<int, Point>& seen, double rate) {
    auto at = [&](int q) -> const Point& {
        auto it = seen.find(q);
        return it != seen.end() ? it->second : seen[q] = code(q);
    };
    int lo = 1, hi = 100;
    if (!at(lo).ok || at(lo).bpp > rate || at(hi).bpp < rate) return {};
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        (at(mid).bpp <= rate ? lo : hi) = mid;
    }
    Point &a = seen[lo], &b = seen[hi];
    for (Point* pt : {&a, &b})
        if (pt->ssim < 0) pt->ssim = ssim(p.pixels.data(), pt->decoded.data(), p.width, p.height, p.channels);
    double t = b.bpp > a.bpp ? (rate - a.bpp) / (b.bpp - a.bpp) : 0;
    t = std::clamp(t, 0.0, 1.0);
    return {rate, a.psnr + t * (b.psnr - a.psnr), a.ssim + t * (b.ssim - a.ssim), true, {}};
}

struct Gaps {
    std::vector<double> psnr[3], ssim[3];
};
std::map<std::string, Gaps>& gaps() {
    static std::map<std::string, Gaps> g;
    return g;
}

bool haveJpegTools() {
    static bool have = std::system("command -v cjpeg >/dev/null && command -v djpeg >/dev/null") == 0;
    return have;
}

void BM_Rate(benchmark::State& state, const std::string& set, const std::function<bool(Picture&)>& load) {
    Picture p;
    if (!haveJpegTools()) return state.SkipWithError("cjpeg or djpeg missing (libjpeg-turbo-progs)");
    if (!load(p)) return state.SkipWithError("picture missing (mate-backgrounds, or the show's pictures not built)");
    for (auto _ : state) {
        std::map<int, Point> waveletSeen, jpegSeen;  // per quality, shared by the three rates
        for (int r = 0; r < 3; r++) {
            Point w = atRate(p, [&](int q) { return waveletAt(p, q); }, waveletSeen, kRates[r]);
            Point j = atRate(p, [&](int q) { return jpegAt(p, q); }, jpegSeen, kRates[r]);
            std::string at = std::string("@") + kRateNames[r];
            if (!w.ok || !j.ok) continue;  // a flat picture may never get that large
            state.counters["psnr" + at] = w.psnr;
            state.counters["jpeg_psnr" + at] = j.psnr;
            state.counters["gap_db" + at] = j.psnr - w.psnr;
            state.counters["ssim" + at] = w.ssim;
            state.counters["jpeg_ssim" + at] = j.ssim;
            gaps()[set].psnr[r].push_back(j.psnr - w.psnr);
            gaps()[set].ssim[r].push_back(j.ssim - w.ssim);
        }
    }
}

// Each set's mean and worst PSNR gap and mean SSIM gap at every rate (positive: JPEG ahead).
void BM_Summary(benchmark::State& state, const std::string& set) {
    for (auto _ : state) {
    }
    const Gaps& g = gaps()[set];
    if (g.psnr[1].empty()) return state.SkipWithError("no pictures measured");
    for (int r = 0; r < 3; r++) {
        if (g.psnr[r].empty()) continue;
        double mean = 0, worst = -1e9, ssimMean = 0;
        for (double v : g.psnr[r]) mean += v, worst = std::max(worst, v);
        for (double v : g.ssim[r]) ssimMean += v;
        std::string at = std::string("@") + kRateNames[r];
        state.counters["mean_gap_db" + at] = mean / double(g.psnr[r].size());
        state.counters["worst_gap_db" + at] = worst;
        state.counters["mean_ssim_gap" + at] = ssimMean / double(g.ssim[r].size());
    }
}

// Encoding time of a 512 x 512 colour photograph at the show's quality (as the archive build and,
// fast, as --watch encode), at a high quality (where the encodes of several qualities are
// compared), and cjpeg beside them. quality 0: cjpeg.
void BM_EncodeTime(benchmark::State& state, int quality, bool fast) {
    Picture p;
    if (!photo(kTuneSet[0], p)) return state.SkipWithError("photograph missing (mate-backgrounds)");
    for (auto _ : state) {
        if (quality == 0) jpegAt(p, 90);
        else waveletAt(p, quality, nullptr, fast);
    }
}

const bool kRegistered = [] {
    auto add = [](const std::string& set, const std::string& name, std::function<bool(Picture&)> load) {
        benchmark::RegisterBenchmark(("BM_Rate/" + set + "/" + name).c_str(),
                                     [set, load](benchmark::State& s) { BM_Rate(s, set, load); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    for (const auto& [set, names] : {std::pair{std::string("tune"), std::vector<const char*>(std::begin(kTuneSet), std::end(kTuneSet))},
                                     std::pair{std::string("heldout"), std::vector<const char*>(std::begin(kHeldOutSet), std::end(kHeldOutSet))}}) {
        for (const char* n : names) add(set, n, [n = std::string(n)](Picture& p) { return photo(n, p); });
        // One grey photograph per set.
        add(set, std::string(names[1]) + "-grey",
            [n = std::string(names[1])](Picture& p) { return photo(n, p) && (p = toGrey(p), true); });
    }
    add("graphics", "drawn", [](Picture& p) {
        p = generated("drawn", 256, benchDrawnGraphic);
        return true;
    });
    // The show's own pictures, from the PNG sources the build draws (next to this program).
    fs::path png = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "demo" / "pictures" / "png";
    for (const char* name : {"tiles", "logo", "metal", "landscape"}) {
        add(std::string(name) == "metal" || std::string(name) == "landscape" ? "show" : "graphics", name,
            [path = png / (std::string(name) + ".png"), name = std::string(name)](Picture& p) {
                PngImage image;
                if (!pngRead(path.string(), image) || (image.channels != 3 && image.channels != 1)) return false;
                p = {name, image.width, image.height, image.channels, image.pixels};
                return true;
            });
    }
    for (const char* set : {"tune", "heldout", "graphics", "show"})
        benchmark::RegisterBenchmark((std::string("BM_Summary/") + set).c_str(),
                                     [set = std::string(set)](benchmark::State& s) { BM_Summary(s, set); })
            ->Iterations(1);
    for (auto [name, quality, fast] : {std::tuple{"wavelet_q85", 85, false}, std::tuple{"wavelet_q85_fast", 85, true},
                                       std::tuple{"wavelet_q95", 95, false}, std::tuple{"cjpeg_q90", 0, false}})
        benchmark::RegisterBenchmark((std::string("BM_EncodeTime/") + name).c_str(),
                                     [quality, fast](benchmark::State& s) { BM_EncodeTime(s, quality, fast); })
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
