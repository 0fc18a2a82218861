// The GL side of the surface preparations: the boiling bump picture into its textures and the
// screen behind a refracting object into its texture.
#include <GL/gl.h>

#include <algorithm>
#include <span>

#include "render/object_draw.h"
#include "texture/texture.h"
#include "texture/texture_settings.h"

namespace {

// 32-bit pixels into the top-left corner of an existing texture, within the maximum size.
void uploadBumpPicture(const std::vector<uint32_t>& pixels, int32_t width, int32_t height, int32_t texture) {
    const int32_t limit = textureSettings().maxTextureSize;
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, std::min(width, limit), std::min(height, limit), GL_RGBA,
                    GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

}  // namespace

void uploadBumpFrame(SceneObject& o) {
    if (o.bumpFrame.empty()) return;
    const int32_t w = o.bumpImageWidth, h = o.bumpImageHeight;
    uploadBumpPicture(o.bumpFrame, w, h, o.bumpTexture1);
    if (bumpUsesDot3()) return;
    std::vector<uint32_t> inverted = o.bumpFrame;
    textureInvert(std::span<uint8_t>(reinterpret_cast<uint8_t*>(inverted.data()), inverted.size() * 4));
    uploadBumpPicture(inverted, w, h, o.bumpTexture2);
}

void copyRefractionScreen(const SceneObject& o) {
    int32_t minX = o.refractRect[0], minY = o.refractRect[1], maxX = o.refractRect[2], maxY = o.refractRect[3];
    glBindTexture(GL_TEXTURE_2D, GLuint(o.refractTexture));
    if (minX >= maxX || minY >= maxY) return;
    GLint texWidth = 0, texHeight = 0;  // a texture smaller than the window takes what fits
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &texHeight);
    maxX = std::min(maxX, int32_t(texWidth));
    maxY = std::min(maxY, int32_t(texHeight));
    if (minX < maxX && minY < maxY) glCopyTexSubImage2D(GL_TEXTURE_2D, 0, minX, minY, minX, minY, maxX - minX, maxY - minY);
}
