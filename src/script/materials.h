#pragma once
// The MATERIALS section: each "PARAM" line with at least 9 values defines one material, a
// generator program, a render target or a picture with or without a mask. Parsing is apart from
// building the texture so that it can be checked without GL.
#include <GL/gl.h>
#include <cstdint>
#include <string>

#include "script/script_reader.h"

constexpr size_t MATERIAL_NAME_LENGTH = 100;

enum class MaterialSource { Generator, RenderTarget, Picture, PictureWithMask };

// The format, filter and wrap words carry over from one accepted line to the next.
struct MaterialWords {
    GLenum format = GL_RGB;
    GLenum filter = 0;  // 0 until a line names one: textureSettings().normalFilter
    GLenum wrap = GL_REPEAT;
};

// Everything one accepted line asks for.
struct MaterialRequest {
    std::string name;  // at most 100 characters
    MaterialSource source = MaterialSource::Picture;
    std::string file;  // program or picture
    std::string mask;  // for PictureWithMask
    int32_t width = 0, height = 0;  // generator and render target
    GLenum format = GL_RGB, filter = GL_LINEAR, wrap = GL_REPEAT;
    uint8_t alpha = 255;
    bool invert = false, compressible = false;
};

// Render-target size: "?" sizes from the window (powers of two of at least 256 x 128 that hold
// it), a number is the square edge; both are lowered to maxTextureSize.
void materialRenderTargetSize(const std::string& value, int32_t windowWidth, int32_t windowHeight,
                              int32_t maxTextureSize, int32_t& width, int32_t& height);

// Opacity 0..1 to an alpha byte, rounded, halves to even (kept within 0..255).
uint8_t materialOpacityByte(float opacity);

// Reads one statement of the reading loop; returns false when it defines no material. Throws
// ScriptNumberError for an invalid number.
bool materialParseLine(const ScriptEntry& entry, MaterialWords& words, int32_t windowWidth, int32_t windowHeight,
                       MaterialRequest& request);

// Makes the texture of a request and appends the material.
void materialBuild(const MaterialRequest& request);
