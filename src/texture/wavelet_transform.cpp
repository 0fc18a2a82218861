// The Haar pyramid of wavelet pictures. The inverse reconstructs each level with a vertical pass
// and then a horizontal one; where a detail sample is 0 the pair rule smooths towards the
// neighbours unless the signal is flat, so the order of the passes matters.
#include <cstddef>

#include "texture/wavelet_image.h"

namespace {

constexpr double kC = 0.7071067811865476;  // 1 / sqrt(2)

// Output pair j of a line from its low samples s and high samples d, where sample k of a line
// is at s[k * step] (the vertical pass walks many columns at once, so step is a row stride).
// Pairs 0 and half-1 are always plain; see imagePairRule for the rule in one place.
inline void pairRule(const double* s, const double* d, ptrdiff_t step, int j, int half, double& o0, double& o1) {
    double sj = s[j * step], dj = d[j * step];
    if (j == 0 || j == half - 1 || dj != 0) {
        o0 = (sj + dj) * kC;
        o1 = (sj - dj) * kC;
        return;
    }
    double sPrev = s[(j - 1) * step], sNext = s[(j + 1) * step];
    bool smoothLow = d[(j - 1) * step] == 0 && sj != sNext && (j == half - 2 || sNext != s[(j + 2) * step]);
    bool smoothHigh = d[(j + 1) * step] == 0 && sj != sPrev && (j == 1 || sPrev != s[(j - 2) * step]);
    o0 = smoothLow ? kC * (0.8 * sj + 0.2 * sPrev) : kC * sj;
    o1 = smoothHigh ? kC * (0.8 * sj + 0.2 * sNext) : kC * sj;
}

// One level of the inverse over the top-left W x H region: columns of plane into t, then rows
// of t back into plane.
void inverseLevel(double* plane, double* t, int stride, int W, int H) {
    int halfH = H / 2;
    for (int j = 0; j < halfH; j++) {
        double* out0 = t + size_t(2 * j) * stride;
        double* out1 = out0 + stride;
        for (int x = 0; x < W; x++)
            pairRule(plane + x, plane + size_t(halfH) * stride + x, stride, j, halfH, out0[x], out1[x]);
    }
    int halfW = W / 2;
    for (int y = 0; y < H; y++) {
        const double* row = t + size_t(y) * stride;
        double* out = plane + size_t(y) * stride;
        for (int j = 0; j < halfW; j++) pairRule(row, row + halfW, 1, j, halfW, out[2 * j], out[2 * j + 1]);
    }
}

}  // namespace

void imageInverseTransform(std::span<double> plane, std::span<double> scratch, int width, int height, int levels) {
    for (int k = levels; k >= 0; k--) inverseLevel(plane.data(), scratch.data(), width, width >> k, height >> k);
}
