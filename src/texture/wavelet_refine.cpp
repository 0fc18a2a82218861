// The last touch of a channel's coefficients: the finest level's values are nudged one step at
// a time where the decoded picture is off. The decoder smooths a pair whose detail is 0 when its
// neighbours differ, and exact comparisons decide that; a corner of a hard edge whose rounded
// values leave two neighbouring low samples a hair apart then comes out tens of levels off.
// Judged here by the decoder's own pair rule on the few pixels a value reaches.
#include "texture/wavelet_refine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "texture/wavelet_internal.h"

namespace {

constexpr double kC = 0.7071067811865476;


double valueBits(int32_t m, double oneStepBits) {
    if (m == 0) return 0;
    return oneStepBits + std::log2(double(std::abs(m)));
}

}  // namespace

void imageRefineFinestLevel(std::vector<int32_t>& q, const std::vector<double>& tables,
                            const std::vector<double>& samples, int width, int height, int levels, double lambda,
                            double oneStepBits, int passes, double lookAt, bool details) {
    const size_t n = size_t(width) * height, stride = size_t(width);
    const int halfW = width / 2, halfH = height / 2;
    if (halfW < 3 || halfH < 3) return;
    std::vector<double> factor(tables.size());
    for (size_t k = 0; k < tables.size(); k++) factor[k] = tables[k] != 0 ? 1.0 / tables[k] : 0.0;
    std::vector<uint8_t> level(n);
    std::vector<double> plane(n), scratch(n);
    for (int y = 0; y < height; y++) {
        int ly = imageLineLevel(y, height, levels);
        for (int x = 0; x < width; x++) {
            size_t i = size_t(y) * stride + x;
            level[i] = uint8_t(std::min(ly, imageLineLevel(x, width, levels)));
            plane[i] = q[i] * factor[level[i]];
        }
    }
    // The low band of the finest level as the decoder makes it from the coarser ones.
    imageInverseCoarseLevels(plane, scratch, width, height, levels);
    // Only values the finest pass reads directly may change: its detail bands and, for a single
    // level, the approximation band.
    auto changeable = [&](size_t i) { return level[i] == 0 || (levels == 0 && !details); };

    // t: the vertical pass, rows of the finest level before the horizontal pass.
    std::vector<double>& t = scratch;
    auto verticalPairs = [&](int x, int p0, int p1) {
        for (int p = std::max(0, p0); p <= std::min(halfH - 1, p1); p++)
            imagePairRule(plane.data() + x, plane.data() + size_t(halfH) * stride + x, ptrdiff_t(stride), p, halfH,
                          t[size_t(2 * p) * stride + x], t[size_t(2 * p + 1) * stride + x]);
    };
    for (int x = 0; x < width; x++) verticalPairs(x, 0, halfH - 1);
    auto sq = [](double v) { return v * v; };
    // Error of the horizontal pairs m0 .. m1 of rows y0 .. y1.
    auto windowError = [&](int y0, int y1, int m0, int m1) {
        double e = 0;
        y0 = std::max(0, y0), y1 = std::min(height - 1, y1);
        m0 = std::max(0, m0), m1 = std::min(halfW - 1, m1);
        for (int y = y0; y <= y1; y++) {
            const double* row = t.data() + size_t(y) * stride;
            const double* target = samples.data() + size_t(y) * stride;
            for (int m = m0; m <= m1; m++) {
                double o0, o1;
                imagePairRule(row, row + halfW, 1, m, halfW, o0, o1);
                e += sq(o0 - target[2 * m]) + sq(o1 - target[2 * m + 1]);
            }
        }
        return e;
    };
    std::vector<uint8_t> off(size_t(halfW) * halfH);  // per 2 x 2 block: a pixel is off
    // The decoder's own finest pass, a row pair at a time, finds the blocks that are off.
    std::vector<double> rows(2 * stride), out(2 * stride);
    for (int pass = 0; pass < passes; pass++) {
        // The blocks to look at, from the picture as it decodes now.
        bool any = false;
        for (int j = 0; j < halfH; j++) {
            imageInverseFinestPair(plane.data(), rows.data(), width, height, j, out.data(), out.data() + stride);
            for (int m = 0; m < halfW; m++) {
                bool bad = false;
                for (int r = 0; r < 2 && !bad; r++) {
                    const double* o = out.data() + size_t(r) * stride + 2 * m;
                    const double* target = samples.data() + size_t(2 * j + r) * stride + 2 * m;
                    bad = std::fabs(o[0] - target[0]) > lookAt || std::fabs(o[1] - target[1]) > lookAt;
                }
                off[size_t(j) * halfW + m] = bad;
                any = any || bad;
            }
        }
        if (!any) break;
        bool changed = false;
        for (int j = 0; j < halfH; j++)
            for (int m = 0; m < halfW; m++) {
                if (!off[size_t(j) * halfW + m]) continue;
                // The four values of the block: low, horizontal detail, vertical detail, both.
                for (int band = 0; band < 4; band++) {
                    const int cx = m + (band & 1 ? halfW : 0), cy = j + (band & 2 ? halfH : 0);
                    const size_t at = size_t(cy) * stride + cx;
                    if (!changeable(at)) continue;
                    // A low sample reaches two pairs each way, a detail one; then the same for the
                    // horizontal pass of the rows that changed.
                    const int reachV = band & 2 ? 1 : 2, reachH = band & 1 ? 1 : 2;
                    const int p0 = j - reachV, p1 = j + reachV;
                    const int y0 = 2 * p0, y1 = 2 * p1 + 1, m0 = m - reachH, m1 = m + reachH;
                    const double before = windowError(y0, y1, m0, m1);
                    const int32_t old = q[at];
                    const double f = factor[level[at]];
                    int32_t best = old;
                    double bestCost = before;
                    for (int delta : {1, -1}) {
                        int32_t v = old + delta;
                        if (std::abs(v) > 255) continue;
                        plane[at] = v * f;
                        verticalPairs(cx, p0, p1);
                        double cost = windowError(y0, y1, m0, m1) +
                                      lambda * (valueBits(v, oneStepBits) - valueBits(old, oneStepBits));
                        if (cost < bestCost) bestCost = cost, best = v;
                    }
                    q[at] = best;
                    plane[at] = best * f;
                    verticalPairs(cx, p0, p1);
                    changed = changed || best != old;
                }
            }
        if (!changed) break;
    }
}
