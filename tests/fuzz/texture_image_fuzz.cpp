// Fuzz target: wavelet pictures from arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "texture/wavelet_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    imageDecode(std::span<const uint8_t>(data, size), pixels, header);
    return 0;
}
