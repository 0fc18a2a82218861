// Move-list painting: a wobbling stamp, then a grid of jittered circle outlines or of dotted
// brush strokes along spline paths, all placed and coloured by sines of the local time.
#include <algorithm>
#include <cmath>

#include "fx2d/fx2d.h"
#include "geometry/nearest.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// nearest() for the brush's hot loop: the processor's conversion rounds halves to even in the
// default rounding mode, as nearest does; values out of range (and NaN) take nearest's path.
static inline int32_t nearestQuick(float x) {
#if defined(__SSE2__)
    if (x > -2147483648.0f && x < 2147483648.0f) return _mm_cvtss_si32(_mm_set_ss(x));
#endif
    return nearest(x);
}

static constexpr float kPi = 3.1415927f;
// Keeps the red byte whole and clears the lowest bit of the three higher bytes, so that two
// masked pixels can be added and halved without the bytes running into each other (but red).
static constexpr uint32_t kAverageMask = 0xFEFEFEFFu;

static uint32_t packColour(int32_t r, int32_t g, int32_t b) {
    return uint32_t(r) + uint32_t(g) * 256u + uint32_t(b) * 65536u;
}

void plotDot(uint32_t* picture, int32_t x, int32_t y, uint32_t colour, int32_t W, int32_t H) {
    if (uint32_t(x) >= uint32_t(W) || uint32_t(y) >= uint32_t(H)) return;
    picture[size_t(y) * size_t(W) + size_t(x)] = colour;
}

void plotAveraged(uint32_t* picture, int32_t x, int32_t y, uint32_t colour, int32_t W, int32_t H) {
    if (uint32_t(x) >= uint32_t(W) || uint32_t(y) >= uint32_t(H)) return;
    uint32_t& d = picture[size_t(y) * size_t(W) + size_t(x)];
    d = ((colour & kAverageMask) + (d & kAverageMask)) >> 1;
}

void addPixelsPlain(uint32_t* dst, const uint32_t* src, int32_t count) {
    for (int32_t i = 0; i + 1 < count; i += 2) {  // pairs: the last pixel of an odd row is left
        for (int32_t k = 0; k < 2; k++) {
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t sum = ((dst[i + k] >> shift) & 255) + ((src[i + k] >> shift) & 255);
                out |= std::min(sum, 255u) << shift;
            }
            dst[i + k] = out;
        }
    }
}

void addPixelsSimd(uint32_t* dst, const uint32_t* src, int32_t count) {
    int32_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4) {
        const __m128i d = _mm_loadu_si128((const __m128i*)(dst + i));
        const __m128i s = _mm_loadu_si128((const __m128i*)(src + i));
        _mm_storeu_si128((__m128i*)(dst + i), _mm_adds_epu8(d, s));
    }
#endif
    addPixelsPlain(dst + i, src + i, count - i);
}

void blitPicture(uint32_t* dst, int32_t x, int32_t y, int32_t pw, int32_t ph, int32_t W, int32_t H,
                 const uint32_t* picture, int32_t mode) {
    x -= pw / 2;
    y -= ph / 2;
    if (x + pw < 0 || x >= W || y + ph < 0 || y >= H) return;
    const int32_t skipX = x < 0 ? -x : 0, skipY = y < 0 ? -y : 0;
    const int32_t w = std::min(pw, W - x) - skipX, h = std::min(ph, H - y) - skipY;
    if (w <= 0 || h <= 0) return;
    for (int32_t row = 0; row < h; row++) {
        const uint32_t* s = picture + size_t(row + skipY) * size_t(pw) + size_t(skipX);
        uint32_t* d = dst + size_t(y + skipY + row) * size_t(W) + size_t(x + skipX);
        switch (mode) {
        case BLEND_SOLID: std::copy(s, s + w, d); break;
        case BLEND_CHROMA:
            for (int32_t i = 0; i < w; i++)
                if (s[i] != 0) d[i] = s[i];
            break;
        case BLEND_TRANS:
            for (int32_t i = 0; i < w; i++)
                if (s[i] != 0) d[i] = ((s[i] & kAverageMask) + (d[i] & kAverageMask)) >> 1;
            break;
        case BLEND_ADD: addPixelsSimd(d, s, w); break;
        default: break;
        }
    }
}

// keyListSpline for times that only grow: the segment search resumes where the last one ended
// instead of starting from the first key. Gives exactly keyListSpline's values.
struct SplineWalker {
    const KeyList& path;
    uint32_t segment = 0;
    void at(int32_t t, float& x, float& y, float& z) {
        const uint32_t n = path.count;
        if (n < 3 || t <= path.keys[0].time) {
            keyListSpline(path, t, x, y, z);
            return;
        }
        while (segment + 1 < n && !(path.keys[segment].time <= t && t < path.keys[segment + 1].time)) segment++;
        if (segment + 1 >= n) {  // times are not strictly ascending, or t is past the end
            keyListSpline(path, t, x, y, z);
            segment = 0;
            return;
        }
        const PathKey& a = path.keys[segment];
        const PathKey& b = path.keys[segment + 1];
        const float s = float(t - a.time) / float(b.time - a.time);
        const float s2 = s * s, s3 = s2 * s;
        const float h1 = 2 * s3 - 3 * s2 + 1, h2 = -2 * s3 + 3 * s2, h3 = s3 - 2 * s2 + s, h4 = s3 - s2;
        float out[3];
        for (int c = 0; c < 3; c++) out[c] = h1 * a.value[c] + h2 * b.value[c] + h3 * a.tangent[c] + h4 * b.tangent[c];
        x = out[0];
        y = out[1];
        z = out[2];
    }
};

void brushPath(uint32_t* picture, const KeyList& path, float frac, uint32_t colour, int32_t W, int32_t H) {
    if (path.count == 0) return;
    const float f = std::clamp(frac * 0.5f + 0.5f, 0.5f, 1.0f);
    const float first = float(path.keys[0].time), last = float(path.keys[path.count - 1].time);
    const int32_t tStart = nearest(last * (1 - f) + first * f);
    const int32_t tEnd = nearest(last * f + first * (1 - f));
    SplineWalker walker{path};
    // paintRandom's state in a local, so that the pixel stores (also 32-bit words) cannot alias it.
    uint32_t random = fx2dState().paintRandomState;
    for (int32_t tau = tStart; tau <= tEnd; tau++) {
        float x = 0, y = 0, z = 0;
        walker.at(tau, x, y, z);
        const int64_t dots = std::abs(int64_t(nearestQuick(z)));
        const int32_t px0 = nearestQuick(x), py0 = nearestQuick(y);
        for (int64_t k = 0; k < dots; k++) {
            random *= PAINT_RANDOM_FACTOR;
            const int32_t dx = int32_t((random >> 16) & 3) - 1;
            random *= PAINT_RANDOM_FACTOR;
            const int32_t dy = int32_t((random >> 16) & 3) - 1;
            const int64_t px = int64_t(px0) + dx, py = int64_t(py0) + dy;
            if (px >= 0 && px < W && py >= 0 && py < H) plotDot(picture, int32_t(px), int32_t(py), colour, W, H);
        }
        if (tau == INT32_MAX) break;
    }
    fx2dState().paintRandomState = random;
}

void fuzzyCircle(uint32_t* picture, int32_t cx, int32_t cy, int32_t r, uint32_t colour, int32_t W, int32_t H) {
    int32_t x = 0, y = -r, d = 3 - 2 * r;
    while (-y >= x) {
        const int32_t jx = int32_t(paintRandom() & 7) - 3;
        const int32_t jy = int32_t(paintRandom() & 7) - 3;
        x += jx;
        y += jy;
        const int32_t points[8][2] = {{cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y},
                                      {cx + y, cy + x}, {cx - y, cy + x}, {cx + y, cy - x}, {cx - y, cy - x}};
        for (const auto& p : points) plotAveraged(picture, p[0], p[1], colour, W, H);
        x -= jx;
        y -= jy;
        if (d >= 0) {
            y += 1;
            d += 4 * (x + y) + 6;
        } else {
            d += 4 * x + 6;
        }
        x += 1;
    }
}

// U(e): the integer expression e in 32-bit two's-complement arithmetic, read as unsigned. The
// expressions are built from Wrap values so that they wrap instead of overflowing.
struct Wrap {
    uint32_t v;
};
static Wrap w(int32_t v) { return {uint32_t(v)}; }
static Wrap operator+(Wrap a, Wrap b) { return {a.v + b.v}; }
static Wrap operator*(Wrap a, Wrap b) { return {a.v * b.v}; }
static float U(Wrap e) { return float(e.v); }
// P(k, e) = π × speed × U(e) × k.
static float P(float speed, float k, Wrap e) { return kPi * speed * U(e) * k; }
static int32_t colourByte(float wave) { return nearest((wave + 1) * 127.5f); }

static void paintCircles(MoveList& ml, int32_t t, int32_t n, float speed) {
    const int32_t W = ml.width, H = ml.height;
    const Wrap T = w(t), k100 = w(100);
    for (int32_t i = -n; i <= n; i++) {
        for (int32_t j = -n; j <= n; j++) {
            const Wrap ij = k100 * w(i) * w(j) + T;
            const int32_t cx = (W >> 1) + nearest(std::sin(P(speed, 1, k100 * w(i) + T)) * float(W >> 3));
            const int32_t cy = (H >> 1) + nearest(std::cos(P(speed, 1, k100 * w(j) + T)) * float(H >> 3));
            const int32_t r = nearest((std::sin(P(speed, 0.3f, ij)) + 1) * float(W >> 1) +
                                      std::cos(P(speed, 0.5f, ij)) * float(H >> 4));
            const uint32_t colour = packColour(colourByte(std::cos(P(speed, 2, ij))),
                                               colourByte(std::sin(P(speed, 1.5f, ij))),
                                               colourByte(std::cos(P(speed, 1, ij))));
            fuzzyCircle(ml.frontImage.data(), cx, cy, r, colour, W, H);
        }
    }
}

// The brush path of stroke (i, j): 4n keys on sines of the local time.
static void strokePath(KeyList& path, int32_t t, int32_t i, int32_t j, int32_t n, float speed, int32_t W,
                       int32_t H) {
    const Wrap T = w(t), I = w(i), J = w(j);
    path.count = 0;
    for (int32_t m = 1; m <= 4 * n; m++) {
        const Wrap q = w(8) * w(m);
        const int32_t time = 16 * (8 * m) + nearest(4 * std::sin(kPi * speed * U(w(64) * q * I * J + T)));
        const float tension = 0.25f * std::cos(kPi * speed * U(w(64) * q + T)) + 0.6f;
        const float x = 1.5f * (float(W >> 2) * std::sin(kPi * speed * U(w(128) * I + T)) +
                                float(W) * std::cos(kPi * (speed + 0.002f) * U(w(64) * q * J + T)) +
                                float(W >> 2) * kPi * (speed + 0.0025f) * std::sin(U(w(30) * (q + I + J) + T)) +
                                float(W >> 1) * kPi * (speed + 0.0015f) * std::cos(U(w(40) * (q + I) + T))) +
                        float(W >> 1);
        const float y = 1.5f * (float(H >> 2) * std::cos(kPi * speed * U(w(128) * J + T)) +
                                float(H) * std::sin(kPi * (speed + 0.005f) * U(w(64) * q * I + T)) +
                                float(H >> 1) * kPi * (speed + 0.005f) * std::sin(U(w(20) * (q + I + J) + T)) +
                                float(H >> 2) * kPi * (speed + 0.001f) * std::cos(U(w(50) * (q + J) + T))) +
                        float(H >> 1);
        keyListAppend(path, time, tension, x, y, 3.0f);
    }
    keyListTangents(path);
}

static void paintStrokes(MoveList& ml, int32_t t, int32_t n, float speed) {
    if (n <= 0) return;  // a path of no keys paints nothing
    KeyList path;
    keyListInit(path, uint32_t(4 * n));
    const Wrap T = w(t);
    for (int32_t i = -n; i <= n; i++) {
        for (int32_t j = -n; j <= n; j++) {
            strokePath(path, t, i, j, n, speed, ml.width, ml.height);
            const Wrap ij = w(i) * w(j);
            const float frac = 0.25f * std::cos(kPi * speed * U(w(128) * ij + T)) + 0.75f;
            const uint32_t colour = packColour(colourByte(std::cos(2 * kPi * speed * U(w(100) * ij + T))),
                                               colourByte(std::sin(1.5f * kPi * speed * U(w(75) * ij + T))),
                                               colourByte(std::cos(kPi * speed * U(w(50) * ij + T))));
            brushPath(ml.frontImage.data(), path, frac, colour, ml.width, ml.height);
        }
    }
}

void paintPicture(MoveList& ml, int32_t t, int32_t style, int32_t amount, float speed) {
    const size_t n = size_t(ml.width) * size_t(ml.height);
    if (ml.width <= 0 || ml.height <= 0 || ml.frontImage.size() < n) return;
    const int32_t pw = ml.pictureWidth, ph = ml.pictureHeight;
    if (!ml.picture.empty() && ml.picture.size() >= size_t(pw) * size_t(ph)) {
        const int32_t x = (pw >> 1) + nearest(0.5f * float(pw) * std::sin(0.5f * kPi * speed * float(t)));
        const int32_t y = (ph >> 1) + nearest(0.5f * float(ph) * std::sin(0.8f * kPi * speed * float(t)));
        blitPicture(ml.frontImage.data(), x, y, pw, ph, ml.width, ml.height, ml.picture.data(), ml.pictureBlend);
    }
    // A negative amount would make the unsigned halving run for billions of shapes.
    const int32_t half = amount < 0 ? 0 : amount >> 1;
    if (style == 0) paintCircles(ml, t, half, speed);
    else if (style == 1) paintStrokes(ml, t, half, speed);
}
