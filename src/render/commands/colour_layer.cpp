// Whether a full-screen colour layer can change the picture at all: a layer whose blending adds
// nothing to any pixel is not drawn, which on a software rasteriser saves a pass over every pixel.
#include "render/commands/commands_internal.h"

#include <algorithm>

#include "render/gl_state_cache.h"

namespace {

// The colour times the source factor is 0 for every frame pixel (x the channel, a the alpha).
bool sourceTermZero(GLenum factor, float x, float a) {
    if (x == 0) return true;
    switch (factor) {
    case GL_ZERO: return true;
    case GL_SRC_ALPHA: return a == 0;
    case GL_ONE_MINUS_SRC_ALPHA: return a == 1;
    case GL_ONE_MINUS_SRC_COLOR: return x == 1;
    default: return false;
    }
}

// The destination factor is exactly 1, whatever the pixel holds.
bool destinationFactorOne(GLenum factor, float x, float a) {
    switch (factor) {
    case GL_ONE: return true;
    case GL_SRC_ALPHA: return a == 1;
    case GL_ONE_MINUS_SRC_ALPHA: return a == 0;
    case GL_SRC_COLOR: return x == 1;
    case GL_ONE_MINUS_SRC_COLOR: return x == 0;
    default: return false;
    }
}

bool anyTextureOn(const GlStateCache& s) {
    for (const auto& unit : s.unitEnabled)
        if (unit[size_t(GlUnitCap::Texture1D)] || unit[size_t(GlUnitCap::Texture2D)]) return true;
    return false;
}

}  // namespace

// Only exact zeros and ones count, on the colour clamped as the GL clamps it; fog or a texture
// would change the fragment's colour, and a stencil test that writes would change the stencil.
bool screenLayerLeavesFrame(const GlStateCache& s, const float colour[4], bool frameAlpha) {
    if (!s.enabled[size_t(GlCap::Blend)] || s.enabled[size_t(GlCap::Fog)] || anyTextureOn(s)) return false;
    const GlStateCache::StencilOps& ops = s.stencilOps;
    if (s.enabled[size_t(GlCap::StencilTest)] && (ops.fail != GL_KEEP || ops.depthFail != GL_KEEP || ops.pass != GL_KEEP))
        return false;
    float c[4];
    for (int k = 0; k < 4; k++) {
        if (!(colour[k] == colour[k])) return false;  // NaN
        c[k] = std::clamp(colour[k], 0.0f, 1.0f);
    }
    for (int k = 0; k < 4; k++) {
        if (!s.colourMask[k] || (k == 3 && !frameAlpha)) continue;
        if (!sourceTermZero(s.blendSrc, c[k], c[3]) || !destinationFactorOne(s.blendDst, c[k], c[3])) return false;
    }
    return true;
}
