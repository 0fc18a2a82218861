// The GL side of the surface preparations: the boiling bump picture into its textures and the
// screen behind a refracting object into its texture.
#include <GL/gl.h>

#include <algorithm>
#include <span>
#include <unordered_map>
#include <utility>

#include "render/back/object_draw.h"
#include "render/back/scene_passes.h"
#include "texture/texture.h"
#include "render/gl_state_cache.h"

namespace {

// The level-0 size of a texture, asked of the GL the first time only: a show's textures keep
// their size until it is unloaded (renderReset forgets them).
void textureLevelSize(GLuint texture, GLint& width, GLint& height) {
    std::unordered_map<uint32_t, std::pair<int32_t, int32_t>>& sizes = renderState().textureSizes;
    if (auto it = sizes.find(texture); it != sizes.end()) {
        width = it->second.first;
        height = it->second.second;
        return;
    }
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    sizes[texture] = {width, height};
}

// 32-bit pixels into the top-left corner of an existing texture. A texture smaller than the
// picture (the material was uploaded at a reduced texture quality) takes every k-th pixel, so it
// still shows the whole picture.
void uploadBumpPicture(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t texture) {
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(texture));
    GLint texWidth = 0, texHeight = 0;
    textureLevelSize(GLuint(texture), texWidth, texHeight);
    const int32_t w = std::min(width, int32_t(texWidth)), h = std::min(height, int32_t(texHeight));
    if (w <= 0 || h <= 0) return;
    if (w == width && h == height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return;
    }
    std::vector<uint32_t> fewer(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            fewer[size_t(y) * size_t(w) + size_t(x)] =
                pixels[size_t(int64_t(y) * height / h) * size_t(width) + size_t(int64_t(x) * width / w)];
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, fewer.data());
}

}  // namespace

void uploadBumpFrame(SceneObject& o, bool dot3) {
    if (o.bumpFrame.empty()) return;
    const int32_t w = o.bumpImageWidth, h = o.bumpImageHeight;
    uploadBumpPicture(o.bumpFrame, w, h, o.bumpTexture1);
    if (dot3) return;
    std::vector<uint32_t> inverted = o.bumpFrame;
    textureInvert(std::span<uint8_t>(reinterpret_cast<uint8_t*>(inverted.data()), inverted.size() * 4));
    uploadBumpPicture(inverted, w, h, o.bumpTexture2);
}

void copyRefractionScreen(const SceneObject& o) {
    int32_t minX = o.refractRect[0], minY = o.refractRect[1], maxX = o.refractRect[2], maxY = o.refractRect[3];
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(o.refractTexture));
    if (minX >= maxX || minY >= maxY) return;
    GLint texWidth = 0, texHeight = 0;  // a texture smaller than the window takes what fits
    textureLevelSize(GLuint(o.refractTexture), texWidth, texHeight);
    maxX = std::min(maxX, int32_t(texWidth));
    maxY = std::min(maxY, int32_t(texHeight));
    if (minX < maxX && minY < maxY) glCopyTexSubImage2D(GL_TEXTURE_2D, 0, minX, minY, minX, minY, maxX - minX, maxY - minY);
}
