// The built-in generator recipes of the terrains: rolling heights from displaced noise, and a
// texture coloured from the same pictures.
#include <GL/gl.h>

#include "geometry/vecmath.h"  // randomInt
#include "proctex/op_table.h"  // GenOp
#include "proctex/proctex.h"
#include "script/materials.h"  // materialOpacityByte
#include "script/terrain_section.h"
#include "texture/texture.h"

namespace {

float seed() { return float(randomInt(2147483647)); }

void run(GenOp op, std::initializer_list<float> values) {
    float params[GEN_PARAMS] = {};
    int32_t i = 0;
    for (float v : values) params[i++] = v;
    genRunOp(int32_t(op), params);
}

}  // namespace

void terrainHeightRecipe(uint8_t* heights, int32_t width, int32_t height, float roughness) {
    genInit(width, height);
    run(GenOp::Noise, {0, 32, seed(), 256, 0});
    run(GenOp::Noise, {1, 64, seed(), 256, 0});  // the displacement map
    run(GenOp::Displace, {0, 1, 3, roughness, roughness});
    run(GenOp::FractalNoise, {2, 32, seed(), 256, 140, 4, 0});
    run(GenOp::Blur, {2, 2});
    run(GenOp::Blend, {3, 2, 4, 1.0f, -0.3f});  // into the result
    rgbToGrey(genState().buffers[4].data(), heights, size_t(width) * size_t(height));
}

int32_t terrainTextureRecipe(const uint8_t*, int32_t width, int32_t height, float red, float green, float blue,
                             float detail, float opacity) {
    const GenState& gen = genState();
    if (gen.width != width || gen.height != height || gen.buffers[4].size() < size_t(width) * size_t(height) * 3)
        genInit(width, height);  // called without the height step: start from black pictures
    run(GenOp::FractalNoise, {2, 32, seed(), 128, 137, 6, 0});
    run(GenOp::ScaleRgb, {3, 3, red, green, blue});  // colour the displaced noise
    run(GenOp::Blend, {3, 2, 4, 1.0f, -1.0f});
    if (detail != 0) {
        run(GenOp::FractalNoise, {1, 64, seed(), 256, 140, 4, 1});
        run(GenOp::Blend, {1, 4, 4, detail, 1.0f});
    }
    const TextureUpload how{GL_RGBA, GLenum(textureSettings().mipFilter), GL_REPEAT, materialOpacityByte(opacity),
                            false, true};
    const int32_t texture = uploadPixels(genState().buffers[4].data(), width, height, how);
    genRelease();
    return texture;
}
