#pragma once
// The generator's operations: codes, names and parameters (for the text form of programs and the
// previews of the authoring tool) and the function that runs each.
#include <cstdint>
#include <span>
#include <string_view>

#include "proctex/proctex.h"

enum class GenParamKind : uint8_t { Buffer, Int, Float };

// The operation codes, as programs store them.
enum class GenOp : int32_t {
    Noise = 0,
    SinePlasma = 1,
    FractalNoise = 2,
    RadialGlow = 3,
    Fill = 4,
    Checker = 5,
    Blobs = 6,
    Blend = 10,
    Multiply = 11,
    Dissolve = 12,
    Darker = 13,
    Lighter = 14,
    XorMix = 15,
    OrMix = 16,
    AndMix = 17,
    ScaleRgb = 20,
    ScaleHsv = 21,
    AddRgb = 22,
    ShiftHsv = 23,
    SineCurve = 24,
    Equalise = 25,
    EqualiseInRange = 26,
    Invert = 30,
    EdgeMagnitude = 31,
    RotateBits = 32,
    Blur = 33,
    Sharpen = 34,
    EdgesHorizontal = 35,
    EdgesVertical = 36,
    BlurHorizontal = 37,
    CornerBlend = 38,
    Median = 39,
    Wave = 40,
    Twirl = 41,
    Displace = 42,
    Halve = 43,
    Jitter = 44,
    Scroll = 45,
    Mirror = 46,
    Tunnel = 47,
    EdgeAngle = 48,
    Spiral = 49,
    Erode = 50,
    Dilate = 51,
};

struct GenOpInfo {
    GenOp op;
    const char* name;
    int32_t paramCount;
    const char* params[GEN_PARAMS];
    GenParamKind kinds[GEN_PARAMS];
    void (*run)(const float* params);
};

std::span<const GenOpInfo> genOps();  // in code order
const GenOpInfo* genOpByCode(int32_t code);
const GenOpInfo* genOpByName(std::string_view name);  // exact name, then ignoring case
