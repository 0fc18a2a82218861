// Encoding of wavelet pictures, for their size inside the deflated archive. The quantiser step is
// nearly uniform over the detail levels (the Haar pyramid is orthonormal, so that is close to what
// minimises the squared error for a given size; the finest level a little coarser, as measured on
// photographs); levels whose largest coefficient would not fit a byte get a coarser step. Values
// are always whole bytes and zeros single symbols: deflate codes bytes, and long stretches of
// zero symbols become repeats it stores in a few bits, while run codes would mix run lengths into
// the magnitudes. Each detail then takes the value that costs least in error plus bits, with bits
// from how often symbols and magnitudes occur; the pyramid depth and the sharpening of edges
// that the decoder would smooth are kept where the deflated size and the decoded error say so.
// The finest level's values are then moved a step where the decoded pixels come out far off.
// Last, the coarsest band (whose byte-sized values leave flat colours up to half a level off) is
// rounded, and its step nudged, for the bytes the player decodes. Qualities go in rungs of five:
// from the steady quality up, where steps meet the byte limit, each keeps the best picture of
// the rungs from there to it; below it, the better of its own and the rung below's.
#include "texture/wavelet_encode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include <zlib.h>  // deflate: the size a picture takes in the archive

#include "texture/wavelet_refine.h"

namespace {

constexpr double kC = 0.7071067811865476;

// Tuned on photographs: the dead zone of the first rounding, the finest level's step against the
// others, lambda of the per-coefficient choice against that of the whole channel, and the bits a
// detail of one step costs once deflated.
constexpr double kDeadZone = 0.1;
constexpr double kFinestStep = 1.2;
constexpr double kChoiceLambda = 0.5;
constexpr double kOneStepBits = 5.0;
constexpr int kRatePasses = 2;
constexpr double kLambdaPerStep = 0.1155;  // lambda of a channel: this times its step squared
// Sweeps of the finest level's mending, and how far off (in steps) a pixel must be to be looked at.
constexpr int kRefinePasses = 2;
constexpr double kLookAtSteps = 1.5;
// After the coarsest band's rounding only pixels this far off are mended: nearer ones are the
// rounding's own doing.
constexpr double kRoundingMendAt = 1.5;
// From this quality on the encodes at rungs of kSteadyRung qualities up to the one asked for
// are compared and the best picture kept: there the steps meet the byte limit, and how the
// values fall against the bytes decides more than the step.
constexpr int kSteadyQuality = 85;
constexpr int kSteadyRung = 5;
// Scales of the coarsest band's step tried against the decoded picture (fewer in a fast encode).
constexpr double kCoarsestScales[] = {0.99, 0.994, 0.997, 0.999, 1.001, 1.003, 1.006, 1.01};
constexpr double kFastCoarsestScales[] = {0.997, 0.999, 1.001, 1.003};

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

struct ChannelTrial {
    WaveletChannelStreams streams;
    std::vector<int32_t> q;      // quantised coefficients, signed
    std::vector<double> steps;   // per level, approximation last
    double cost = std::numeric_limits<double>::infinity();
};

// The streams of quantised coefficients: zeros, signs and magnitudes.
void codeStreams(ChannelTrial& trial) {
    WaveletChannelStreams& out = trial.streams;
    out.symbols.clear();
    out.values.clear();
    size_t used = trial.q.size();
    while (used > 0 && trial.q[used - 1] == 0) used--;  // the decoder fills what the streams leave with 0
    for (size_t i = 0; i < used; i++) {
        int32_t v = trial.q[i];
        out.symbols.push_back(v == 0 ? 0 : v < 0 ? 3 : 2);
        if (v != 0) out.values.push_back(uint32_t(v < 0 ? -v : v));
    }
}

void packStreams(const WaveletChannelStreams& ch, std::vector<uint8_t>& out) {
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

// Size in bits of bytes deflated as the archive does (level 9). Trials use a faster level: on
// long stretches of zeros level 9 searches far longer for a few bytes less.
double deflatedBits(const std::vector<uint8_t>& bytes, int level = 9) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return 8.0 * double(bytes.size());
    std::vector<uint8_t> out(deflateBound(&zs, uLong(bytes.size())));
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in = uInt(bytes.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    int status = deflate(&zs, Z_FINISH);
    double bits = status == Z_STREAM_END ? 8.0 * double(zs.total_out) : 8.0 * double(bytes.size());
    deflateEnd(&zs);
    return bits;
}

double streamBits(const WaveletChannelStreams& s) {
    std::vector<uint8_t> packed;
    packStreams(s, packed);
    return deflatedBits(packed, 4);
}

// Quantises a transformed plane with value width b and codes it; cost = squared error (in the
// transform, which is orthonormal apart from the decoder's smoothing) + lambda * bits.
ChannelTrial quantiseChannel(const std::vector<double>& plane, const LevelMap& map, int levels, int b, double step,
                             double lambda, int ratePasses) {
    ChannelTrial trial;
    trial.streams.valueBits = b;
    const int approx = levels + 1;
    const double top = double((1u << b) - 1);
    std::vector<double> largest(approx + 1, 0.0);
    for (size_t i = 0; i < plane.size(); i++)
        largest[map.level[i]] = std::max(largest[map.level[i]], std::fabs(plane[i]));
    trial.steps.resize(approx + 1);
    trial.streams.tables.resize(approx + 1);
    for (int k = 0; k <= approx; k++) {
        trial.steps[k] = std::max(k == 0 ? step * kFinestStep : step, largest[k] / top);
        trial.streams.tables[k] = 1.0 / trial.steps[k];
    }
    trial.q.resize(plane.size());
    for (size_t i = 0; i < plane.size(); i++) {
        int k = map.level[i];
        double a = plane[i];
        double deadZone = k == approx ? 0.0 : kDeadZone;
        double q = std::clamp(std::floor(std::fabs(a) / trial.steps[k] + 0.5 - deadZone), 0.0, top);
        trial.q[i] = int32_t(a < 0 ? -q : q);
    }
    // Rate-distortion passes: the cost of a symbol and of a magnitude from how often they occur
    // (what deflate's codes come to), then each detail takes whichever of its rounded value, one
    // step less or zero costs least in squared error plus lambda times bits.
    const double rdLambda = lambda * kChoiceLambda;
    for (int pass = 0; pass < ratePasses; pass++) {
        std::vector<double> zeros(approx + 1, 1), nonzeros(approx + 1, 1), mags(size_t(top) + 2, 0.5);
        double magTotal = 0;
        for (size_t i = 0; i < plane.size(); i++) {
            int k = map.level[i];
            if (trial.q[i] == 0) zeros[k]++;
            else nonzeros[k]++, mags[std::min<size_t>(size_t(std::abs(trial.q[i])), size_t(top))]++;
        }
        for (double m : mags) magTotal += m;
        std::vector<double> zeroBits(approx + 1), signBits(approx + 1), magBits(mags.size());
        for (int k = 0; k <= approx; k++) {
            zeroBits[k] = -std::log2(zeros[k] / (zeros[k] + nonzeros[k]));
            signBits[k] = 1 - std::log2(nonzeros[k] / (zeros[k] + nonzeros[k]));
        }
        for (size_t m = 0; m < mags.size(); m++) magBits[m] = -std::log2(mags[m] / magTotal);
        for (size_t i = 0; i < plane.size(); i++) {
            int k = map.level[i];
            if (k == approx) continue;
            double a = std::fabs(plane[i]), st = trial.steps[k];
            int m0 = int(std::min(std::floor(a / st + 0.5), top));
            int best = 0;
            double bestCost = a * a + rdLambda * zeroBits[k];
            for (int m = std::max(1, m0 - 1); m <= m0; m++) {
                double cost = (a - m * st) * (a - m * st) + rdLambda * (signBits[k] + magBits[size_t(m)]);
                if (cost < bestCost) bestCost = cost, best = m;
            }
            trial.q[i] = plane[i] < 0 ? -best : best;
        }
    }
    double error = 0;
    for (size_t i = 0; i < plane.size(); i++) {
        double back = trial.q[i] * trial.steps[map.level[i]];
        error += (plane[i] - back) * (plane[i] - back);
    }
    codeStreams(trial);
    trial.cost = error;
    return trial;
}

// Squared error of the picture the decoder makes of a trial against the channel's samples.
double decodedError(const ChannelTrial& trial, const LevelMap& map, const std::vector<double>& samples, int width,
                    int height, int levels) {
    std::vector<double> plane(trial.q.size()), out(trial.q.size());
    for (size_t i = 0; i < plane.size(); i++) plane[i] = trial.q[i] * (1.0 / trial.streams.tables[map.level[i]]);
    imageInverseTransformInto(plane, out, width, height, levels);
    double error = 0;
    for (size_t i = 0; i < out.size(); i++) error += (out[i] - samples[i]) * (out[i] - samples[i]);
    return error;
}

// Where a detail is 0 and the decoder would smooth its pair, a detail of one step can keep the
// pair sharp. Level by level from the coarsest, with the decoder's own reconstruction of the
// low band, each such place is tried in the vertical pass (the LH and HH bands) and in the
// horizontal pass (through the HL band), and kept where it lowers error + lambda * bits.
void keepEdgesSharp(ChannelTrial& trial, const std::vector<double>& samples, int width, int height, int levels,
                    const LevelMap& map, double lambda) {
    const size_t stride = size_t(width);
    const double c = 0.7071067811865476;
    const double bitCost = lambda * kOneStepBits;
    // The inputs of every forward level: the targets of the decoder's levels.
    std::vector<std::vector<double>> inputs(levels + 1);
    std::vector<double> work = samples;
    std::vector<double> tmp(std::max(width, height));
    for (int k = 0; k <= levels; k++) {
        int W = width >> k, H = height >> k;
        inputs[k].resize(size_t(W) * H);
        for (int y = 0; y < H; y++) std::copy_n(work.data() + y * stride, W, inputs[k].data() + size_t(y) * W);
        for (int y = 0; y < H; y++) forwardLine(work.data() + y * stride, 1, W, tmp.data());
        for (int x = 0; x < W; x++) forwardLine(work.data() + x, ptrdiff_t(stride), H, tmp.data());
    }

    std::vector<double> a(trial.q.size());
    for (size_t i = 0; i < a.size(); i++) a[i] = trial.q[i] * trial.steps[map.level[i]];
    std::vector<double> t(a.size());
    auto sq = [](double v) { return v * v; };
    for (int k = levels; k >= 0; k--) {
        const int W = width >> k, H = height >> k, halfH = H / 2, halfW = W / 2;
        const double step = trial.steps[k];
        const std::vector<double>& target = inputs[k];
        // Target of the vertical pass: the rows of the level's input after the horizontal step.
        std::vector<double> targetT(size_t(W) * H);
        for (int y = 0; y < H; y++) {
            const double* r = target.data() + size_t(y) * W;
            for (int j = 0; j < halfW; j++) {
                targetT[size_t(y) * W + j] = (r[2 * j] + r[2 * j + 1]) * c;
                targetT[size_t(y) * W + halfW + j] = (r[2 * j] - r[2 * j + 1]) * c;
            }
        }
        // Vertical pass: error of pairs j-1 .. j+1 of column x against the target.
        auto columnError = [&](int x, int j) {
            double e = 0;
            for (int p = std::max(0, j - 1); p <= std::min(halfH - 1, j + 1); p++) {
                double o0, o1;
                imagePairRule(a.data() + x, a.data() + size_t(halfH) * stride + x, ptrdiff_t(stride), p, halfH, o0, o1);
                e += sq(o0 - targetT[size_t(2 * p) * W + x]) + sq(o1 - targetT[size_t(2 * p + 1) * W + x]);
            }
            return e;
        };
        for (int x = 0; x < W; x++)
            for (int j = 1; j + 1 < halfH; j++) {
                size_t at = size_t(halfH + j) * stride + x;
                if (a[at] != 0) continue;
                double o0, o1, s = a[size_t(j) * stride + x];
                imagePairRule(a.data() + x, a.data() + size_t(halfH) * stride + x, ptrdiff_t(stride), j, halfH, o0, o1);
                if (o0 == c * s && o1 == c * s) continue;  // not smoothed
                double want = targetT[size_t(2 * j) * W + x] - targetT[size_t(2 * j + 1) * W + x];
                double before = columnError(x, j), best = before;
                int sign = 0;
                for (int candidate : {1, -1}) {
                    if ((want > 0 && candidate < 0) || (want < 0 && candidate > 0)) continue;
                    a[at] = candidate * step;
                    double e = columnError(x, j) + bitCost;
                    if (e < best) best = e, sign = candidate;
                }
                a[at] = sign * step;
                trial.q[at] = sign;
            }
        // The vertical pass as the decoder runs it, over pairs p0 .. p1 of column x. A change of the
        // low sample j reaches only pairs j - 2 .. j + 2 (the rule looks two pairs each way).
        auto verticalPairs = [&](int x, int p0, int p1) {
            for (int p = std::max(0, p0); p <= std::min(halfH - 1, p1); p++)
                imagePairRule(a.data() + x, a.data() + size_t(halfH) * stride + x, ptrdiff_t(stride), p, halfH,
                              t[size_t(2 * p) * stride + x], t[size_t(2 * p + 1) * stride + x]);
        };
        for (int x = 0; x < W; x++) verticalPairs(x, 0, halfH - 1);
        // Horizontal pass: error of pairs m-1 .. m+1 of rows y0 .. y1 against the level's input.
        auto rowsError = [&](int y0, int y1, int m) {
            double e = 0;
            for (int y = y0; y <= y1; y++)
                for (int p = std::max(0, m - 1); p <= std::min(halfW - 1, m + 1); p++) {
                    double o0, o1;
                    const double* row = t.data() + size_t(y) * stride;
                    imagePairRule(row, row + halfW, 1, p, halfW, o0, o1);
                    e += sq(o0 - target[size_t(y) * W + 2 * p]) + sq(o1 - target[size_t(y) * W + 2 * p + 1]);
                }
            return e;
        };
        for (int y = 0; y < H; y++)
            for (int m = 1; m + 1 < halfW; m++) {
                const double* row = t.data() + size_t(y) * stride;
                if (row[halfW + m] != 0) continue;
                double o0, o1;
                imagePairRule(row, row + halfW, 1, m, halfW, o0, o1);
                if (o0 == c * row[m] && o1 == c * row[m]) continue;
                size_t at = size_t(y / 2) * stride + halfW + m;  // HL band
                if (a[at] != 0) continue;
                double want = target[size_t(y) * W + 2 * m] - target[size_t(y) * W + 2 * m + 1];
                int y0 = std::max(0, 2 * (y / 2) - 2), y1 = std::min(H - 1, 2 * (y / 2) + 3);
                double before = rowsError(y0, y1, m), best = before;
                int sign = 0;
                for (int candidate : {1, -1}) {
                    if ((want > 0 && candidate < 0) || (want < 0 && candidate > 0)) continue;
                    a[at] = candidate * step;
                    verticalPairs(halfW + m, y / 2 - 2, y / 2 + 2);
                    double e = rowsError(y0, y1, m) + bitCost;
                    if (e < best) best = e, sign = candidate;
                }
                a[at] = sign * step;
                trial.q[at] = sign;
                verticalPairs(halfW + m, y / 2 - 2, y / 2 + 2);
            }
        // The level's output becomes the low band of the next finer level.
        for (int y = 0; y < H; y++) {
            const double* row = t.data() + size_t(y) * stride;
            for (int p = 0; p < halfW; p++)
                imagePairRule(row, row + halfW, 1, p, halfW, a[size_t(y) * stride + 2 * p],
                              a[size_t(y) * stride + 2 * p + 1]);
        }
    }
    codeStreams(trial);
}

struct PlaneTrial {
    ChannelTrial best;
    int levels = 0;
    double step = 0;       // the step the channel was coded with
    bool atLimit = false;  // the step asked for is below what the finest level's bytes allow
};

// The finest level's step cannot go below its largest detail over 255 (times the finest level's
// own factor); quality beyond that has nothing left to buy in this channel.
double finestStepLimit(const std::vector<double>& samples, int width, int height) {
    // The finest details of the 2 x 2 block a b / c d: (a - b + c - d) / 2, (a + b - c - d) / 2
    // and (a - b - c + d) / 2.
    double largest = 0;
    for (int y = 0; y + 1 < height; y += 2)
        for (int x = 0; x + 1 < width; x += 2) {
            const double* p = samples.data() + size_t(y) * width + x;
            double a = p[0], b = p[1], c = p[width], d = p[width + 1];
            largest = std::max({largest, std::fabs(a - b + c - d), std::fabs(a + b - c - d), std::fabs(a - b - c + d)});
        }
    return largest / 2.0 / 255.0 / kFinestStep;
}

// Each depth is quantised, its edges kept sharp where that pays, and judged by the picture the
// decoder makes of it: the decoder smooths where a detail is 0, so the error in the transform
// alone says little about hard-edged graphics, which often come out best with a shallow pyramid.
// A fast encode takes what it is given: no rate passes, no judging, edges kept sharp anyway.
// Below the byte limit the channel is coded at the limit, with the limit's lambda, so that
// every quality past it codes the channel alike.
PlaneTrial encodePlane(const std::vector<double>& samples, int width, int height, const std::vector<int>& levelChoices,
                       double step, bool fast) {
    PlaneTrial result;
    const double limit = finestStepLimit(samples, width, height);
    result.atLimit = step <= limit;
    step = std::max(step, limit);
    result.step = step;
    const double lambda = kLambdaPerStep * step * step;
    // Blocks whose pixels are further off than the quantiser's own error are looked at again.
    const double lookAt = std::max(0.4, kLookAtSteps * step);
    int worse = 0;  // depths in a row that came out no better
    for (int levels : levelChoices) {
        // Past two depths that did not help, only the single level is still worth a try: it is
        // where hard-edged graphics end up.
        if (worse >= 2 && levels != 0) continue;
        std::vector<double> plane = samples;
        imageForwardTransform(plane, width, height, levels);
        LevelMap map = levelMap(width, height, levels);
        ChannelTrial trial = quantiseChannel(plane, map, levels, 8, step, lambda, fast ? 0 : kRatePasses);
        if (fast) {
            keepEdgesSharp(trial, samples, width, height, levels, map, lambda);
            result.best = std::move(trial);
            result.levels = levels;
            break;
        }
        trial.cost = decodedError(trial, map, samples, width, height, levels) + lambda * streamBits(trial.streams);
        ChannelTrial sharp = trial;
        keepEdgesSharp(sharp, samples, width, height, levels, map, lambda);
        sharp.cost = decodedError(sharp, map, samples, width, height, levels) + lambda * streamBits(sharp.streams);
        ChannelTrial& better = sharp.cost < trial.cost ? sharp : trial;
        if (better.cost < result.best.cost) {
            result.best = std::move(better);
            result.levels = levels;
            worse = 0;
        } else {
            worse++;
        }
    }
    imageRefineFinestLevel(result.best.q, result.best.streams.tables, samples, width, height, result.levels, lambda,
                           kOneStepBits, kRefinePasses, lookAt, false);
    codeStreams(result.best);
    return result;
}

// Squared error of pixel i as the decoder turns its samples v (grey, or Y, U, V) into bytes,
// against the source bytes.
inline double pixelByteError(const double* v, int channels, const uint8_t* reference, size_t i) {
    auto sq = [](double e) { return e * e; };
    if (channels == 1) return sq(double(imageSampleToByte(v[0])) - reference[i]);
    double r = v[0] + 1.140251 * v[2], b = v[0] + 2.028398 * v[1];
    double g = (v[0] - 0.3 * r - 0.11 * b) * 1.694915;
    return sq(double(imageSampleToByte(r)) - reference[i * 3]) + sq(double(imageSampleToByte(g)) - reference[i * 3 + 1]) +
           sq(double(imageSampleToByte(b)) - reference[i * 3 + 2]);
}

// The samples the decoder makes of one channel's coefficients and tables.
void decodeChannel(const std::vector<int32_t>& q, const std::vector<double>& tables, int width, int height,
                   int levels, std::vector<double>& out) {
    std::vector<double> plane(q.size());
    imageDequantize(q, tables, width, height, levels, plane);
    out.resize(q.size());
    imageInverseTransformInto(plane, out, width, height, levels);
}

// Squared error of the decoded channels' pixels against the source bytes.
double decodedBytesError(const std::vector<std::vector<double>>& decoded, const std::vector<uint8_t>& reference) {
    const int channels = int(decoded.size());
    double error = 0;
    for (size_t i = 0; i < decoded[0].size(); i++) {
        double v[3];
        for (int c = 0; c < channels; c++) v[c] = decoded[c][i];
        error += pixelByteError(v, channels, reference.data(), i);
    }
    return error;
}

// The coarsest band's values are bytes, so its step cannot follow the quality, and flat colours
// come out up to half a level off: their rounding to bytes then decides the picture. Each value
// of the band takes, together with the same value of the other channels, whichever of one step
// less, the same or one step more brings the pixels it covers closest to the source once the
// decoded samples are turned into bytes.
std::vector<ChannelTrial> roundCoarsestBand(const std::vector<ChannelTrial>& trials,
                                            const std::vector<uint8_t>& reference, int width, int height, int levels) {
    std::vector<ChannelTrial> out = trials;
    const int channels = int(trials.size());
    const int block = 1 << (levels + 1), bandW = width / block, bandH = height / block;
    const LevelMap map = levelMap(width, height, levels);
    std::vector<std::vector<double>> samples(channels);
    double delta[3] = {};
    for (int c = 0; c < channels; c++) {
        std::vector<double> plane(trials[c].q.size());
        samples[c].resize(plane.size());
        for (size_t i = 0; i < plane.size(); i++) plane[i] = trials[c].q[i] * trials[c].steps[map.level[i]];
        imageInverseTransformInto(plane, samples[c], width, height, levels);
        delta[c] = trials[c].steps[levels + 1] / double(block);
    }
    auto pixelError = [&](size_t i, const double* v) { return pixelByteError(v, channels, reference.data(), i); };
    const int combos = channels == 1 ? 3 : 27;
    const int order[3] = {0, 1, -1};
    for (int by = 0; by < bandH; by++)
        for (int bx = 0; bx < bandW; bx++) {
            const size_t at = size_t(by) * width + bx;
            double bestError = std::numeric_limits<double>::infinity();
            int best = 0;
            for (int combo = 0; combo < combos; combo++) {
                int d[3] = {order[combo % 3], order[combo / 3 % 3], order[combo / 9]};
                bool fits = true;
                for (int c = 0; c < channels; c++) fits = fits && std::abs(trials[c].q[at] + d[c]) <= 255;
                if (!fits) continue;
                double error = 0;
                for (int y = by * block; y < (by + 1) * block && error < bestError; y++)
                    for (int x = bx * block; x < (bx + 1) * block; x++) {
                        size_t i = size_t(y) * width + x;
                        double v[3];
                        for (int c = 0; c < channels; c++) v[c] = samples[c][i] + d[c] * delta[c];
                        error += pixelError(i, v);
                    }
                if (error < bestError) bestError = error, best = combo;
            }
            int d[3] = {order[best % 3], order[best / 3 % 3], order[best / 9]};
            for (int c = 0; c < channels; c++) out[c].q[at] += d[c];
        }
    for (ChannelTrial& t : out) codeStreams(t);
    return out;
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
    for (const auto& ch : channels) packStreams(ch, out);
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

namespace {

// The source as the decoder's channels, and as the bytes the decoded picture is compared to.
struct EncodeSource {
    int width = 0, height = 0;
    bool grey = false;
    std::vector<std::vector<double>> planes;
    std::vector<uint8_t> reference;
    std::vector<int> levelChoices;
};

// One encode at one quality; atLimit tells that every channel met the byte limit, so that a
// higher quality would code the same file.
WaveletEncodeResult encodeAt(const EncodeSource& src, int quality, bool fast, bool& atLimit) {
    WaveletEncodeResult result;
    const int width = src.width, height = src.height;
    const size_t n = size_t(width) * height;
    const bool grey = src.grey;
    const auto& planes = src.planes;
    const auto& reference = src.reference;
    const double step = 0.5 * std::pow(2.0, (100 - quality) / 12.0);
    auto channelStep = [&](size_t c) { return step / std::sqrt(kChannelWeight[c] / 3.0); };

    // All channels share one pyramid depth: try each depth for the luma channel, keep the best.
    PlaneTrial first = encodePlane(planes[0], width, height, src.levelChoices, channelStep(0), fast);
    const int levels = first.levels;
    atLimit = first.atLimit;
    std::vector<double> steps{first.step};
    std::vector<ChannelTrial> trials{std::move(first.best)};
    for (size_t c = 1; c < planes.size(); c++) {
        PlaneTrial other = encodePlane(planes[c], width, height, {levels}, channelStep(c), fast);
        atLimit = atLimit && other.atLimit;
        steps.push_back(other.step);
        trials.push_back(std::move(other.best));
    }
    // Flat colours decide a graphic's picture at every quality, so a fast encode rounds the
    // coarsest band for the bytes too. The rounding moves values by whole steps without the
    // decoder's smoothing in view: the details mend what it spoiled, where a pixel came out far off.
    std::vector<ChannelTrial> rounded = roundCoarsestBand(trials, reference, width, height, levels);
    for (size_t c = 0; c < rounded.size(); c++) {
        imageRefineFinestLevel(rounded[c].q, rounded[c].streams.tables, planes[c], width, height, levels,
                               kLambdaPerStep * steps[c] * steps[c], kOneStepBits, kRefinePasses, kRoundingMendAt,
                               true);
        codeStreams(rounded[c]);
    }
    auto streamsOf = [](const std::vector<ChannelTrial>& from) {
        std::vector<WaveletChannelStreams> out;
        for (const ChannelTrial& t : from) out.push_back(t.streams);
        return out;
    };
    std::vector<WaveletChannelStreams> streams = streamsOf(trials);

    WaveletHeader& header = result.header;
    std::memcpy(header.reserved, "TVX", 3);
    header.width = uint16_t(width);
    header.height = uint16_t(height);
    header.bits = grey ? 8 : 24;
    header.levels = uint8_t(levels);

    // The picture as the player decodes it, against the source bytes.
    std::string problem;
    auto decodedPsnr = [&](const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> decoded;
        WaveletHeader decodedHeader;
        problem = imageDecode(bytes, decoded, decodedHeader);
        if (!problem.empty()) return 0.0;
        if (!grey) {
            std::vector<uint8_t> rgb(n * 3);
            for (size_t i = 0; i < n; i++) {
                rgb[i * 3] = decoded[i * 4 + 2];
                rgb[i * 3 + 1] = decoded[i * 4 + 1];
                rgb[i * 3 + 2] = decoded[i * 4];
            }
            decoded = std::move(rgb);
        }
        return imagePsnr(reference.data(), decoded.data(), reference.size());
    };
    const std::vector<ChannelTrial>* chosen = &trials;
    result.bytes = imageWrite(header, streams);
    result.psnr = decodedPsnr(result.bytes);
    if (!problem.empty()) return result.error = "internal: " + problem, result;
    // The coarsest band rounded for the decoded bytes is kept where the player's picture says so
    // (the estimate leaves out the decoder's smoothing).
    {
        std::vector<WaveletChannelStreams> other = streamsOf(rounded);
        std::vector<uint8_t> bytes = imageWrite(header, other);
        double psnr = decodedPsnr(bytes);
        if (!problem.empty()) return result.error = "internal: " + problem, result;
        if (psnr > result.psnr) result.psnr = psnr, streams = std::move(other), chosen = &rounded;
    }
    // A slightly larger or smaller step of the coarsest band in each channel moves all its
    // flat colours at once; the step that decodes closest is kept. Only the channel whose step
    // moves is decoded again.
    {
        std::vector<std::vector<double>> decoded(streams.size());
        for (size_t c = 0; c < streams.size(); c++)
            decodeChannel((*chosen)[c].q, streams[c].tables, width, height, levels, decoded[c]);
        double bestError = decodedBytesError(decoded, reference);
        for (size_t c = 0; c < streams.size(); c++) {
            double& table = streams[c].tables.back();
            const double start = table;
            double bestTable = table;
            std::vector<double> kept = decoded[c];
            for (double f : fast ? std::span<const double>(kFastCoarsestScales) : std::span<const double>(kCoarsestScales)) {
                table = start / f;
                decodeChannel((*chosen)[c].q, streams[c].tables, width, height, levels, decoded[c]);
                double error = decodedBytesError(decoded, reference);
                if (error < bestError) bestError = error, bestTable = table, kept = decoded[c];
            }
            table = bestTable;
            decoded[c] = std::move(kept);
        }
        result.psnr = decodedPsnr(imageWrite(header, streams));
        if (!problem.empty()) return result.error = "internal: " + problem, result;
    }
    // The nudged steps move flat colours and may wake the decoder's smoothing at an edge: the
    // details mend the pixels that came out far off, where the picture says so (not in a fast
    // encode, which keeps to what the author waits for).
    if (!fast) {
        std::vector<ChannelTrial> mended = *chosen;
        for (size_t c = 0; c < mended.size(); c++) {
            mended[c].streams.tables = streams[c].tables;
            imageRefineFinestLevel(mended[c].q, mended[c].streams.tables, planes[c], width, height, levels,
                                   kLambdaPerStep * steps[c] * steps[c], kOneStepBits, kRefinePasses,
                                   kRoundingMendAt, true);
            codeStreams(mended[c]);
        }
        std::vector<WaveletChannelStreams> other = streamsOf(mended);
        double psnr = decodedPsnr(imageWrite(header, other));
        if (!problem.empty()) return result.error = "internal: " + problem, result;
        if (psnr > result.psnr) result.psnr = psnr, streams = std::move(other);
    }
    result.bytes = imageWrite(header, streams);
    result.bitsPerPixel = double(result.bytes.size()) * 8.0 / double(n);
    if (!fast) result.archiveBitsPerPixel = deflatedBits(result.bytes) / double(n);
    return result;
}

}  // namespace

WaveletEncodeResult imageEncode(const uint8_t* pixels, int width, int height, int channels,
                                const WaveletEncodeOptions& options) {
    WaveletEncodeResult result;
    if (channels != 1 && channels != 3) return result.error = "pixels must have 1 or 3 channels", result;
    if (width <= 0 || height <= 0 || int64_t(width) * height > WAVELET_MAX_PIXELS)
        return result.error = "picture must have between 1 and 4096 x 4096 pixels", result;
    int deepest = deepestLevels(width, height);
    if (deepest < 0) return result.error = "width and height must be even", result;
    EncodeSource src;
    src.width = width;
    src.height = height;
    if (options.levels >= 0) {
        if (options.levels > WAVELET_MAX_LEVELS) return result.error = "levels must be between 0 and 16", result;
        if (options.levels > deepest)
            return result.error = "width and height must be divisible by 2^(levels+1) = " +
                                  std::to_string(2 << options.levels),
                   result;
        src.levelChoices.push_back(options.levels);
    } else {
        // A fast encode takes the single level, which keeps hard edges and photographs alike
        // (at a larger size); the others try every depth.
        for (int levels = options.fast ? 0 : deepest; levels >= 0; levels--) src.levelChoices.push_back(levels);
    }
    const int quality = std::clamp(options.quality, 1, 100);
    const size_t n = size_t(width) * height;
    src.grey = channels == 1 || options.grey;
    src.planes.assign(src.grey ? 1 : 3, std::vector<double>(n));
    src.reference.resize(src.grey ? n : n * 3);
    for (size_t i = 0; i < n; i++) {
        if (channels == 1) {
            src.planes[0][i] = pixels[i];
            src.reference[i] = pixels[i];
            continue;
        }
        double r = pixels[i * 3], g = pixels[i * 3 + 1], b = pixels[i * 3 + 2];
        double y = 0.3 * r + 0.59 * g + 0.11 * b;
        if (src.grey) {
            src.reference[i] = imageSampleToByte(y);
            src.planes[0][i] = src.reference[i];
            continue;
        }
        src.planes[0][i] = y;
        src.planes[1][i] = (b - y) / 2.028398;
        src.planes[2][i] = (r - y) / 1.140251;
        std::copy_n(pixels + i * 3, 3, src.reference.data() + i * 3);
    }
    // A higher quality is never a worse picture: the encodes at every rung from the steady
    // quality up to this one are compared by the decoded picture, so a higher quality weighs all
    // that a lower one did (between rungs the lower rung's picture stands). Once every channel
    // meets the byte limit the qualities above code alike and need no encode of their own.
    bool atLimit = false;
    if (quality < kSteadyQuality) {
        // Below the steady quality a quality is its rung (1, 5, 10, ...), and a rung's picture the
        // better of its own encode and that of the rung below: the encoder's choices of depth,
        // rounding and sharpening follow the step, and one of them may fall worse at a finer step.
        const int rung = quality < kSteadyRung ? 1 : quality / kSteadyRung * kSteadyRung;
        const int below = rung == 1 ? 0 : rung == kSteadyRung ? 1 : rung - kSteadyRung;
        result = encodeAt(src, rung, options.fast, atLimit);
        if (!result.error.empty() || below == 0) return result;
        WaveletEncodeResult lower = encodeAt(src, below, options.fast, atLimit);
        if (!lower.error.empty()) return lower;
        return lower.psnr > result.psnr ? lower : result;
    }
    for (int q = kSteadyQuality; q <= quality; q += kSteadyRung) {
        WaveletEncodeResult trial = encodeAt(src, q, options.fast, atLimit);
        if (!trial.error.empty()) return trial;
        if (result.bytes.empty() || trial.psnr > result.psnr) result = std::move(trial);
        if (atLimit) break;
    }
    return result;
}
