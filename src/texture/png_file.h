#pragma once
// PNG files for previews, captures and golden images (libpng).
#include <cstdint>
#include <string>
#include <vector>

struct PngImage {
    int32_t width = 0, height = 0;
    int32_t channels = 0;         // 1 grey, 3 RGB, 4 RGBA
    std::vector<uint8_t> pixels;  // rows top first, no padding
};

// Writes 1, 3 or 4 channel pixels; returns false with a message in error on failure.
bool pngWrite(const std::string& path, const PngImage& image, std::string* error = nullptr);
// Encodes pixels into PNG bytes. With bottomUp the rows are taken last first (as GL reads a
// frame back); fast trades file size for speed (the pixels are the same).
bool pngEncode(const PngImage& image, bool bottomUp, bool fast, std::vector<uint8_t>& bytes,
               std::string* error = nullptr);
// Reads any PNG as 8-bit grey, RGB or RGBA (palette and 16-bit inputs are converted).
bool pngRead(const std::string& path, PngImage& image, std::string* error = nullptr);
