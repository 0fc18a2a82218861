// Texture upload: pixel operations, the quality rules and the common upload step.
#include "pack/report.h"
#include "texture/texture.h"

#include <GL/glu.h>  // gluScaleImage, gluBuild2DMipmaps

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Every texture name handed out, so that unloading a show frees them all.
std::vector<GLuint>& textureLiveNames() {
    // Built on first use and shared by textureNew, textureReleaseAll and textureLiveCount.
    static std::vector<GLuint> names;
    return names;
}

GLuint textureNew() {
    // Starts at 0 so that a failed glGenTextures is recognised and not recorded. Textures must be
    // made through here, or textureReleaseAll will not free them.
    GLuint name = 0;
    glGenTextures(1, &name);
    if (name != 0) textureLiveNames().push_back(name);
    return name;
}

}  // namespace

// Needs the GL context current when there are names to delete. The list is emptied afterwards,
// since GL may hand the same names out again and a second call would then delete someone else's
// textures. The swap also gives back the list's memory.
void textureReleaseAll() {
    std::vector<GLuint>& names = textureLiveNames();
    if (!names.empty()) glDeleteTextures(GLsizei(names.size()), names.data());
    std::vector<GLuint>().swap(names);
}

size_t textureLiveCount() { return textureLiveNames().size(); }

// Compression is tested before depth, so a compressible GL_RGBA request is stored compressed even
// when 16-bit textures are chosen. Requests other than GL_RGB and GL_RGBA, and depth 0, pass
// through unchanged.
GLenum textureInternalFormat(GLenum requested, bool compressible) {
    const TextureSettings& s = textureSettings();
    bool compress = compressible && s.compressionOn;
    if (requested == GL_RGBA && compress) return TEXTURE_COMPRESSED_RGBA;
    if (requested == GL_RGB && compress) return TEXTURE_COMPRESSED_RGB;
    if (s.textureDepth == 1 && requested == GL_RGBA) return GL_RGBA4;
    if (s.textureDepth == 1 && requested == GL_RGB) return GL_RGB4;
    if (s.textureDepth == 2 && requested == GL_RGBA) return GL_RGBA8;
    if (s.textureDepth == 2 && requested == GL_RGB) return GL_RGB8;
    return requested;
}

// Magnification has no mipmap modes, so only the first part of the filter's name counts:
// GL_NEAREST_MIPMAP_LINEAR gives GL_NEAREST.
GLenum textureMagFilter(GLenum minFilter) {
    bool nearest = minFilter == GL_NEAREST || minFilter == GL_NEAREST_MIPMAP_LINEAR ||
                   minFilter == GL_NEAREST_MIPMAP_NEAREST;
    return nearest ? GL_NEAREST : GL_LINEAR;
}

// One side over the limit is enough to replace both: with a limit of 256, 300 x 100 becomes 256 x
// 256, while 256 x 100 stays as it is.
TextureSize textureLimitSize(int32_t width, int32_t height) {
    int32_t limit = textureSettings().maxTextureSize;
    if (width > limit || height > limit) return {limit, limit};
    return {width, height};
}

// The bound i + 3 leaves an incomplete last pixel untouched.
void textureSwapRedBlue(std::span<uint8_t> rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
}

void textureSetAlpha(std::span<uint8_t> rgba, uint8_t alpha) {
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = alpha;
}

// Alpha is left alone, so inverting may come before or after the alpha is set.
void textureInvert(std::span<uint8_t> rgba) {
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        for (int c = 0; c < 3; c++) rgba[i + c] = uint8_t(255 - rgba[i + c]);
}

// Stops at the shorter of the two buffers; pixels beyond the mask keep the alpha they had.
void textureAlphaFromMask(std::span<uint8_t> rgba, std::span<const uint8_t> mask) {
    for (size_t i = 0; i < mask.size() && i * 4 + 3 < rgba.size(); i++) rgba[i * 4 + 3] = mask[i];
}

// A plain average rounded down, without weights for the eye: pure red (255, 0, 0) gives 85. The
// sum is taken in int, so it cannot overflow a byte.
void rgbToGrey(const uint8_t* rgb, uint8_t* grey, size_t count) {
    for (size_t i = 0; i < count; i++) grey[i] = uint8_t((rgb[i * 3] + rgb[i * 3 + 1] + rgb[i * 3 + 2]) / 3);
}

// Takes the buffer by value so callers can move theirs in and scaling can replace it. Without a GL
// context it returns 0 but still fills in size. The new texture is left bound to GL_TEXTURE_2D.
int32_t textureUploadRgba(std::vector<uint8_t> rgba, int32_t width, int32_t height, GLenum format, GLenum minFilter,
                          GLenum wrap, bool compressible, TextureSize* size) {
    TextureSize limited = textureLimitSize(width, height);
    // Loaders also run without a GL context (the validator reads a show that way): no texture
    // then, and nothing is asked of GL or GLU, which would fail without one.
    if (!glGetString(GL_VERSION)) {
        if (size) *size = limited;
        return 0;
    }
    if (limited.width != width || limited.height != height) {
        // Squashed to the largest square the renderer takes, whatever the aspect ratio.
        std::vector<uint8_t> scaled(size_t(limited.width) * limited.height * 4);
        gluScaleImage(GL_RGBA, width, height, GL_UNSIGNED_BYTE, rgba.data(), limited.width, limited.height,
                      GL_UNSIGNED_BYTE, scaled.data());
        rgba = std::move(scaled);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = textureNew();
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GLint(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GLint(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(textureMagFilter(minFilter)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    GLenum internal = textureInternalFormat(format, compressible);
    // These two filters read only level 0. The others need the full mipmap chain, without which GL
    // treats the texture as incomplete.
    if (minFilter == GL_NEAREST || minFilter == GL_LINEAR)
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), limited.width, limited.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba.data());
    else
        gluBuild2DMipmaps(GL_TEXTURE_2D, GLint(internal), limited.width, limited.height, GL_RGBA, GL_UNSIGNED_BYTE,
                          rgba.data());
    if (size) *size = limited;
    return int32_t(name);
}

int32_t uploadPixels(const uint8_t* rgb, int32_t width, int32_t height, const TextureUpload& how, TextureSize* size) {
    // A negative side counts as 0; converted straight to size_t it would ask for an enormous
    // buffer.
    size_t n = size_t(std::max(width, 0)) * size_t(std::max(height, 0));
    std::vector<uint8_t> rgba(n * 4);
    for (size_t i = 0; i < n; i++) {
        std::copy_n(rgb + i * 3, 3, &rgba[i * 4]);
        rgba[i * 4 + 3] = how.alpha;
    }
    if (how.invert) textureInvert(rgba);
    return textureUploadRgba(std::move(rgba), width, height, how.format, how.minFilter, how.wrap, how.compressible,
                             size);
}

namespace {
// A decoded picture as RGBA: grey widened, colour from blue-first order; alpha 0.
std::vector<uint8_t> decodedToRgba(const std::vector<uint8_t>& pixels, const WaveletHeader& header) {
    // Both branches check that the buffer holds what the header promises. If it does not, or the
    // depth is another one, the picture stays black at its stated size.
    size_t n = size_t(header.width) * header.height;
    std::vector<uint8_t> rgba(n * 4, 0);
    if (header.bits == 8 && pixels.size() >= n) {
        for (size_t i = 0; i < n; i++) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = pixels[i];
    } else if (header.bits == 24 && pixels.size() >= n * 4) {
        // A 24-bit picture takes four bytes per pixel here, so 10 x 10 needs 400. The fourth byte
        // lands in alpha, which the callers overwrite.
        std::copy_n(pixels.begin(), n * 4, rgba.begin());
        textureSwapRedBlue(rgba);
    }
    return rgba;
}
}  // namespace

int32_t uploadDecodedImage(const std::vector<uint8_t>& pixels, const WaveletHeader& header, const TextureUpload& how,
                           TextureSize* size) {
    // The alpha from decodedToRgba is not meant for display, so it is replaced before the upload.
    std::vector<uint8_t> rgba = decodedToRgba(pixels, header);
    textureSetAlpha(rgba, how.alpha);
    if (how.invert) textureInvert(rgba);
    return textureUploadRgba(std::move(rgba), header.width, header.height, how.format, how.minFilter, how.wrap,
                             how.compressible, size);
}

bool textureMaskFits(const WaveletHeader& header, const std::vector<uint8_t>& mask, const WaveletHeader& maskHeader,
                     const std::string& maskName) {
    // The byte count is checked besides the header, so a mask that passes covers every pixel. A
    // mask that failed to load arrives as 1 x 1 and is therefore refused for any larger picture.
    bool fits = maskHeader.bits == 8 && maskHeader.width == header.width && maskHeader.height == header.height &&
                mask.size() >= size_t(header.width) * header.height;
    if (!fits)
        reportWarning(maskName, 0, 0,
                      reportText("mask %s (%ux%u, %u bits) does not fit its %ux%u picture; using no mask",
                                 maskName.c_str(), maskHeader.width, maskHeader.height, maskHeader.bits, header.width,
                                 header.height));
    return fits;
}

int32_t uploadDecodedImageWithMask(const std::vector<uint8_t>& pixels, const WaveletHeader& header,
                                   const std::vector<uint8_t>& mask, const WaveletHeader& maskHeader,
                                   const std::string& maskName, const TextureUpload& how, TextureSize* size) {
    // The alpha in how is not used here: it comes from the mask, or is 255 when the mask does not
    // fit.
    std::vector<uint8_t> rgba = decodedToRgba(pixels, header);
    const bool fits = textureMaskFits(header, mask, maskHeader, maskName);
    if (fits) textureAlphaFromMask(rgba, mask);
    else textureSetAlpha(rgba, 255);
    if (how.invert) textureInvert(rgba);
    const int32_t texture = textureUploadRgba(std::move(rgba), header.width, header.height, how.format, how.minFilter,
                                              how.wrap, how.compressible, size);
    // Must follow the upload, which overwrites the whole record and resets masked to false.
    if (size) size->masked = fits;
    return texture;
}

std::vector<uint8_t> toonRampTexels(float red, float green, float blue) {
    std::vector<uint8_t> texels(64 * 4);
    const float colour[3] = {red, green, blue};
    for (int i = 0; i < 64; i++) {
        // The bands are 16, 16, 24 and 8 texels wide.
        float k = i < 16 ? 0.0f : i < 32 ? 100.0f : i < 56 ? 230.0f : 255.0f;
        // Clamped first, because converting a float outside the byte range is undefined. The
        // fraction is dropped: 0.5 in the third band gives 115, in the last 127.
        for (int c = 0; c < 3; c++) texels[i * 4 + c] = uint8_t(std::clamp(colour[c] * k, 0.0f, 255.0f));
        texels[i * 4 + 3] = 255;
    }
    return texels;
}

int32_t makeToonRamp(float red, float green, float blue) {
    std::vector<uint8_t> texels = toonRampTexels(red, green, blue);
    if (!glGetString(GL_VERSION)) return 0;  // no GL context (the validator): no texture
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint name = textureNew();
    glBindTexture(GL_TEXTURE_1D, name);
    // Clamping keeps the dark end from wrapping round to the bright one, and the nearest filters
    // keep the band edges hard. The minification filter must be set, as GL's default expects
    // mipmaps and only level 0 is uploaded.
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return int32_t(name);
}
