// The operation table: code, name, parameters and function of every operation. A new operation
// is a code in GenOp, a row here and its function.
#include "proctex/op_table.h"

#include <cctype>  // std::tolower

#include "proctex/gen_internal.h"  // the operations

namespace {
// Ties the number a program stores and the name its text form uses to the function that does the
// work. The rows are constant and are searched from the top by code or by name, with a null
// pointer for no match. Each row also describes its parameters, so text can be parsed, checked and
// printed without knowing the operation. A row's function gets the raw float record and picks its
// values by position, in the order in which the row lists them.
constexpr GenParamKind B = GenParamKind::Buffer, T = GenParamKind::Int, F = GenParamKind::Float;

// The position of a name in its row is the index its function reads: displace has dst at index 2,
// after src and map. The count, the names and the kinds of a row must therefore agree. Entries
// past the count are zero-filled, which gives null names and the kind Buffer, so readers must stop
// at paramCount. Rows stay in rising code order, as genOps promises. Lambdas without captures
// convert to plain function pointers and let one function serve several codes.
const GenOpInfo kOps[] = {
    {GenOp::Noise, "noise", 5, {"dst", "step", "seed", "range", "colour"}, {B, T, T, T, T},
     genNoise},
    {GenOp::SinePlasma, "sinePlasma", 4, {"dst", "fx", "fy", "amplitude"}, {B, F, F, F},
     genSinePlasma},
    {GenOp::FractalNoise, "fractalNoise", 7, {"dst", "step", "seed", "amplitude", "persistence", "octaves", "colour"}, {B, T, T, T, T, T, T},
     genFractalNoise},
    {GenOp::RadialGlow, "radialGlow", 2, {"dst", "falloff"}, {B, F},
     genRadialGlow},
    {GenOp::Fill, "fill", 4, {"dst", "r", "g", "b"}, {B, T, T, T},
     genFill},
    {GenOp::Checker, "checker", 9, {"dst", "cellWidth", "cellHeight", "r1", "g1", "b1", "r2", "g2", "b2"}, {B, T, T, T, T, T, T, T, T},
     genChecker},
    {GenOp::Blobs, "blobs", 4, {"dst", "seed", "count", "colour"}, {B, T, T, T},
     genBlobs},
    {GenOp::Blend, "blend", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F},
     [](const float* p) { genMix(GenOp::Blend, p); }},
    {GenOp::Multiply, "multiply", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F},
     [](const float* p) { genMix(GenOp::Multiply, p); }},
    {GenOp::Dissolve, "dissolve", 5, {"a", "b", "dst", "fa", "fb"}, {B, B, B, F, F},
     genDissolve},
    {GenOp::Darker, "darker", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F},
     [](const float* p) { genMix(GenOp::Darker, p); }},
    {GenOp::Lighter, "lighter", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F},
     [](const float* p) { genMix(GenOp::Lighter, p); }},
    {GenOp::XorMix, "xorMix", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F},
     [](const float* p) { genMix(GenOp::XorMix, p); }},
    {GenOp::OrMix, "orMix", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F},
     [](const float* p) { genMix(GenOp::OrMix, p); }},
    {GenOp::AndMix, "andMix", 5, {"a", "b", "dst", "wa", "wb"}, {B, B, B, F, F},
     [](const float* p) { genMix(GenOp::AndMix, p); }},
    {GenOp::ScaleRgb, "scaleRgb", 5, {"src", "dst", "r", "g", "b"}, {B, B, F, F, F},
     genScaleRgb},
    {GenOp::ScaleHsv, "scaleHsv", 5, {"src", "dst", "h", "s", "v"}, {B, B, F, F, F},
     [](const float* p) { genHsv(GenOp::ScaleHsv, p); }},
    {GenOp::AddRgb, "addRgb", 5, {"src", "dst", "r", "g", "b"}, {B, B, T, T, T},
     genAddRgb},
    {GenOp::ShiftHsv, "shiftHsv", 5, {"src", "dst", "h", "s", "v"}, {B, B, F, F, F},
     [](const float* p) { genHsv(GenOp::ShiftHsv, p); }},
    {GenOp::SineCurve, "sineCurve", 5, {"src", "dst", "r", "g", "b"}, {B, B, F, F, F},
     genSineCurve},
    {GenOp::Equalise, "equalise", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genEqualise(p, false); }},
    {GenOp::EqualiseInRange, "equaliseInRange", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genEqualise(p, true); }},
    {GenOp::Invert, "invert", 2, {"src", "dst"}, {B, B},
     genInvert},
    {GenOp::EdgeMagnitude, "edgeMagnitude", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genFilter3x3(GenOp::EdgeMagnitude, p); }},
    {GenOp::RotateBits, "rotateBits", 3, {"src", "dst", "n"}, {B, B, T},
     genRotateBits},
    {GenOp::Blur, "blur", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genFilter3x3(GenOp::Blur, p); }},
    {GenOp::Sharpen, "sharpen", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genFilter3x3(GenOp::Sharpen, p); }},
    {GenOp::EdgesHorizontal, "edgesHorizontal", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genFilter3x3(GenOp::EdgesHorizontal, p); }},
    {GenOp::EdgesVertical, "edgesVertical", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genFilter3x3(GenOp::EdgesVertical, p); }},
    {GenOp::BlurHorizontal, "blurHorizontal", 3, {"src", "dst", "radius"}, {B, B, T},
     genBlurHorizontal},
    {GenOp::CornerBlend, "cornerBlend", 3, {"src", "dst", "radius"}, {B, B, T},
     genCornerBlend},
    {GenOp::Median, "median", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genFilter3x3(GenOp::Median, p); }},
    {GenOp::Wave, "wave", 6, {"src", "dst", "fy", "ay", "fx", "ax"}, {B, B, F, F, F, F},
     genWave},
    {GenOp::Twirl, "twirl", 4, {"src", "dst", "angle", "radius"}, {B, B, F, F},
     genTwirl},
    {GenOp::Displace, "displace", 5, {"src", "map", "dst", "dx", "dy"}, {B, B, B, F, F},
     genDisplace},
    {GenOp::Halve, "halve", 2, {"src", "dst"}, {B, B},
     genHalve},
    {GenOp::Jitter, "jitter", 4, {"src", "dst", "seed", "bits"}, {B, B, T, T},
     genJitter},
    {GenOp::Scroll, "scroll", 4, {"src", "dst", "dx", "dy"}, {B, B, T, T},
     genScroll},
    {GenOp::Mirror, "mirror", 3, {"src", "dst", "quadrant"}, {B, B, T},
     genMirror},
    {GenOp::Tunnel, "tunnel", 3, {"src", "dst", "depth"}, {B, B, F},
     genTunnel},
    {GenOp::EdgeAngle, "edgeAngle", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genFilter3x3(GenOp::EdgeAngle, p); }},
    {GenOp::Spiral, "spiral", 2, {"src", "dst"}, {B, B},
     genSpiral},
    {GenOp::Erode, "erode", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genFilter3x3(GenOp::Erode, p); }},
    {GenOp::Dilate, "dilate", 2, {"src", "dst"}, {B, B},
     [](const float* p) { genFilter3x3(GenOp::Dilate, p); }},
};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // Equal lengths are what allows the loop to index b with a position from a.
    if (a.size() != b.size()) return false;
    // std::tolower is undefined for negative values, and a plain char above 127 can be negative,
    // hence the uint8_t casts.
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
    return true;
}
}  // namespace

// The span views the constant table, so it and the row pointers from the lookups stay valid for
// the whole run.
std::span<const GenOpInfo> genOps() { return kOps; }

// The codes have gaps, so a code is not a row index: blend has code 10 but is the eighth row. A
// code in a gap, such as 7, gives null, which callers must check.
const GenOpInfo* genOpByCode(int32_t code) {
    for (const GenOpInfo& op : kOps)
        if (int32_t(op.op) == code) return &op;
    return nullptr;
}

const GenOpInfo* genOpByName(std::string_view name) {
    // The exact pass runs over the whole table first, so a row that differs only in case can never
    // win over an exact match further down.
    for (const GenOpInfo& op : kOps)
        if (name == op.name) return &op;
    // This pass finds spellings such as "SINEPLASMA". An empty name matches no row in either pass.
    for (const GenOpInfo& op : kOps)
        if (sameIgnoringCase(name, op.name)) return &op;
    return nullptr;
}
