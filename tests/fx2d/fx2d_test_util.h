#pragma once
// Helpers of the 2D effect tests.
#include <GL/gl.h>

#include <cstdint>
#include <vector>

// A w x h RGBA texture from 32-bit texels (red the lowest byte), rows in memory order.
inline GLuint fx2dTestTexture(int w, int h, const std::vector<uint32_t>& texels, GLint filter = GL_NEAREST) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return id;
}
