// Pictures read by name through the pack layer. A missing or damaged picture becomes a 1 x 1
// black grey picture so that whatever uses it still gets a texture; standard error names it.

#include "pack/report.h"
#include "pack/pack.h"
#include "texture/wavelet_image.h"

bool imageLoad(const std::string& name, std::vector<uint8_t>& pixels, WaveletHeader& header) {
    PackFile file;
    packFileOpen(file, name);
    std::span<const uint8_t> bytes = packFileBytes(file);
    std::string problem = bytes.empty() ? "missing or empty file" : imageDecode(bytes, pixels, header);
    packFileClose(file);
    if (problem.empty()) return true;
    reportError(name, 0, 0, reportText("picture %s: %s; using a black picture", name.c_str(), problem.c_str()));
    header = WaveletHeader{};
    header.width = header.height = 1;
    header.bits = 8;
    pixels.assign(1, 0);
    return false;
}
