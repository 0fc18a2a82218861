// Textures from pictures named by their archive path.
#include "texture/texture.h"

// Loads pictures by name and hands the decoded pixels to the upload functions. The result of
// imageLoad can be ignored because a failed load still leaves a valid 1 x 1 black picture.
int32_t uploadImage(const std::string& name, const TextureUpload& how, TextureSize* size) {
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    imageLoad(name, pixels, header);
    return uploadDecodedImage(pixels, header, how, size);
}

int32_t uploadImageWithMask(const std::string& name, const std::string& maskName, const TextureUpload& how,
                            TextureSize* size) {
    // Without a mask the caller's alpha gives way to 255, as with a mask that does not fit.
    if (maskName.empty()) {
        TextureUpload opaque = how;
        opaque.alpha = 255;
        return uploadImage(name, opaque, size);
    }
    std::vector<uint8_t> pixels, mask;
    WaveletHeader header, maskHeader;
    imageLoad(name, pixels, header);
    imageLoad(maskName, mask, maskHeader);
    return uploadDecodedImageWithMask(pixels, header, mask, maskHeader, maskName, how, size);
}
