// PNG reading and writing through libpng's simplified interface.
#include "texture/png_file.h"

#include <png.h>  // png_image, png_image_write_to_file, png_image_begin_read_from_file

#include <cstring>

namespace {
// The libpng description of a picture; false when its pixels do not fill it.
bool pngDescribe(const PngImage& image, png_image& png, std::string* error) {
    // Width and height are tested first, so the product is not formed from negative numbers;
    // size_t keeps it from overflowing 32 bits. A 4 x 2 RGB picture needs 24 bytes, and a longer
    // buffer is accepted.
    if (image.width <= 0 || image.height <= 0 || (image.channels != 1 && image.channels != 3 && image.channels != 4) ||
        image.pixels.size() < size_t(image.width) * image.height * image.channels) {
        if (error) *error = "bad picture size";
        return false;
    }
    // libpng requires the structure to be zeroed and its version set before use. This also clears
    // flags, so callers set theirs afterwards.
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = uint32_t(image.width);
    png.height = uint32_t(image.height);
    png.format = image.channels == 1 ? PNG_FORMAT_GRAY : image.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    return true;
}
}  // namespace

bool pngWrite(const std::string& path, const PngImage& image, std::string* error) {
    png_image png;
    if (!pngDescribe(image, png, error)) return false;
    // A stride of 0 means rows without padding, top first.
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr)) {
        if (error) *error = png.message;
        return false;
    }
    return true;
}

bool pngEncode(const PngImage& image, bool bottomUp, bool fast, std::vector<uint8_t>& bytes, std::string* error) {
    png_image png;
    if (!pngDescribe(image, png, error)) return false;
    if (fast) png.flags |= PNG_IMAGE_FLAG_FAST;
    // A negative stride tells libpng the rows lie bottom first.
    const png_int_32 stride = png_int_32(image.width * image.channels) * (bottomUp ? -1 : 1);
    // One pass into a buffer of the largest size the picture can take.
    bytes.resize(PNG_IMAGE_PNG_SIZE_MAX(png));
    // Holds the buffer's capacity going in and the encoded length coming out, to which bytes is
    // then cut.
    png_alloc_size_t size = bytes.size();
    if (!png_image_write_to_memory(&png, bytes.data(), &size, 0, image.pixels.data(), stride, nullptr)) {
        if (error) *error = png.message;
        return false;
    }
    bytes.resize(size);
    return true;
}

bool pngRead(const std::string& path, PngImage& image, std::string* error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    // Reads the header alone; the pixels wait until the output format is chosen.
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        if (error) *error = png.message;
        return false;
    }
    // Both flags describe the file and must be read before format is overwritten.
    bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
    bool colour = png.format & PNG_FORMAT_FLAG_COLOR;
    // Grey with alpha is widened to RGBA, since PngImage has no two-channel form.
    png.format = alpha ? (colour ? PNG_FORMAT_RGBA : PNG_FORMAT_RGBA) : (colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY);
    image.width = int32_t(png.width);
    image.height = int32_t(png.height);
    image.channels = int32_t(PNG_IMAGE_PIXEL_CHANNELS(png.format));
    // The size follows from the format just chosen, not from the file's.
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    // No background colour is needed, because alpha is kept wherever the file has it.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        if (error) *error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}
