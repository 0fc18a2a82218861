// The operation table: code, name and parameters of every operation.
#include "proctex/op_table.h"

#include <cctype>  // std::tolower

namespace {
constexpr GenParamKind B = GenParamKind::Buffer, T = GenParamKind::Int, F = GenParamKind::Float;

const GenOpInfo kOps[] = {
    {0, "noise", 5, {"dst", "step", "seed", "range", "colour"}, {B, T, T, T, T}},
    {1, "sinePlasma", 4, {"dst", "fx", "fy", "amplitude"}, {B, F, F, F}},
    {2, "fractalNoise", 7, {"dst", "step", "seed", "amplitude", "persistence", "octaves", "colour"}, {B, T, T, T, T, T, T}},
    {3, "radialGlow", 2, {"dst", "falloff"}, {B, F}},
    {4, "fill", 4, {"dst", "r", "g", "b"}, {B, T, T, T}},
    {5, "checker", 9, {"dst", "cellWidth", "cellHeight", "r1", "g1", "b1", "r2", "g2", "b2"}, {B, T, T, T, T, T, T, T, T}},
    {6, "blobs", 4, {"dst", "seed", "count", "colour"}, {B, T, T, T}},
    {10, "blend", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F}},
    {11, "multiply", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F}},
    {12, "dissolve", 5, {"a", "b", "dst", "fa", "fb"}, {B, B, B, F, F}},
    {13, "darker", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F}},
    {14, "lighter", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F}},
    {15, "xorMix", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F}},
    {16, "orMix", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F}},
    {17, "andMix", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F}},
    {20, "scaleRgb", 5, {"src", "dst", "r", "g", "b"}, {B, B, F, F, F}},
    {21, "scaleHsv", 5, {"src", "dst", "h", "s", "v"}, {B, B, F, F, F}},
    {22, "addRgb", 5, {"src", "dst", "r", "g", "b"}, {B, B, T, T, T}},
    {23, "shiftHsv", 5, {"src", "dst", "h", "s", "v"}, {B, B, F, F, F}},
    {24, "sineCurve", 5, {"src", "dst", "r", "g", "b"}, {B, B, F, F, F}},
    {25, "equalise", 2, {"src", "dst"}, {B, B}},
    {26, "equaliseInRange", 2, {"src", "dst"}, {B, B}},
    {30, "invert", 2, {"src", "dst"}, {B, B}},
    {31, "edgeMagnitude", 2, {"src", "dst"}, {B, B}},
    {32, "rotateBits", 3, {"src", "dst", "n"}, {B, B, T}},
    {33, "blur", 2, {"src", "dst"}, {B, B}},
    {34, "sharpen", 2, {"src", "dst"}, {B, B}},
    {35, "edgesHorizontal", 2, {"src", "dst"}, {B, B}},
    {36, "edgesVertical", 2, {"src", "dst"}, {B, B}},
    {37, "blurHorizontal", 3, {"src", "dst", "radius"}, {B, B, T}},
    {38, "cornerBlend", 3, {"src", "dst", "radius"}, {B, B, T}},
    {39, "median", 2, {"src", "dst"}, {B, B}},
    {40, "wave", 6, {"src", "dst", "fy", "ay", "fx", "ax"}, {B, B, F, F, F, F}},
    {41, "twirl", 4, {"src", "dst", "angle", "radius"}, {B, B, F, F}},
    {42, "displace", 5, {"src", "map", "dst", "dx", "dy"}, {B, B, B, F, F}},
    {43, "halve", 2, {"src", "dst"}, {B, B}},
    {44, "jitter", 4, {"src", "dst", "seed", "bits"}, {B, B, T, T}},
    {45, "scroll", 4, {"src", "dst", "dx", "dy"}, {B, B, T, T}},
    {46, "mirror", 3, {"src", "dst", "quadrant"}, {B, B, T}},
    {47, "tunnel", 3, {"src", "dst", "depth"}, {B, B, F}},
    {48, "edgeAngle", 2, {"src", "dst"}, {B, B}},
    {49, "spiral", 2, {"src", "dst"}, {B, B}},
    {50, "erode", 2, {"src", "dst"}, {B, B}},
    {51, "dilate", 2, {"src", "dst"}, {B, B}},
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}
}  // namespace

std::span<const GenOpInfo> genOps() { return kOps; }

const GenOpInfo* genOpByCode(int32_t code) {
    for (const GenOpInfo& op : kOps)
        if (op.code == code) return &op;
    return nullptr;
}

const GenOpInfo* genOpByName(std::string_view name) {
    for (const GenOpInfo& op : kOps)
        if (name == op.name) return &op;
    for (const GenOpInfo& op : kOps)
        if (sameIgnoringCase(name, op.name)) return &op;
    return nullptr;
}
