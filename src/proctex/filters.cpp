// The neighbourhood filters: the 3x3 family, the horizontal tent blur and the corner blend. All
// read from a copy in the scratch buffer. Pixels go in row-major order and are written at once,
// so a destination that is the scratch buffer itself sees the already filtered neighbours, the
// same in every path.
#include <algorithm>  // std::min, std::max, std::clamp
#include <cstdlib>    // std::abs

#include "proctex/op_table.h"  // GenOp
#include "proctex/gen_internal.h"

namespace {
// The nine values around a pixel of one channel, passed as n0 .. n8 for
// (x-1, y-1) (x, y-1) (x+1, y-1) / (x-1, y) (x, y) (x+1, y) / (x-1, y+1) (x, y+1) (x+1, y+1).
#define GEN_NINE int n0, int n1, int n2, int n3, int n4, int n5, int n6, int n7, int n8
// The same as bytes, for the kernels that only compare (byte minimum and maximum vectorise best).
#define GEN_NINE_BYTES \
    uint8_t n0, uint8_t n1, uint8_t n2, uint8_t n3, uint8_t n4, uint8_t n5, uint8_t n6, uint8_t n7, uint8_t n8

// Pixel by pixel straight from the scratch buffer: the order matters when dst is the scratch
// buffer itself.
template <class K>
void filter3x3Literal(uint8_t* dst, K kernel) {
    const GenState& g = genState();
    const uint8_t* s = genScratch();
    size_t rowBytes = size_t(g.width) * 3;
    for (int32_t y = 0; y < g.height; y++) {
        const uint8_t* up = s + size_t((y - 1) & g.heightMask) * rowBytes;
        const uint8_t* mid = s + size_t(y) * rowBytes;
        const uint8_t* down = s + size_t((y + 1) & g.heightMask) * rowBytes;
        for (int32_t x = 0; x < g.width; x++) {
            size_t l = size_t((x - 1) & g.widthMask) * 3, c = size_t(x) * 3, r = size_t((x + 1) & g.widthMask) * 3;
            for (int k = 0; k < 3; k++)
                dst[size_t(y) * rowBytes + c + k] = kernel(up[l + k], up[c + k], up[r + k], mid[l + k], mid[c + k],
                                                           mid[r + k], down[l + k], down[c + k], down[r + k]);
        }
    }
}

// Row by row over rows padded with their wrapped neighbour pixels, so that the left and right
// values are plain offsets and the loop vectorises. Only for a dst other than the scratch buffer,
// where the order of the pixels does not matter.
template <class K>
void filter3x3Rows(uint8_t* dst, K kernel) {
    const GenState& g = genState();
    const uint8_t* s = genScratch();
    const size_t rowBytes = size_t(g.width) * 3;
    static uint8_t padded[3][3 * GEN_MAX_SIZE + 6];
    auto pad = [&](int row, int32_t y) {
        const uint8_t* src = s + size_t(y & g.heightMask) * rowBytes;
        std::memcpy(padded[row] + 3, src, rowBytes);
        std::memcpy(padded[row], src + rowBytes - 3, 3);
        std::memcpy(padded[row] + 3 + rowBytes, src, 3);
    };
    for (int32_t y = 0; y < g.height; y++) {
        pad(0, y - 1);
        pad(1, y);
        pad(2, y + 1);
        // Left neighbours from the row start, centres 3 bytes on, right neighbours 6 bytes on.
        const uint8_t *u = padded[0], *m = padded[1], *d = padded[2];
        uint8_t* out = dst + size_t(y) * rowBytes;
        for (size_t i = 0; i < rowBytes; i++)
            out[i] = kernel(u[i], u[i + 3], u[i + 6], m[i], m[i + 3], m[i + 6], d[i], d[i + 3], d[i + 6]);
    }
}

template <class K>
void filter3x3(uint8_t* dst, K kernel) {
    if (dst == genScratch())
        filter3x3Literal(dst, kernel);
    else
        filter3x3Rows(dst, kernel);
}

uint8_t limitEdge(int g) { return uint8_t(std::min(2 * std::abs(g), 255)); }

// genIntSqrt of every sum below 257^2; from there on the root is at least 257 and the result 255,
// because the integer Newton step never falls below the true root.
constexpr uint32_t kRootTableSize = 257 * 257;
const uint8_t* edgeRootTable() {
    static uint8_t table[kRootTableSize];
    static bool filled = false;
    if (!filled) {
        for (uint32_t i = 0; i < kRootTableSize; i++) table[i] = uint8_t(std::min(genIntSqrt(i), 255u));
        filled = true;
    }
    return table;
}

// The median by a selection list, for reference: it keeps the five largest values in descending
// order, starting from the first value and four zeros, so L[4] ends as the fifth largest of the
// nine. The filter itself uses the min/max network below, which selects the same value.
inline uint8_t medianList(GEN_NINE) {
    const int n[9] = {n0, n1, n2, n3, n4, n5, n6, n7, n8};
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

// The fifth largest of nine by a fixed exchange network (branch-free, so it vectorises).
inline uint8_t medianNetwork(GEN_NINE_BYTES) {
    auto sort2 = [](uint8_t& a, uint8_t& b) {
        uint8_t lo = std::min(a, b), hi = std::max(a, b);
        a = lo;
        b = hi;
    };
    sort2(n1, n2); sort2(n4, n5); sort2(n7, n8);
    sort2(n0, n1); sort2(n3, n4); sort2(n6, n7);
    sort2(n1, n2); sort2(n4, n5); sort2(n7, n8);
    n3 = std::max(n0, n3); n5 = std::min(n5, n8); sort2(n4, n7);
    n6 = std::max(n3, n6); n4 = std::max(n1, n4); n2 = std::min(n2, n5);
    n4 = std::min(n4, n7); sort2(n4, n2); n4 = std::max(n6, n4);
    return std::min(n4, n2);
}

inline int rowsDifference(GEN_NINE) {
    (void)n3; (void)n4; (void)n5;
    return (n0 + 2 * n1 + n2) - (n6 + 2 * n7 + n8);
}
inline int columnsDifference(GEN_NINE) {
    (void)n1; (void)n4; (void)n7;
    return (n0 + 2 * n3 + n6) - (n2 + 2 * n5 + n8);
}

uint8_t edgeAngle(GEN_NINE) {
    int gx = columnsDifference(n0, n1, n2, n3, n4, n5, n6, n7, n8);
    int gy = rowsDifference(n0, n1, n2, n3, n4, n5, n6, n7, n8);
    if (gx == 0) return gy > 0 ? 196 : gy == 0 ? 128 : 64;
    float a = float(std::atan(double(gy) / double(gx)));
    return gx > 0 ? genLowByte(127.5f + a * 40.584511f) : genLowByte(a * 40.584511f);
}

uint8_t blur9(GEN_NINE) { return uint8_t((n0 + 2 * n1 + n2 + 2 * n3 + 4 * n4 + 2 * n5 + n6 + 2 * n7 + n8) >> 4); }
uint8_t sharpen9(GEN_NINE) {
    int v = (5 * n4) / 2 - (n0 + n2 + n6 + n8) / 8 - (n1 + n7 + n3 + n5) / 4;
    return uint8_t(std::clamp(v, 0, 255));
}
uint8_t edgesHorizontal9(GEN_NINE) { return limitEdge(rowsDifference(n0, n1, n2, n3, n4, n5, n6, n7, n8)); }
uint8_t edgesVertical9(GEN_NINE) { return limitEdge(columnsDifference(n0, n1, n2, n3, n4, n5, n6, n7, n8)); }
uint8_t edgeMagnitude9(GEN_NINE) {
    int gx = (n2 + n5 + n8) + 128 - (n0 + n3 + n6);
    int gy = (n6 + n7 + n8) + 128 - (n0 + n1 + n2);
    (void)n4;
    return genEdgeRoot(uint32_t(gx * gx + gy * gy));
}
uint8_t erode9(GEN_NINE_BYTES) {
    using std::min;
    return uint8_t(min(min(min(n0, n1), min(n2, n3)), min(min(n4, n5), min(min(n6, n7), n8))));
}
uint8_t dilate9(GEN_NINE_BYTES) {
    using std::max;
    return uint8_t(max(max(max(n0, n1), max(n2, n3)), max(max(n4, n5), max(max(n6, n7), n8))));
}

// The kernel of a 3x3 filter, for both paths.
template <class Run>
void withKernel(GenOp op, Run run) {
    switch (op) {
    case GenOp::EdgeMagnitude: edgeRootTable(); run(edgeMagnitude9); break;
    case GenOp::Blur: run(blur9); break;
    case GenOp::Sharpen: run(sharpen9); break;
    case GenOp::EdgesHorizontal: run(edgesHorizontal9); break;
    case GenOp::EdgesVertical: run(edgesVertical9); break;
    case GenOp::Median: run(medianNetwork); break;
    case GenOp::EdgeAngle: run(edgeAngle); break;
    case GenOp::Erode: run(erode9); break;
    case GenOp::Dilate: run(dilate9); break;
    default: break;
    }
}
}  // namespace

uint8_t genEdgeRoot(uint32_t sum) { return sum < kRootTableSize ? edgeRootTable()[sum] : 255; }

uint8_t genMedianList(const uint8_t* n) { return medianList(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]); }
uint8_t genMedianNetwork(const uint8_t* n) {
    return medianNetwork(n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]);
}

void genFilter3x3(GenOp op, const float* p) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    genCopyToScratch(src);
    withKernel(op, [&](auto kernel) { filter3x3(dst, kernel); });
}

void genFilter3x3Literal(GenOp op, const float* p) {
    const uint8_t* src = genBuffer(p, 0);
    uint8_t* dst = genBuffer(p, 1);
    if (!src || !dst) return;
    genCopyToScratch(src);
    if (op == GenOp::Median)
        filter3x3Literal(dst, medianList);
    else
        withKernel(op, [&](auto kernel) { filter3x3Literal(dst, kernel); });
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
    const int64_t divisor = int64_t(r + 1) * (r + 1), whole = (r + 1) / w, rest = (r + 1) % w;
    static int64_t prefix[GEN_MAX_SIZE + 1], box[GEN_MAX_SIZE], boxPrefix[GEN_MAX_SIZE + 1];
    // Sum of r + 1 values of one period from start (0 .. w - 1) on, wrapping, from its prefix table.
    auto wrappedSum = [&](const int64_t* pre, int32_t start) {
        int64_t end = start + rest, sum = whole * pre[w];
        return sum + (end <= w ? pre[end] - pre[start] : (pre[w] - pre[start]) + pre[end - w]);
    };
    const int32_t firstStart = int32_t(((int64_t(-r) % w) + w) % w);  // where the boxes of pixel 0 start
    for (int32_t y = 0; y < g.height; y++)
        for (int c = 0; c < 3; c++) {
            const uint8_t* row = s + size_t(y) * w * 3 + c;
            prefix[0] = 0;
            for (int32_t x = 0; x < w; x++) prefix[x + 1] = prefix[x] + row[3 * x];
            for (int32_t x = 0; x < w; x++) box[x] = wrappedSum(prefix, x);  // x .. x + r
            boxPrefix[0] = 0;
            for (int32_t x = 0; x < w; x++) boxPrefix[x + 1] = boxPrefix[x] + box[x];
            uint8_t* out = dst + size_t(y) * w * 3 + c;
            for (int32_t x = 0, start = firstStart; x < w; x++, start = start + 1 == w ? 0 : start + 1)
                out[3 * x] = uint8_t(wrappedSum(boxPrefix, start) / divisor);  // boxes from x - r to x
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
