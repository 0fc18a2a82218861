// Move-list painting: a wobbling stamp, then a grid of jittered circle outlines or of dotted
// brush strokes along spline paths, all placed and coloured by sines of the local time.
#include <algorithm>
#include <cmath>

#include "fx2d/fx2d_internal.h"
#include "fx2d/fx2d.h"
#include "geometry/nearest.h"
#include "geometry/vecmath.h"  // PI_F

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// nearest() for the brush's hot loop: the processor's conversion rounds halves to even in the
// default rounding mode, as nearest does; values out of range (and NaN) take nearest's path.
inline int32_t nearestQuick(float x) {
#if defined(__SSE2__)
    if (x > -2147483648.0f && x < 2147483648.0f) return _mm_cvtss_si32(_mm_set_ss(x));
#endif
    return nearest(x);
}

// Keeps the red byte whole and clears the lowest bit of the three higher bytes, so that two
// masked pixels can be added and halved without the bytes running into each other (but red).
constexpr uint32_t kAverageMask = 0xFEFEFEFFu;

uint32_t packColour(int32_t r, int32_t g, int32_t b) {
    return uint32_t(r) + uint32_t(g) * 256u + uint32_t(b) * 65536u;
}
}  // namespace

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
                 const uint32_t* picture, PictureBlend mode) {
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
        case PictureBlend::Solid: std::copy(s, s + w, d); break;
        case PictureBlend::Chroma:
            for (int32_t i = 0; i < w; i++)
                if (s[i] != 0) d[i] = s[i];
            break;
        case PictureBlend::Trans:
            for (int32_t i = 0; i < w; i++)
                if (s[i] != 0) d[i] = ((s[i] & kAverageMask) + (d[i] & kAverageMask)) >> 1;
            break;
        case PictureBlend::Add: addPixelsSimd(d, s, w); break;
        default: break;
        }
    }
}

// The dots of a brush: each spline point gets |nearest(z)| dots, each moved by a random step of
// -1 .. 2 in x and then in y.
struct BrushDots {
    uint32_t* picture;
    int32_t W, H;
    uint32_t colour;
    uint32_t random;  // paintRandom's state in a local, so that the pixel stores cannot alias it
    int32_t offset[16];  // dy * W + dx by the two random bits of dx (low) and of dy (high)
    int64_t skipDots = 0;
    uint32_t skipPower = 1;

    BrushDots(uint32_t* picture_, int32_t W_, int32_t H_, uint32_t colour_)
        : picture(picture_), W(W_), H(H_), colour(colour_), random(fx2dState().paintRandomState) {
        for (int32_t k = 0; k < 16; k++) offset[k] = ((k >> 2) - 1) * W + (k & 3) - 1;
    }
    ~BrushDots() { fx2dState().paintRandomState = random; }

    void at(float x, float y, float z) {
        const int64_t dots = std::abs(int64_t(nearestQuick(z)));
        const int64_t px0 = nearestQuick(x), py0 = nearestQuick(y);
        // Two draws a dot: dx's draw is random × F, dy's is random × F², so that the chain from
        // dot to dot is one multiplication.
        constexpr uint32_t twice = PAINT_RANDOM_FACTOR * PAINT_RANDOM_FACTOR;
        if (px0 + 2 < 0 || px0 - 1 >= W || py0 + 2 < 0 || py0 - 1 >= H) {  // no step reaches the picture
            random *= skipFactor(dots);
            return;
        }
        if (px0 >= 1 && px0 + 2 < W && py0 >= 1 && py0 + 2 < H) {  // every step stays inside
            uint32_t* centre = picture + py0 * W + px0;
            for (int64_t k = 0; k < dots; k++) {
                const uint32_t drawX = random * PAINT_RANDOM_FACTOR;
                random *= twice;
                centre[offset[((drawX >> 16) & 3) | ((random >> 14) & 12)]] = colour;
            }
            return;
        }
        for (int64_t k = 0; k < dots; k++) {
            const uint32_t drawX = random * PAINT_RANDOM_FACTOR;
            random *= twice;
            const int64_t px = px0 + int32_t((drawX >> 16) & 3) - 1, py = py0 + int32_t((random >> 16) & 3) - 1;
            if (px >= 0 && px < W && py >= 0 && py < H) picture[py * W + px] = colour;
        }
    }
    // F to the power 2 × dots (modulo 2^32): the draws of dots that all miss, at once. Kept for
    // the last count, since a path's dots per point rarely change.
    uint32_t skipFactor(int64_t dots) {
        if (dots != skipDots) {
            skipDots = dots;
            skipPower = 1;
            uint32_t base = PAINT_RANDOM_FACTOR * PAINT_RANDOM_FACTOR;
            for (uint64_t e = uint64_t(dots); e != 0; e >>= 1, base *= base)
                if (e & 1) skipPower *= base;
        }
        return skipPower;
    }
    void at(const float value[3]) { at(value[0], value[1], value[2]); }
};

#if defined(__SSE2__)
namespace {
// The points of one segment four at a time, each lane with keyListHermite's arithmetic (same
// operations in the same order, so the same bits). Returns the first time not done.
int64_t brushSegmentSimd(const PathKey& a, const PathKey& b, int64_t tau, int64_t end, BrushDots& dots) {
    if (int64_t(b.time) - a.time > INT32_MAX) return tau;  // the offsets below are 32-bit
    const __m128 span = _mm_set1_ps(float(int64_t(b.time) - a.time));
    const __m128 one = _mm_set1_ps(1), two = _mm_set1_ps(2), three = _mm_set1_ps(3), minusTwo = _mm_set1_ps(-2);
    for (; tau + 4 <= end; tau += 4) {
        const int32_t d = int32_t(tau - a.time);
        const __m128 s = _mm_div_ps(_mm_cvtepi32_ps(_mm_setr_epi32(d, d + 1, d + 2, d + 3)), span);
        const __m128 s2 = _mm_mul_ps(s, s), s3 = _mm_mul_ps(s2, s);
        const __m128 h1 = _mm_add_ps(_mm_sub_ps(_mm_mul_ps(two, s3), _mm_mul_ps(three, s2)), one);
        const __m128 h2 = _mm_add_ps(_mm_mul_ps(minusTwo, s3), _mm_mul_ps(three, s2));
        const __m128 h3 = _mm_add_ps(_mm_sub_ps(s3, _mm_mul_ps(two, s2)), s);
        const __m128 h4 = _mm_sub_ps(s3, s2);
        float out[3][4];
        for (int c = 0; c < 3; c++) {
            __m128 v = _mm_add_ps(_mm_mul_ps(h1, _mm_set1_ps(a.value[c])), _mm_mul_ps(h2, _mm_set1_ps(b.value[c])));
            v = _mm_add_ps(v, _mm_mul_ps(h3, _mm_set1_ps(a.tangent[c])));
            _mm_storeu_ps(out[c], _mm_add_ps(v, _mm_mul_ps(h4, _mm_set1_ps(b.tangent[c]))));
        }
        for (int k = 0; k < 4; k++) dots.at(out[0][k], out[1][k], out[2][k]);
    }
    return tau;
}
}  // namespace
#endif

// keyListSpline at every time tStart .. tEnd, walked segment by segment: times that only grow
// never return to an earlier segment, so this gives exactly keyListSpline's values.
void brushPath(uint32_t* picture, const KeyList& path, float frac, uint32_t colour, int32_t W, int32_t H) {
    const uint32_t n = path.count;
    if (n == 0) return;
    const float f = std::clamp(frac * 0.5f + 0.5f, 0.5f, 1.0f);
    const PathKey* keys = path.keys.data();
    const float first = float(keys[0].time), last = float(keys[n - 1].time);
    const int32_t tStart = nearest(last * (1 - f) + first * f);
    const int32_t tEnd = nearest(last * f + first * (1 - f));
    BrushDots dots(picture, W, H, colour);
    int64_t tau = tStart;
    if (n < 3) {
        float x = 0, y = 0, z = 0;
        for (; tau <= tEnd; tau++) {
            keyListSpline(path, int32_t(tau), x, y, z);
            dots.at(x, y, z);
        }
        return;
    }
    for (; tau <= tEnd && tau <= keys[0].time; tau++) dots.at(keys[0].value);
    for (uint32_t i = 0; i + 1 < n; i++) {  // here keys[i].time <= tau
        const PathKey& a = keys[i];
        const PathKey& b = keys[i + 1];
        const int64_t end = std::min(int64_t(tEnd) + 1, int64_t(b.time));  // the times of this segment
#if defined(__SSE2__)
        tau = brushSegmentSimd(a, b, tau, end, dots);
#endif
        const float span = float(int64_t(b.time) - a.time);
        for (; tau < end; tau++) {
            float out[3];
            keyListHermite(a, b, float(tau - a.time) / span, out);
            dots.at(out);
        }
    }
    for (; tau <= tEnd; tau++) dots.at(keys[n - 1].value);  // at or past the last key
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
namespace {
Wrap w(int32_t v) { return {uint32_t(v)}; }
Wrap operator+(Wrap a, Wrap b) { return {a.v + b.v}; }
Wrap operator*(Wrap a, Wrap b) { return {a.v * b.v}; }
float U(Wrap e) { return float(e.v); }
// P(k, e) = π × speed × U(e) × k.
float P(float speed, float k, Wrap e) { return PI_F * speed * U(e) * k; }
int32_t colourByte(float wave) { return nearest((wave + 1) * 127.5f); }

void paintCircles(MoveList& ml, int32_t t, int32_t n, float speed) {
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
void strokePath(KeyList& path, int32_t t, int32_t i, int32_t j, int32_t n, float speed, int32_t W,
                       int32_t H) {
    const Wrap T = w(t), I = w(i), J = w(j);
    path.count = 0;
    for (int32_t m = 1; m <= 4 * n; m++) {
        const Wrap q = w(8) * w(m);
        const int32_t time = 16 * (8 * m) + nearest(4 * std::sin(PI_F * speed * U(w(64) * q * I * J + T)));
        const float tension = 0.25f * std::cos(PI_F * speed * U(w(64) * q + T)) + 0.6f;
        const float x = 1.5f * (float(W >> 2) * std::sin(PI_F * speed * U(w(128) * I + T)) +
                                float(W) * std::cos(PI_F * (speed + 0.002f) * U(w(64) * q * J + T)) +
                                float(W >> 2) * PI_F * (speed + 0.0025f) * std::sin(U(w(30) * (q + I + J) + T)) +
                                float(W >> 1) * PI_F * (speed + 0.0015f) * std::cos(U(w(40) * (q + I) + T))) +
                        float(W >> 1);
        const float y = 1.5f * (float(H >> 2) * std::cos(PI_F * speed * U(w(128) * J + T)) +
                                float(H) * std::sin(PI_F * (speed + 0.005f) * U(w(64) * q * I + T)) +
                                float(H >> 1) * PI_F * (speed + 0.005f) * std::sin(U(w(20) * (q + I + J) + T)) +
                                float(H >> 2) * PI_F * (speed + 0.001f) * std::cos(U(w(50) * (q + J) + T))) +
                        float(H >> 1);
        keyListAppend(path, time, tension, x, y, 3.0f);
    }
    keyListTangents(path);
}

void paintStrokes(MoveList& ml, int32_t t, int32_t n, float speed) {
    if (n <= 0) return;  // a path of no keys paints nothing
    KeyList path;
    keyListInit(path, uint32_t(4 * n));
    const Wrap T = w(t);
    for (int32_t i = -n; i <= n; i++) {
        for (int32_t j = -n; j <= n; j++) {
            strokePath(path, t, i, j, n, speed, ml.width, ml.height);
            const Wrap ij = w(i) * w(j);
            const float frac = 0.25f * std::cos(PI_F * speed * U(w(128) * ij + T)) + 0.75f;
            const uint32_t colour = packColour(colourByte(std::cos(2 * PI_F * speed * U(w(100) * ij + T))),
                                               colourByte(std::sin(1.5f * PI_F * speed * U(w(75) * ij + T))),
                                               colourByte(std::cos(PI_F * speed * U(w(50) * ij + T))));
            brushPath(ml.frontImage.data(), path, frac, colour, ml.width, ml.height);
        }
    }
}
}  // namespace

void paintPicture(MoveList& ml, int32_t t, int32_t style, int32_t amount, float speed) {
    const size_t n = size_t(ml.width) * size_t(ml.height);
    if (ml.width <= 0 || ml.height <= 0 || ml.frontImage.size() < n) return;
    const int32_t pw = ml.pictureWidth, ph = ml.pictureHeight;
    if (!ml.picture.empty() && ml.picture.size() >= size_t(pw) * size_t(ph)) {
        const int32_t x = (pw >> 1) + nearest(0.5f * float(pw) * std::sin(0.5f * PI_F * speed * float(t)));
        const int32_t y = (ph >> 1) + nearest(0.5f * float(ph) * std::sin(0.8f * PI_F * speed * float(t)));
        blitPicture(ml.frontImage.data(), x, y, pw, ph, ml.width, ml.height, ml.picture.data(), ml.pictureBlend);
    }
    // A negative amount would make the unsigned halving run for billions of shapes.
    const int32_t half = amount < 0 ? 0 : amount >> 1;
    // The cost grows with the square (circles) or cube (strokes) of n: a fixed cap per frame.
    if (style == 0)
        paintCircles(ml, t,
                     int32_t(fx2dLimit(FX2D_LIMIT_CIRCLES, "MOVELIST RENDER2PIC circles n = AMOUNT / 2", half,
                                       PAINT_MAX_CIRCLES_HALF)),
                     speed);
    else if (style == 1)
        paintStrokes(ml, t,
                     int32_t(fx2dLimit(FX2D_LIMIT_STROKES, "MOVELIST RENDER2PIC strokes n = AMOUNT / 2", half,
                                       PAINT_MAX_STROKES_HALF)),
                     speed);
}
