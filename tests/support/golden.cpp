// Golden-image comparison and test output pictures.
#include "support/golden.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "texture/png_file.h"

// Saves a rendered RGBA picture as a PNG under the test output folder and compares it with a
// stored golden picture. The comparison returns an empty string for a match and otherwise a
// message to print. It saves the actual picture before anything else, so there is one to look at
// even when the golden is absent or has another size.
std::string testOutputPng(const std::string& relativePath, const std::vector<uint8_t>& rgba, int width,
                          int height) {
    std::filesystem::path path = std::filesystem::path(TOVEXA_TEST_OUTPUT) / relativePath;
    std::filesystem::create_directories(path.parent_path());
    PngImage image{width, height, 4, rgba};
    pngWrite(path.string(), image);
    return path.string();
}

std::string goldenCompare(const std::string& name, const std::vector<uint8_t>& rgba, int width, int height,
                          int tolerance, int maxBadPixels) {
    std::string actual = testOutputPng("golden/" + name + ".png", rgba, width, height);
    std::string goldenPath = std::string(TOVEXA_GOLDEN_DIR) + "/" + name + ".png";
    PngImage golden;
    std::string error;
    if (!pngRead(goldenPath, golden, &error))
        return "no golden image " + goldenPath + " (" + error + "); actual picture: " + actual +
               "; run scripts/update-goldens to store it";
    if (golden.width != width || golden.height != height)
        return "size differs: golden " + std::to_string(golden.width) + "x" + std::to_string(golden.height) +
               ", actual " + std::to_string(width) + "x" + std::to_string(height) + " (" + actual + ")";
    int bad = 0, firstX = -1, firstY = -1, worst = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // The actual picture has 4 bytes a pixel, the golden as many as its file holds, so
            // each needs its own step.
            const uint8_t* a = &rgba[(size_t(y) * width + x) * 4];
            const uint8_t* g = &golden.pixels[(size_t(y) * width + x) * golden.channels];
            int diff = 0;
            // The largest difference of red, green and blue counts, and alpha is ignored. A
            // one-channel golden serves its grey value for all three. For (10, 20, 30) against
            // (12, 20, 25) diff is 5, which a tolerance of 5 still accepts.
            for (int c = 0; c < 3; c++) diff = std::max(diff, std::abs(int(a[c]) - int(g[golden.channels == 1 ? 0 : c])));
            if (diff > tolerance) {
                if (bad++ == 0) { firstX = x; firstY = y; }
                worst = std::max(worst, diff);
            }
        }
    if (bad <= maxBadPixels) return "";
    std::ostringstream out;
    out << bad << " pixels differ by more than " << tolerance << " (worst " << worst << "), first at (" << firstX
        << ", " << firstY << "); actual picture: " << actual;
    return out.str();
}
