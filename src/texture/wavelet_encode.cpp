// Encoding of wavelet pictures. The quantiser step is uniform over the detail levels (the Haar
// pyramid is orthonormal, so that is what minimises the squared error for a given size); levels
// whose largest coefficient would not fit the channel's value width get a coarser step. The
// value width and the pyramid depth are chosen per channel by trying them, weighing size
// against error.
#include "texture/wavelet_encode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kC = 0.7071067811865476;

// Colour differences and the weight of their errors in red, green and blue together; the
// steps of the three channels scale with 1/sqrt(weight) so they cost the same per bit.
constexpr double kChannelWeight[3] = {3.0, 4.257, 1.636};

void forwardLine(double* line, ptrdiff_t step, int n, double* tmp) {
    int half = n / 2;
    for (int j = 0; j < half; j++) {
        double a = line[2 * j * step], b = line[(2 * j + 1) * step];
        tmp[j] = (a + b) * kC;
        tmp[half + j] = (a - b) * kC;
    }
    for (int i = 0; i < n; i++) line[i * step] = tmp[i];
}

struct LevelMap {
    std::vector<uint8_t> level;  // per coefficient: detail level k, or L + 1 for the approximation
};

LevelMap levelMap(int width, int height, int levels) {
    LevelMap map;
    map.level.resize(size_t(width) * height);
    for (int y = 0; y < height; y++) {
        int ly = imageLineLevel(y, height, levels);
        for (int x = 0; x < width; x++) map.level[size_t(y) * width + x] = uint8_t(std::min(ly, imageLineLevel(x, width, levels)));
    }
    return map;
}

// Zero runs: single 0 symbols while they are cheaper, else run codes of up to 4 * 2^b zeros.
void emitZeros(WaveletChannelStreams& out, uint64_t run) {
    const int b = out.valueBits;
    const uint64_t longest = uint64_t(4) << b;
    while (run > 0) {
        if (2 * run <= uint64_t(4 + b)) {
            out.symbols.insert(out.symbols.end(), size_t(run), 0);
            return;
        }
        uint64_t m = std::min(run, longest);
        out.symbols.push_back(1);
        out.symbols.push_back(uint8_t((m - 1) >> b));
        out.values.push_back(uint32_t((m - 1) & ((uint64_t(1) << b) - 1)));
        run -= m;
    }
}

struct ChannelTrial {
    WaveletChannelStreams streams;
    double cost = std::numeric_limits<double>::infinity();
};

// Quantises a transformed plane with value width b and codes it; cost = squared error +
// lambda * bits.
ChannelTrial quantiseChannel(const std::vector<double>& plane, const LevelMap& map, int levels, int b, double step,
                             double lambda) {
    ChannelTrial trial;
    WaveletChannelStreams& out = trial.streams;
    out.valueBits = b;
    const int approx = levels + 1;
    const double top = double((1u << b) - 1);
    std::vector<double> largest(approx + 1, 0.0);
    for (size_t i = 0; i < plane.size(); i++)
        largest[map.level[i]] = std::max(largest[map.level[i]], std::fabs(plane[i]));
    std::vector<double> steps(approx + 1);
    out.tables.resize(approx + 1);
    for (int k = 0; k <= approx; k++) {
        steps[k] = std::max(step, largest[k] / top);
        out.tables[k] = 1.0 / steps[k];
    }
    double error = 0;
    uint64_t run = 0;
    for (size_t i = 0; i < plane.size(); i++) {
        int k = map.level[i];
        double a = plane[i];
        // A dead zone around 0 in the detail bands: small details cost more than they give.
        double deadZone = k == approx ? 0.0 : 0.22;
        double q = std::floor(std::fabs(a) / steps[k] + 0.5 - deadZone);
        q = std::clamp(q, 0.0, top);
        double back = q * steps[k] * (a < 0 ? -1 : 1);
        error += (a - back) * (a - back);
        if (q == 0) {
            run++;
            continue;
        }
        emitZeros(out, run);
        run = 0;
        out.symbols.push_back(a < 0 ? 3 : 2);
        out.values.push_back(uint32_t(q));
    }
    // Trailing zeros are not stored: the decoder fills what the streams leave with 0.
    double bits = 2.0 * out.symbols.size() + double(b) * out.values.size();
    trial.cost = error + lambda * bits;
    return trial;
}

struct PlaneTrial {
    ChannelTrial best;
    int levels = 0;
};

PlaneTrial encodePlane(const std::vector<double>& samples, int width, int height, const std::vector<int>& levelChoices,
                       double step) {
    PlaneTrial result;
    const double lambda = 0.1155 * step * step;
    for (int levels : levelChoices) {
        std::vector<double> plane = samples;
        imageForwardTransform(plane, width, height, levels);
        LevelMap map = levelMap(width, height, levels);
        for (int b = 1; b <= 8; b++) {
            ChannelTrial trial = quantiseChannel(plane, map, levels, b, step, lambda);
            if (trial.cost < result.best.cost) {
                result.best = std::move(trial);
                result.levels = levels;
            }
        }
    }
    return result;
}

int deepestLevels(int width, int height) {
    int levels = -1;
    while (levels < WAVELET_MAX_LEVELS && width % (2 << (levels + 1)) == 0 && height % (2 << (levels + 1)) == 0)
        levels++;
    return levels;
}

}  // namespace

void imageForwardTransform(std::vector<double>& plane, int width, int height, int levels) {
    std::vector<double> tmp(std::max(width, height));
    for (int k = 0; k <= levels; k++) {
        int W = width >> k, H = height >> k;
        for (int y = 0; y < H; y++) forwardLine(plane.data() + size_t(y) * width, 1, W, tmp.data());
        for (int x = 0; x < W; x++) forwardLine(plane.data() + x, width, H, tmp.data());
    }
}

std::vector<uint8_t> imageWrite(WaveletHeader& header, const std::vector<WaveletChannelStreams>& channels) {
    for (size_t c = 0; c < channels.size() && c < 3; c++) {
        header.symbolCount[c] = uint32_t(channels[c].symbols.size());
        header.valueCount[c] = uint32_t(channels[c].values.size());
        header.valueBits[c] = uint8_t(channels[c].valueBits);
    }
    std::vector<uint8_t> out;
    auto put = [&](uint64_t v, int bytes) {
        for (int i = 0; i < bytes; i++) out.push_back(uint8_t(v >> (8 * i)));
    };
    out.insert(out.end(), header.reserved, header.reserved + 3);
    put(header.width, 2);
    put(header.height, 2);
    put(header.bits, 1);
    put(header.levels, 1);
    for (auto v : header.symbolCount) put(v, 4);
    for (auto v : header.valueCount) put(v, 4);
    for (auto v : header.valueBits) put(v, 1);
    for (const auto& ch : channels)
        for (double q : ch.tables) {
            uint64_t u;
            std::memcpy(&u, &q, 8);
            put(u, 8);
        }
    for (const auto& ch : channels) {
        size_t symbolStart = out.size();
        out.resize(symbolStart + (ch.symbols.size() + 3) / 4, 0);
        for (size_t i = 0; i < ch.symbols.size(); i++) out[symbolStart + i / 4] |= uint8_t((ch.symbols[i] & 3) << (i % 4 * 2));
        size_t valueStart = out.size();
        const int b = ch.valueBits;
        out.resize(valueStart + (uint64_t(ch.values.size()) * b + 7) / 8, 0);
        for (size_t i = 0; i < ch.values.size(); i++) {
            uint64_t bit = uint64_t(i) * b;
            uint32_t v = ch.values[i] & ((1u << b) - 1);
            out[valueStart + bit / 8] |= uint8_t(v << (bit % 8));
            if (bit % 8 + b > 8) out[valueStart + bit / 8 + 1] |= uint8_t(v >> (8 - bit % 8));
        }
    }
    return out;
}

double imagePsnr(const uint8_t* a, const uint8_t* b, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; i++) {
        double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0 || count == 0) return std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(255.0 * 255.0 * double(count) / sum);
}

WaveletEncodeResult imageEncode(const uint8_t* pixels, int width, int height, int channels,
                                const WaveletEncodeOptions& options) {
    WaveletEncodeResult result;
    if (channels != 1 && channels != 3) return result.error = "pixels must have 1 or 3 channels", result;
    if (width <= 0 || height <= 0 || int64_t(width) * height > WAVELET_MAX_PIXELS)
        return result.error = "picture must have between 1 and 4096 x 4096 pixels", result;
    int deepest = deepestLevels(width, height);
    if (deepest < 0) return result.error = "width and height must be even", result;
    std::vector<int> levelChoices;
    if (options.levels >= 0) {
        if (options.levels > WAVELET_MAX_LEVELS) return result.error = "levels must be between 0 and 16", result;
        if (options.levels > deepest)
            return result.error = "width and height must be divisible by 2^(levels+1) = " +
                                  std::to_string(2 << options.levels),
                   result;
        levelChoices.push_back(options.levels);
    } else {
        for (int l = std::max(0, deepest - 3); l <= deepest; l++) levelChoices.push_back(l);
    }
    const int quality = std::clamp(options.quality, 1, 100);
    const double step = 0.5 * std::pow(2.0, (100 - quality) / 12.0);
    const size_t n = size_t(width) * height;

    // The source as the decoder's channels, and as the bytes the decoded picture is compared to.
    bool grey = channels == 1 || options.grey;
    std::vector<std::vector<double>> planes(grey ? 1 : 3, std::vector<double>(n));
    std::vector<uint8_t> reference(grey ? n : n * 3);
    for (size_t i = 0; i < n; i++) {
        if (channels == 1) {
            planes[0][i] = pixels[i];
            reference[i] = pixels[i];
            continue;
        }
        double r = pixels[i * 3], g = pixels[i * 3 + 1], b = pixels[i * 3 + 2];
        double y = 0.3 * r + 0.59 * g + 0.11 * b;
        if (grey) {
            reference[i] = imageSampleToByte(y);
            planes[0][i] = reference[i];
            continue;
        }
        planes[0][i] = y;
        planes[1][i] = (b - y) / 2.028398;
        planes[2][i] = (r - y) / 1.140251;
        std::copy_n(pixels + i * 3, 3, reference.data() + i * 3);
    }

    // All channels share one pyramid depth: try each depth for the luma channel, keep the best.
    PlaneTrial first = encodePlane(planes[0], width, height, levelChoices, step / std::sqrt(kChannelWeight[0] / 3.0));
    std::vector<WaveletChannelStreams> streams{std::move(first.best.streams)};
    for (size_t c = 1; c < planes.size(); c++)
        streams.push_back(
            encodePlane(planes[c], width, height, {first.levels}, step / std::sqrt(kChannelWeight[c] / 3.0)).best.streams);

    WaveletHeader& header = result.header;
    std::memcpy(header.reserved, "TVX", 3);
    header.width = uint16_t(width);
    header.height = uint16_t(height);
    header.bits = grey ? 8 : 24;
    header.levels = uint8_t(first.levels);
    result.bytes = imageWrite(header, streams);
    result.bitsPerPixel = double(result.bytes.size()) * 8.0 / double(n);

    std::vector<uint8_t> decoded;
    WaveletHeader decodedHeader;
    std::string problem = imageDecode(result.bytes, decoded, decodedHeader);
    if (!problem.empty()) return result.error = "internal: " + problem, result;
    if (!grey) {
        std::vector<uint8_t> rgb(n * 3);
        for (size_t i = 0; i < n; i++) {
            rgb[i * 3] = decoded[i * 4 + 2];
            rgb[i * 3 + 1] = decoded[i * 4 + 1];
            rgb[i * 3 + 2] = decoded[i * 4];
        }
        decoded = std::move(rgb);
    }
    result.psnr = imagePsnr(reference.data(), decoded.data(), reference.size());
    return result;
}
