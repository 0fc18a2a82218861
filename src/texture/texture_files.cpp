// Textures from pictures named by their archive path.
#include "texture/texture.h"

int32_t uploadImage(const std::string& name, GLenum format, GLenum minFilter, GLenum wrap, uint8_t alpha, bool invert,
                    bool compressible, TextureSize* size) {
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    imageLoad(name, pixels, header);
    return uploadDecodedImage(pixels, header, format, minFilter, wrap, alpha, invert, compressible, size);
}

int32_t uploadImageWithMask(const std::string& name, const std::string& maskName, GLenum format, GLenum minFilter,
                            GLenum wrap, bool invert, bool compressible, TextureSize* size) {
    if (maskName.empty()) return uploadImage(name, format, minFilter, wrap, 255, invert, compressible, size);
    std::vector<uint8_t> pixels, mask;
    WaveletHeader header, maskHeader;
    imageLoad(name, pixels, header);
    imageLoad(maskName, mask, maskHeader);
    return uploadDecodedImageWithMask(pixels, header, mask, maskHeader, maskName, format, minFilter, wrap, invert,
                                      compressible, size);
}
