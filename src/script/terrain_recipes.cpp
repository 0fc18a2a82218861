// The built-in generator recipes of the terrains: rolling heights from displaced noise, and a
// texture coloured from the same pictures.
#include <GL/gl.h>

#include "geometry/vecmath.h"  // randomInt
#include "proctex/proctex.h"
#include "script/materials.h"  // materialOpacityByte
#include "script/terrain_section.h"
#include "texture/texture.h"

namespace {

float seed() { return float(randomInt(2147483647)); }

void run(int32_t code, std::initializer_list<float> values) {
    float params[GEN_PARAMS] = {};
    int32_t i = 0;
    for (float v : values) params[i++] = v;
    genRunOp(code, params);
}

}  // namespace

void terrainHeightRecipe(uint8_t* heights, int32_t width, int32_t height, float roughness) {
    genInit(width, height);
    run(0, {0, 32, seed(), 256, 0});                   // noise
    run(0, {1, 64, seed(), 256, 0});                   // noise for the displacement
    run(42, {0, 1, 3, roughness, roughness});          // displace
    run(2, {2, 32, seed(), 256, 140, 4, 0});           // fractal noise
    run(33, {2, 2});                                   // blur
    run(10, {3, 2, 4, 1.0f, -0.3f});                   // blend into the result
    rgbToGrey(genState().buffers[4].data(), heights, size_t(width) * size_t(height));
}

int32_t terrainTextureRecipe(const uint8_t*, int32_t width, int32_t height, float red, float green, float blue,
                             float detail, float opacity) {
    const GenState& gen = genState();
    if (gen.width != width || gen.height != height || gen.buffers[4].size() < size_t(width) * size_t(height) * 3)
        genInit(width, height);  // called without the height step: start from black pictures
    run(2, {2, 32, seed(), 128, 137, 6, 0});  // fractal noise
    run(20, {3, 3, red, green, blue});         // colour the displaced noise
    run(10, {3, 2, 4, 1.0f, -1.0f});
    if (detail != 0) {
        run(2, {1, 64, seed(), 256, 140, 4, 1});
        run(10, {1, 4, 4, detail, 1.0f});
    }
    const int32_t texture = uploadPixels(genState().buffers[4].data(), width, height, GL_RGBA,
                                         textureSettings().mipFilter, GL_REPEAT, materialOpacityByte(opacity), false,
                                         true);
    genRelease();
    return texture;
}
