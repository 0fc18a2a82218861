#pragma once
// What the operation files share: parameter decoding, the float-to-byte rules and pixel access.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "geometry/vecmath.h"  // PI_F
#include "proctex/proctex.h"

enum class GenOp : int32_t;  // op_table.h

constexpr float GEN_INV255 = 0.00392156862745f;

// A float truncated toward zero. NaN and values outside the int32 range give INT32_MIN, as the
// processor's own conversion does, so damaged parameters still give a defined result.
inline int32_t genTrunc(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return INT32_MIN;
    return int32_t(v);
}

// "Clamped": 255 from 255 up, 0 from 0 down (and for NaN), truncation between.
inline uint8_t genClamp(float v) {
    float c = v >= 255.0f ? 255.0f : (v > 0.0f ? v : 0.0f);
    return uint8_t(int32_t(c));
}

// The low byte of a truncated float.
inline uint8_t genLowByte(float v) { return uint8_t(uint32_t(genTrunc(v)) & 255u); }

// Integer parameter p of an operation.
inline int32_t genInt(const float* params, int p) { return genTrunc(params[p]); }

// Buffer parameter p: the buffer's bytes, or nullptr when the number is not 0 to 5.
inline uint8_t* genBuffer(const float* params, int p) {
    int32_t n = genTrunc(params[p]);
    if (n < 0 || n >= GEN_BUFFERS) return nullptr;
    return genState().buffers[n].data();
}

inline uint8_t* genScratch() { return genState().buffers[GEN_SCRATCH].data(); }
inline size_t genPixels() { return size_t(genState().width) * size_t(genState().height); }
inline size_t genBytes() { return genPixels() * 3; }

// Byte offset of pixel (x, y) after wrapping both coordinates with the masks.
inline size_t genAt(uint32_t x, uint32_t y) {
    const GenState& g = genState();
    return 3 * (size_t(y & uint32_t(g.heightMask)) * size_t(g.width) + size_t(x & uint32_t(g.widthMask)));
}

// Numeric helpers shared by the operations.
void genCosineBlend(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, float fx, float fy,
                    uint8_t* out);
void genSampleWrapped(const uint8_t* buffer, float x, float y, uint8_t* out);
void genRgbToHsv(float r, float g, float b, float& h, float& s, float& v);
void genHsvToRgb(float h, float s, float v, float& r, float& g, float& b);
float genFastSqrt(float x);
uint32_t genIntSqrt(uint32_t n);

// The two cosine weights of genCosineBlend, for code that reuses them over many pixels.
inline float genCosineWeight(float f) { return (1.0f - std::cos(f * PI_F)) * 0.5f; }
void genCosineBlendWeights(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, float ex, float ey,
                        uint8_t* out);

// Copies src into the scratch buffer (the start of every operation that reads "from a copy").
inline void genCopyToScratch(const uint8_t* src) {
    if (src != genScratch()) std::memcpy(genScratch(), src, genBytes());
}
// Copies the scratch buffer into dst (the end of every operation that works "via buffer 5").
inline void genCopyFromScratch(uint8_t* dst) {
    if (dst != genScratch()) std::memcpy(dst, genScratch(), genBytes());
}

// The operations, by family; each takes the parameter record of its op.
void genNoise(const float* p);
void genNoiseInto(uint8_t* dst, int32_t step, int32_t seed, int32_t range, int32_t colour);
void genSinePlasma(const float* p);
void genFractalNoise(const float* p);
void genRadialGlow(const float* p);
void genFill(const float* p);
void genChecker(const float* p);
void genBlobs(const float* p);
void genDissolve(const float* p);

void genMix(GenOp op, const float* p);  // blend, multiply, darker, lighter and the bitwise mixes
void genScaleRgb(const float* p);
void genHsv(GenOp op, const float* p);  // scaleHsv, shiftHsv
void genAddRgb(const float* p);
void genSineCurve(const float* p);
void genEqualise(const float* p, bool inRange);
void genInvert(const float* p);
void genRotateBits(const float* p);

void genFilter3x3(GenOp op, const float* p);  // the 3x3 neighbourhood filters
void genBlurHorizontal(const float* p);
void genCornerBlend(const float* p);

void genWave(const float* p);
void genTwirl(const float* p);
void genDisplace(const float* p);
void genHalve(const float* p);
void genJitter(const float* p);
void genScroll(const float* p);
void genMirror(const float* p);
void genTunnel(const float* p);
void genSpiral(const float* p);

// Exposed for the tests that compare fast paths with the rules.
uint8_t genEdgeRoot(uint32_t sum);                 // min(genIntSqrt(sum), 255) from a table
void genBlurHorizontalLiteral(const float* p);     // op 37 summed tap by tap
void genFilter3x3Literal(GenOp op, const float* p);  // pixel by pixel, median by its list
uint8_t genMedianList(const uint8_t* nine);        // the median by its selection list
uint8_t genMedianNetwork(const uint8_t* nine);     // the exchange network the filter uses
