// MATERIALS section lines read into material requests: the word tables, render-target sizes
// and opacity.
#include <algorithm>

#include "geometry/nearest.h"
#include "pack/report.h"
#include "script/materials.h"
#include "script/script_sections.h"
#include "texture/texture_settings.h"

namespace {
// Words of the format, filter and wrap tables; 0 when a value is none of them.
GLenum formatWord(const std::string& v) {
    if (v == "RGBA") return GL_RGBA;
    if (v == "RGB") return GL_RGB;
    if (v == "RGBA4") return GL_RGBA4;
    if (v == "RGB4") return GL_RGB4;
    if (v == "RGBA8") return GL_RGBA8;
    if (v == "RGB8") return GL_RGB8;
    return 0;
}

GLenum filterWord(const std::string& v) {
    // MIP and NORMAL are resolved when the line is parsed, so the carried-over word is a GL value
    // and not a reference to the setting.
    if (v == "MIP") return textureSettings().mipFilter;
    if (v == "NORMAL") return textureSettings().normalFilter;
    if (v == "NEAREST") return GL_NEAREST;
    return 0;
}

GLenum wrapWord(const std::string& v) {
    if (v == "REPEAT") return GL_REPEAT;
    if (v == "CLAMP") return GL_CLAMP;
    return 0;
}

// The minimum must be a positive power of two for the result to be one. Stopping at 2^30 keeps the
// doubling from overflowing int32_t.
int32_t powerOfTwoAtLeast(int32_t minimum, int32_t size) {
    int32_t p = minimum;
    while (p < size && p < (1 << 30)) p *= 2;
    return p;
}
}  // namespace

void materialRenderTargetSize(const std::string& value, int32_t windowWidth, int32_t windowHeight,
                              int32_t maxTextureSize, int32_t& width, int32_t& height) {
    if (value == "?") {
        // A window of 800 x 600 gives 1024 x 1024, and one of 0 x 0 gives the minimums, 256 x 128.
        width = powerOfTwoAtLeast(256, windowWidth);
        height = powerOfTwoAtLeast(128, windowHeight);
    } else {
        width = height = scriptInt(value);
    }
    // Only the upper end is limited here. An edge below 1 passes through, and generatedTexture
    // then substitutes a black picture.
    width = std::min(width, maxTextureSize);
    height = std::min(height, maxTextureSize);
}

// Clamping comes before the narrowing cast, so 1.5 gives 382 and then 255 instead of wrapping
// round. An opacity of 0.5 gives 127.5, which rounds to 128.
uint8_t materialOpacityByte(float opacity) { return uint8_t(std::clamp(nearest(double(opacity) * 255.0), 0, 255)); }

namespace {
// A word none of its table has leaves the setting of the line before.
void reportUnknownWord(const ScriptEntry& entry, const char* what, const std::string& word, const char* words) {
    reportError("", entry.lineNumber, 0,
                std::string(what) + " \"" + word + "\" is none of " + words + "; the " + what +
                    " of the material before is used");
}
}  // namespace

bool materialParseLine(const ScriptEntry& entry, MaterialWords& words, int32_t windowWidth, int32_t windowHeight,
                       MaterialRequest& request) {
    const auto& v = entry.statement.values;
    // This check has to come first, because the code below indexes values up to v[8] without
    // looking at the size again.
    if (entry.section != "MATERIALS" || !scriptKeyAccepts(entry.section, entry.statement.key, v.size())) return false;
    if (GLenum f = formatWord(v[3])) words.format = f;
    else reportUnknownWord(entry, "format", v[3], "RGBA, RGB, RGBA4, RGB4, RGBA8, RGB8");
    if (GLenum f = filterWord(v[4])) words.filter = f;
    else reportUnknownWord(entry, "filter", v[4], "MIP, NORMAL, NEAREST");
    if (GLenum w = wrapWord(v[5])) words.wrap = w;
    else reportUnknownWord(entry, "wrap", v[5], "REPEAT, CLAMP");

    request = MaterialRequest{};
    request.name = v[0].substr(0, MATERIAL_NAME_LENGTH);
    request.file = v[1];
    request.format = words.format;
    // The word stays 0 until some line names a known filter, so the normal filter is filled in
    // here and not stored back.
    request.filter = words.filter ? words.filter : textureSettings().normalFilter;
    request.wrap = words.wrap;
    // ".TEX" counts anywhere in the value, not just at its end.
    bool generated = v[1].find(".TEX") != std::string::npos || v[1] == "?";
    // For generators and render targets v[2] is a size, so it can name a mask only when the line
    // describes a picture.
    bool masked = !generated && v[2] != "?";
    // Values are converted in file order, so an invalid one is reported first.
    if (generated) {
        if (v[1] == "?") {
            request.source = MaterialSource::RenderTarget;
            materialRenderTargetSize(v[2], windowWidth, windowHeight, textureSettings().maxTextureSize, request.width,
                                     request.height);
        } else {
            request.source = MaterialSource::Generator;
            request.width = request.height = scriptInt(v[2]);
        }
    } else if (masked) {
        request.source = MaterialSource::PictureWithMask;
        request.mask = v[2];
    }
    // A masked picture keeps the default alpha of 255, and its opacity value is not even
    // converted.
    if (!masked) {
        const float opacity = scriptFloat(v[6]);
        // The range test is negated so that a NaN, which fails both comparisons, would be warned
        // about too.
        if (!(opacity >= 0 && opacity <= 1))
            reportWarning("", entry.lineNumber, 0,
                          "material " + request.name + ": opacity " + v[6] + " is outside 0..1 and is held there");
        request.alpha = materialOpacityByte(opacity);
    }
    request.invert = scriptSwitch(v[7]);
    request.compressible = scriptSwitch(v[8]);
    return true;
}
