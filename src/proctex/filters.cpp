// The neighbourhood filters: the 3x3 family, the horizontal tent blur and the corner blend. All
// read from a copy in the scratch buffer. Pixels go in row-major order and are written at once,
// so a destination that is the scratch buffer itself sees the already filtered neighbours, the
// same in every path.
#include <algorithm>  // std::min, std::max, std::clamp
#include <cstdlib>    // std::abs

#include "proctex/gen_internal.h"

namespace {
// The nine values around a pixel of one channel; n[4] is the centre:
// 0 1 2 / 3 4 5 / 6 7 8 for (x-1, y-1) ... (x+1, y+1).
template <class K>
void filter3x3(uint8_t* dst, K kernel) {
    const GenState& g = genState();
    const uint8_t* s = genScratch();
    size_t rowBytes = size_t(g.width) * 3;
    for (int32_t y = 0; y < g.height; y++) {
        size_t up = size_t((y - 1) & g.heightMask) * rowBytes, mid = size_t(y) * rowBytes;
        size_t down = size_t((y + 1) & g.heightMask) * rowBytes;
        for (int32_t x = 0; x < g.width; x++) {
            size_t left = size_t((x - 1) & g.widthMask) * 3, centre = size_t(x) * 3;
            size_t right = size_t((x + 1) & g.widthMask) * 3;
            for (int c = 0; c < 3; c++) {
                int n[9] = {s[up + left + c],   s[up + centre + c],   s[up + right + c],
                            s[mid + left + c],  s[mid + centre + c],  s[mid + right + c],
                            s[down + left + c], s[down + centre + c], s[down + right + c]};
                dst[mid + centre + c] = kernel(n);
            }
        }
    }
}

uint8_t limitEdge(int g) { return uint8_t(std::min(2 * std::abs(g), 255)); }
int rowsDifference(const int* n) { return (n[0] + 2 * n[1] + n[2]) - (n[6] + 2 * n[7] + n[8]); }
int columnsDifference(const int* n) { return (n[0] + 2 * n[3] + n[6]) - (n[2] + 2 * n[5] + n[8]); }

// intSqrt of every sum below 257^2; from there on the root is at least 257 and the result 255,
// because the integer Newton step never falls below the true root.
constexpr uint32_t kRootTableSize = 257 * 257;
const uint8_t* edgeRootTable() {
    static uint8_t table[kRootTableSize];
    static bool filled = false;
    if (!filled) {
        for (uint32_t i = 0; i < kRootTableSize; i++) table[i] = uint8_t(std::min(intSqrt(i), 255u));
        filled = true;
    }
    return table;
}

uint8_t median9(const int* n) {
    int l[5] = {n[0], 0, 0, 0, 0};
    for (int i = 1; i < 9; i++) {
        int v = n[i];
        if (l[4] >= v) continue;
        if (l[3] >= v) {
            l[4] = v;
            continue;
        }
        int at = l[0] < v ? 0 : l[1] < v ? 1 : l[2] < v ? 2 : 3;
        for (int k = 4; k > at; k--) l[k] = l[k - 1];
        l[at] = v;
    }
    return uint8_t(l[4]);
}

uint8_t edgeAngle(const int* n) {
    int gx = columnsDifference(n), gy = rowsDifference(n);
    if (gx == 0) return gy > 0 ? 196 : gy == 0 ? 128 : 64;
    float a = float(std::atan(double(gy) / double(gx)));
    return gx > 0 ? genLowByte(127.5f + a * 40.584511f) : genLowByte(a * 40.584511f);
}
}  // namespace

// Per-pixel edge magnitude for a byte: exposed for the table test.
uint8_t genEdgeRoot(uint32_t sum) { return sum < kRootTableSize ? edgeRootTable()[sum] : 255; }

void genFilter3x3(int32_t code, const float* p) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    genCopyToScratch(src);
    switch (code) {
    case 33:
        filter3x3(dst, [](const int* n) {
            return uint8_t((n[0] + 2 * n[1] + n[2] + 2 * n[3] + 4 * n[4] + 2 * n[5] + n[6] + 2 * n[7] + n[8]) >> 4);
        });
        break;
    case 34:
        filter3x3(dst, [](const int* n) {
            int v = (5 * n[4]) / 2 - (n[0] + n[2] + n[6] + n[8]) / 8 - (n[1] + n[7] + n[3] + n[5]) / 4;
            return uint8_t(std::clamp(v, 0, 255));
        });
        break;
    case 35: filter3x3(dst, [](const int* n) { return limitEdge(rowsDifference(n)); }); break;
    case 36: filter3x3(dst, [](const int* n) { return limitEdge(columnsDifference(n)); }); break;
    case 31:
        edgeRootTable();
        filter3x3(dst, [](const int* n) {
            int gx = (n[2] + n[5] + n[8]) + 128 - (n[0] + n[3] + n[6]);
            int gy = (n[6] + n[7] + n[8]) + 128 - (n[0] + n[1] + n[2]);
            return genEdgeRoot(uint32_t(gx * gx + gy * gy));
        });
        break;
    case 39: filter3x3(dst, median9); break;
    case 48: filter3x3(dst, edgeAngle); break;
    case 50: filter3x3(dst, [](const int* n) { return uint8_t(*std::min_element(n, n + 9)); }); break;
    case 51: filter3x3(dst, [](const int* n) { return uint8_t(*std::max_element(n, n + 9)); }); break;
    default: break;
    }
}

namespace {
constexpr int32_t kMaxTentRadius = 4096;

// The tent sum straight from its definition, for a destination that is the scratch buffer (it
// must see the values already written) .
void tentLiteral(uint8_t* dst, int32_t r) {
    const GenState& g = genState();
    const uint8_t* s = genScratch();
    int64_t divisor = int64_t(r + 1) * (r + 1);
    for (int32_t y = 0; y < g.height; y++)
        for (int32_t x = 0; x < g.width; x++)
            for (int c = 0; c < 3; c++) {
                int64_t sum = 0;
                for (int32_t k = -r; k <= r; k++)
                    sum += int64_t(s[genAt(uint32_t(x + k), uint32_t(y)) + c]) * (r + 1 - std::abs(k));
                dst[genAt(uint32_t(x), uint32_t(y)) + c] = uint8_t(sum / divisor);
            }
}

// The same sums through two running box sums: the tent of radius r is a box of r + 1 taps
// convolved with another, so each pixel costs the same for any radius.
void tentRunning(uint8_t* dst, int32_t r) {
    const GenState& g = genState();
    const uint8_t* s = genScratch();
    const int32_t w = g.width;
    int64_t divisor = int64_t(r + 1) * (r + 1);
    static int64_t prefix[GEN_MAX_SIZE + 1], box[GEN_MAX_SIZE], boxPrefix[GEN_MAX_SIZE + 1];
    // Sum of values[(start + i) mod w] for i = 0 .. count - 1, from a prefix table of one period.
    auto wrappedSum = [w](const int64_t* pre, int64_t start, int64_t count) {
        start = ((start % w) + w) % w;
        int64_t whole = count / w, rest = count % w, end = start + rest, sum = whole * pre[w];
        sum += end <= w ? pre[end] - pre[start] : (pre[w] - pre[start]) + pre[end - w];
        return sum;
    };
    for (int32_t y = 0; y < g.height; y++)
        for (int c = 0; c < 3; c++) {
            const uint8_t* row = s + size_t(y) * w * 3 + c;
            prefix[0] = 0;
            for (int32_t x = 0; x < w; x++) prefix[x + 1] = prefix[x] + row[3 * x];
            for (int32_t x = 0; x < w; x++) box[x] = wrappedSum(prefix, x, r + 1);  // x .. x + r
            boxPrefix[0] = 0;
            for (int32_t x = 0; x < w; x++) boxPrefix[x + 1] = boxPrefix[x] + box[x];
            uint8_t* out = dst + size_t(y) * w * 3 + c;
            for (int32_t x = 0; x < w; x++)  // boxes starting at x - r .. x
                out[3 * x] = uint8_t(wrappedSum(boxPrefix, int64_t(x) - r, r + 1) / divisor);
        }
}
}  // namespace

// A negative radius is taken as 0 (a copy); radii above 4096 as 4096.
void genBlurHorizontal(const float* p) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    int32_t r = std::clamp(genInt(p, 2), 0, kMaxTentRadius);
    genCopyToScratch(src);
    if (dst == genScratch())
        tentLiteral(dst, r);
    else
        tentRunning(dst, r);
}

// Exposed so that tests compare the running sums with the definition.
void genBlurHorizontalLiteral(const float* p) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    genCopyToScratch(src);
    tentLiteral(dst, std::clamp(genInt(p, 2), 0, kMaxTentRadius));
}

void genCornerBlend(const float* p) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    const GenState& g = genState();
    genCopyToScratch(src);
    const uint8_t* s = genScratch();
    const int64_t w = g.width, h = g.height, hw = w / 2, hh = h / 2;
    int64_t d = hw - int64_t(genInt(p, 2)), r2 = d * d, q = hh * hw - r2;
    float k = q == 0 ? 75000.0f : 0.75f / float(q);
    for (int64_t y = 0; y < h; y++)
        for (int64_t x = 0; x < w; x++) {
            int64_t e = (x - hw) * (x - hw) + (y - hh) * (y - hh) - r2;
            if (e <= 0) continue;
            float t = float(e) * k, self = 0.25f, other = 0.25f;
            if (t <= 0.75f) {
                self = 1.0f - t;
                other = 0.333333f * t;
            }
            const uint8_t* a = s + 3 * (y * w + x);
            const uint8_t* b = s + 3 * ((h - 1 - y) * w + x);
            const uint8_t* c = s + 3 * ((h - 1 - y) * w + (w - 1 - x));
            const uint8_t* e2 = s + 3 * (y * w + (w - 1 - x));
            uint8_t* out = dst + 3 * (y * w + x);
            for (int ch = 0; ch < 3; ch++)
                out[ch] = genLowByte(float(a[ch]) * self + float(int(b[ch]) + int(c[ch]) + int(e2[ch])) * other);
        }
}
