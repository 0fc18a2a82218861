#pragma once
// OpenGL textures from pictures, generator buffers and toon ramps, made under the texture
// quality rules of textureSettings(). A show's textures live until the show is unloaded.
#include <GL/gl.h>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pack/text_reader.h"  // TextKeyword
#include "texture/texture_settings.h"
#include "texture/wavelet_image.h"

// The texture modes the scripts and the timeline name: how a texture combines with the colour it
// lies on. One table for decoding and for the checks.
inline constexpr TextKeyword TEXTURE_MODE_WORDS[] = {{"MODULATE", GL_MODULATE}, {"REPLACE", GL_REPLACE}};

constexpr GLenum TEXTURE_COMPRESSED_RGB = 0x84ED;   // GL_COMPRESSED_RGB_ARB
constexpr GLenum TEXTURE_COMPRESSED_RGBA = 0x84EE;  // GL_COMPRESSED_RGBA_ARB

// The size a texture was made with (after the size limit).
struct TextureSize {
    int32_t width = 0, height = 0;
    bool masked = false;  // the alpha came from a mask picture (it was not dropped)
};

// The quality rules: the internal format for a requested one, and the magnification filter that
// goes with a minification filter.
GLenum textureInternalFormat(GLenum requested, bool compressible);
GLenum textureMagFilter(GLenum minFilter);
// The size a w x h picture gets: maxTextureSize square when either side is larger.
TextureSize textureLimitSize(int32_t width, int32_t height);

// Pixel operations on RGBA buffers (count pixels each).
void textureSwapRedBlue(std::span<uint8_t> rgba);
void textureSetAlpha(std::span<uint8_t> rgba, uint8_t alpha);
void textureInvert(std::span<uint8_t> rgba);
void textureAlphaFromMask(std::span<uint8_t> rgba, std::span<const uint8_t> mask);
void rgbToGrey(const uint8_t* rgb, uint8_t* grey, size_t count);

// The common step for an RGBA buffer: size limit, filters, wrap, format, upload (with mipmaps
// for a mipmap filter). Returns the texture name.
int32_t textureUploadRgba(std::vector<uint8_t> rgba, int32_t width, int32_t height, GLenum format, GLenum minFilter,
                          GLenum wrap, bool compressible, TextureSize* size = nullptr);

// How a picture becomes a texture: its format, filters and wrap, the alpha given to every texel
// (pictures with a mask take it from the mask), whether the colours are inverted, and whether
// the texture may be stored compressed.
struct TextureUpload {
    GLenum format = GL_RGBA;
    GLenum minFilter = GL_LINEAR;
    GLenum wrap = GL_REPEAT;
    uint8_t alpha = 255;
    bool invert = false;
    bool compressible = false;
};

// rgb: width * height * 3 bytes; not changed.
int32_t uploadPixels(const uint8_t* rgb, int32_t width, int32_t height, const TextureUpload& how,
                     TextureSize* size = nullptr);

// Decoded pictures (as imageDecode gives them) made into textures.
int32_t uploadDecodedImage(const std::vector<uint8_t>& pixels, const WaveletHeader& header, const TextureUpload& how,
                           TextureSize* size = nullptr);
// The mask must be a grey picture of the picture's size; otherwise the picture is used without
// it (alpha 255) and the mismatch is named on standard error.
int32_t uploadDecodedImageWithMask(const std::vector<uint8_t>& pixels, const WaveletHeader& header,
                                   const std::vector<uint8_t>& mask, const WaveletHeader& maskHeader,
                                   const std::string& maskName, const TextureUpload& how,
                                   TextureSize* size = nullptr);

// Pictures by archive name (through imageLoad).
int32_t uploadImage(const std::string& name, const TextureUpload& how, TextureSize* size = nullptr);
// Whether a decoded grey mask has its picture's size; reports it when not (the picture is then
// drawn without a mask).
bool textureMaskFits(const WaveletHeader& header, const std::vector<uint8_t>& mask, const WaveletHeader& maskHeader,
                     const std::string& maskName);
int32_t uploadImageWithMask(const std::string& name, const std::string& maskName, const TextureUpload& how,
                            TextureSize* size = nullptr);

// A 64-texel one-dimensional ramp of the colour (0..1 each) in four bands: 0, 100, 230, 255.
int32_t makeToonRamp(float red, float green, float blue);
// The texels of that ramp, RGBA.
std::vector<uint8_t> toonRampTexels(float red, float green, float blue);

// Deletes every texture made here since the start or the last call (a show being reloaded).
void textureReleaseAll();
// Textures made here and not yet released.
size_t textureLiveCount();
