// PNG reading and writing through libpng's simplified interface.
#include "texture/png_file.h"

#include <png.h>  // png_image, png_image_write_to_file, png_image_begin_read_from_file

#include <cstring>

// Moves 8-bit pictures between PngImage and PNG files through libpng's png_image record, which is
// zeroed and given its version before each use. Failures return false and copy libpng's message
// when the caller passed an error string.
bool pngWrite(const std::string& path, const PngImage& image, std::string* error) {
    // The product is taken in size_t, so large sides do not overflow int. Surplus bytes are
    // allowed.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() < size_t(image.width) * image.height * image.channels) {
        if (error) *error = "bad picture size";
        return false;
    }
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = uint32_t(image.width);
    png.height = uint32_t(image.height);
    png.format = image.channels == 1 ? PNG_FORMAT_GRAY : image.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        if (error) *error = png.message;
        return false;
    }
    return true;
}

bool pngRead(const std::string& path, PngImage& image, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        if (error) *error = png.message;
        return false;
    }
    // The format first describes the file; overwriting it asks libpng to convert. It must be set
    // before the channel count and buffer size below, which are computed from it. Grey with alpha
    // becomes RGBA, as PngImage has no two-channel form.
    bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
    bool colour = png.format & PNG_FORMAT_FLAG_COLOR;
    png.format = alpha ? (colour ? PNG_FORMAT_RGBA : PNG_FORMAT_RGBA) : (colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY);
    image.width = int32_t(png.width);
    image.height = int32_t(png.height);
    image.channels = int32_t(PNG_IMAGE_PIXEL_CHANNELS(png.format));
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        if (error) *error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
