// The generator state, its set-up and the dispatch of operation codes.

#include "pack/report.h"
#include "proctex/gen_internal.h"

namespace {
GenState g_gen;

bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }
}  // namespace

GenState& genState() { return g_gen; }

void genReset() { g_gen = GenState{}; }

// (Re)allocates the buffers; buffer 5 keeps what it held when the size stays, as the scratch
// buffer's contents are never defined for a program anyway.
void genInit(int32_t width, int32_t height) {
    bool accepted = isPowerOfTwo(width) && isPowerOfTwo(height) && width <= GEN_MAX_SIZE && height <= GEN_MAX_SIZE;
    if (!accepted) {
        reportWarning("", 0, 0,
                      reportText("texture generator: size %dx%d refused (each edge must be a power of two from 1 to %d)",
                                 width, height, GEN_MAX_SIZE));
        bool storable = width > 0 && height > 0 && width <= GEN_MAX_SIZE && height <= GEN_MAX_SIZE;
        if (!storable) width = height = 0;
    }
    size_t bytes = size_t(width) * size_t(height) * 3;
    for (int i = 0; i < GEN_BUFFERS; i++) {
        if (i < GEN_SCRATCH)
            g_gen.buffers[i].assign(bytes, 0);
        else
            g_gen.buffers[i].resize(bytes);
    }
    for (GenLayer& layer : g_gen.layers) layer.count = 0;
    g_gen.width = width;
    g_gen.height = height;
    g_gen.widthMask = width > 0 ? width - 1 : 0;
    g_gen.heightMask = height > 0 ? height - 1 : 0;
    g_gen.runnable = accepted;
}

void genRelease() {
    for (auto& buffer : g_gen.buffers) std::vector<uint8_t>().swap(buffer);
    g_gen.width = g_gen.height = g_gen.widthMask = g_gen.heightMask = 0;
    g_gen.runnable = false;
}

void genRunOp(int32_t code, const float params[GEN_PARAMS]) {
    if (!g_gen.runnable) return;
    switch (code) {
    case 0: genNoise(params); break;
    case 1: genSinePlasma(params); break;
    case 2: genFractalNoise(params); break;
    case 3: genRadialGlow(params); break;
    case 4: genFill(params); break;
    case 5: genChecker(params); break;
    case 6: genBlobs(params); break;
    case 10: case 11: case 13: case 14: case 15: case 16: case 17: genMix(code, params); break;
    case 12: genDissolve(params); break;
    case 20: genScaleRgb(params); break;
    case 21: case 23: genHsv(code, params); break;
    case 22: genAddRgb(params); break;
    case 24: genSineCurve(params); break;
    case 25: genEqualise(params, false); break;
    case 26: genEqualise(params, true); break;
    case 30: genInvert(params); break;
    case 31: case 33: case 34: case 35: case 36: case 39: case 48: case 50: case 51:
        genFilter3x3(code, params);
        break;
    case 32: genRotateBits(params); break;
    case 37: genBlurHorizontal(params); break;
    case 38: genCornerBlend(params); break;
    case 40: genWave(params); break;
    case 41: genTwirl(params); break;
    case 42: genDisplace(params); break;
    case 43: genHalve(params); break;
    case 44: genJitter(params); break;
    case 45: genScroll(params); break;
    case 46: genMirror(params); break;
    case 47: genTunnel(params); break;
    case 49: genSpiral(params); break;
    default: break;  // codes outside the table do nothing
    }
}
