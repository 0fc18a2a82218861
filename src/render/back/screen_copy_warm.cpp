// The first copy of the screen into a texture of a format makes a software GL build the program
// that copies into that format, which takes tens of milliseconds: at a scene with a refracting
// object or a grab, the picture would stand still. One small copy into a throwaway texture of
// each format the show's textures may have builds them while loading. It reads the frame buffer
// and writes only that texture, so no picture changes.
#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "render/gl_context.h"
#include "texture/texture.h"
#include "render/gl_state_cache.h"

void renderPrepareScreenCopies() {
    constexpr GLsizei SIDE = 64;
    std::vector<GLenum> formats;
    for (GLenum requested : {GLenum(GL_RGB), GLenum(GL_RGBA)})
        for (bool compressible : {false, true}) {
            const GLenum format = textureInternalFormat(requested, compressible);
            if (std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
        }
    for (GLenum format : formats) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), SIDE, SIDE, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, SIDE, SIDE);
        glDeleteTextures(1, &texture);
    }
    const GlStateCache& cache = glCache();
    glBindTexture(GL_TEXTURE_2D, cache.texture2d[cache.activeUnit]);
}
