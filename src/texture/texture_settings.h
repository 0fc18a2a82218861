#pragma once
// The texture quality rules derived from the launcher's choices and the GL probe.
#include <GL/gl.h>
#include <cstdint>

struct TextureSettings {
    int32_t maxTextureSize = 256;
    GLenum mipFilter = GL_LINEAR_MIPMAP_NEAREST;
    GLenum normalFilter = GL_LINEAR;
    bool compressionOn = false;
    int32_t textureDepth = 0;  // 0 "Default", 1 "16Bit (Ugly+Fast)", 2 "32Bit (Pretty+Slow)"
};

TextureSettings& textureSettings();
