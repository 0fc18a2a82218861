// SPRITES and MOVELISTS sections: sprites with their default keys and grids, move lists with
// their base colour, stamp picture and the two initial displacement maps.
#include "pack/report.h"
#include "fx2d/sprites_section.h"


#include "fx2d/fx2d.h"
#include "geometry/nearest.h"
#include "script/material.h"
#include "script/script.h"
#include "script/script_reader.h"
#include "script/script_sections.h"
#include "texture/wavelet_image.h"
#include "texture/texture.h"  // TEXTURE_MODE_WORDS

namespace {
// The texture of the material called name; a name that matches none gives no texture.
int32_t materialTextureOf(const std::string& name, const char* what, const std::string& owner,
                                 const ScriptEntry& entry, const std::string& fileName) {
    const int index = findMaterial(name);
    if (index < 0) {
        // The report does not stop the load: the sprite or move list is still added, with texture
        // 0.
        reportError(fileName, entry.lineNumber, 0,
                    std::string(what) + " " + owner + ": material \"" + name +
                        "\" matches no material of the MATERIALS section; it has no texture");
        return 0;
    }
    return materialList().items[size_t(index)].texture;
}

// Values in order: name, material, texture mode, width, height, then optionally grid columns and
// rows. The first five are indexed without a test here, which relies on the count check in
// dispatchEntry.
void loadSprite(const ScriptEntry& entry, const std::string& fileName) {
    const auto& v = entry.statement.values;
    Sprite sprite;
    sprite.name = v[0];
    sprite.texture = materialTextureOf(v[1], "sprite", sprite.name, entry, fileName);
    if (!textFindKeyword(TEXTURE_MODE_WORDS, v[2]))
        reportError(fileName, entry.lineNumber, 0,
                    "sprite " + sprite.name + ": texture mode \"" + v[2] + "\" is none of " +
                        textKeywordList(TEXTURE_MODE_WORDS) + "; MODULATE is used");
    // The test above serves the message alone; the fallback to GL_MODULATE happens in this call.
    sprite.envMode = spriteEnvMode(v[2]);
    const float width = scriptFloat(v[3]), height = scriptFloat(v[4]);
    int32_t columns = 0, rows = 0;
    // A grid needs both numbers, so a lone column count is ignored.
    if (v.size() >= 7) {
        columns = scriptInt(v[5]);
        rows = scriptInt(v[6]);
        // One dimension over the limit drops the whole grid but keeps the sprite, which then draws
        // as a plain quad even in the grid styles. The test comes before spriteInit so that no
        // oversized arrays are requested.
        if (columns > SPRITE_MAX_GRID || rows > SPRITE_MAX_GRID) {
            reportError(fileName, entry.lineNumber, 0,
                        reportText("sprite %s: a grid of %d x %d vertices is larger than %d x %d; the sprite has no grid",
                                   sprite.name.c_str(), columns, rows, SPRITE_MAX_GRID, SPRITE_MAX_GRID));
            columns = rows = 0;
        }
    }
    spriteInit(sprite, width, height, columns, rows);
    // Names are not checked for duplicates; a command applies to each sprite it matches. Growing
    // the vector can move its elements, so references to sprites do not survive a load.
    spriteList().push_back(std::move(sprite));
}

// A colour outside 0..1 keeps the low 8 bits of its byte, which wraps around.
uint8_t colourByte(const std::string& value, const ScriptEntry& entry, const std::string& fileName) {
    const float c = scriptFloat(value);
    // Written as a negation so that a NaN is reported too.
    if (!(c >= 0 && c <= 1))
        reportWarning(fileName, entry.lineNumber, 0,
                      "move list " + entry.statement.values[0] + ": colour " + value +
                          " is outside 0..1; its byte wraps around");
    // 1.2 becomes 306, and its low 8 bits are 50.
    return uint8_t(nearest(c * 255.0f) & 255);
}

// The words must match exactly, including case. An unknown word is reported and the move list
// still loads.
PictureBlend blendOf(const std::string& word, const ScriptEntry& entry, const std::string& fileName) {
    if (word == "CHROMA") return PictureBlend::Chroma;
    if (word == "TRANS") return PictureBlend::Trans;
    if (word == "ADD") return PictureBlend::Add;
    if (word != "SOLID")
        reportError(fileName, entry.lineNumber, 0,
                    "move list " + entry.statement.values[0] + ": blend \"" + word +
                        "\" is none of SOLID, CHROMA, TRANS, ADD; SOLID is used");
    return PictureBlend::Solid;
}

// The stamp picture: colour pixels arrive blue, green, red, 0 and are kept red, green, blue, 0;
// a grey picture is spread over the three colours.
void loadStamp(MoveList& ml, const std::string& name) {
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    if (!imageLoad(name, pixels, header)) return;  // imageLoad has named the file
    const size_t n = size_t(header.width) * header.height;
    const bool colour = imageChannels(header) == 3;
    // Colour pixels take 4 bytes although the image has 3 channels: 64 x 64 needs 16384 bytes in
    // colour and 4096 in grey. Returning before the first write leaves the move list's picture as
    // moveListInit set it.
    if (pixels.size() < n * (colour ? 4 : 1)) return;
    ml.picture.resize(n);
    for (size_t i = 0; i < n; i++) {
        if (colour) {
            const uint8_t* p = &pixels[i * 4];
            // Red goes to the lowest byte: the bytes 0x10, 0x20, 0x30 (blue, green, red) become
            // 0x00102030.
            ml.picture[i] = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
        } else {
            // The multiplication copies the grey byte into all three colours: 0x80 becomes
            // 0x808080.
            ml.picture[i] = uint32_t(pixels[i]) * 0x010101u;
        }
    }
    ml.pictureWidth = header.width;
    ml.pictureHeight = header.height;
}

void loadMoveList(const ScriptEntry& entry, const std::string& fileName) {
    const auto& v = entry.statement.values;
    // Seven or more values mean that 4 to 6 are the base colour; otherwise value 4, if present, is
    // already the picture.
    const bool longForm = v.size() >= 7;
    const int32_t width = scriptInt(v[2]), height = scriptInt(v[3]);
    // Opaque black, with alpha in the top byte and red in the lowest. The colour 1, 0, 0 gives
    // 0xFF0000FF.
    uint32_t colour = 0xFF000000u;
    if (longForm)
        colour |= colourByte(v[4], entry, fileName) | uint32_t(colourByte(v[5], entry, fileName)) << 8 |
                  uint32_t(colourByte(v[6], entry, fileName)) << 16;
    // Tested before moveListInit and the maps, so a bad size allocates nothing and width * height
    // below stays bounded.
    if (width < MOVELIST_MIN_SIZE || height < MOVELIST_MIN_SIZE || width > MOVELIST_MAX_SIZE ||
        height > MOVELIST_MAX_SIZE) {
        reportError(fileName, entry.lineNumber, 0,
                    reportText("move list %s is %d x %d pixels; move lists are %d to %d pixels wide and tall, so it "
                               "is left out", v[0].c_str(), width, height, MOVELIST_MIN_SIZE, MOVELIST_MAX_SIZE));
        return;
    }
    MoveList ml;
    moveListInit(ml, width, height, colour);
    const size_t pictureAt = longForm ? 7 : 4;
    if (v.size() > pictureAt) {
        loadStamp(ml, v[pictureAt]);
        // A blend word is read only after a picture name; without one the blend from moveListInit
        // stays.
        if (v.size() > pictureAt + 1) ml.pictureBlend = blendOf(v[pictureAt + 1], entry, fileName);
    }
    ml.name = v[0];
    ml.texture = materialTextureOf(v[1], "move list", ml.name, entry, fileName);
    // Both maps are built on the local object after moveListInit, before it is moved into the
    // list.
    buildWarpMap(ml, width * height, 2.5f, 0.1f, 1);
    buildWarpMap(ml, width * height, 0.1f, 0.5f, 0);
    moveListList().push_back(std::move(ml));
}

void dispatchEntry(const ScriptEntry& entry, const std::string& fileName) {
    if (entry.section != "SPRITES" && entry.section != "MOVELISTS") return;
    // Must come before the loaders, which index the values directly.
    if (!scriptKeyAccepts(entry.section, entry.statement.key, entry.statement.values.size())) return;
    if (entry.section == "SPRITES") loadSprite(entry, fileName);
    else loadMoveList(entry, fileName);
}
}  // namespace

// Works like loadSpritesAndMoveLists on bytes in memory; fileName serves the messages alone.
void loadSpritesAndMoveListsText(std::span<const uint8_t> bytes, const std::string& fileName) {
    scriptReadText(bytes, [&](const ScriptEntry& entry) { dispatchEntry(entry, fileName); });
}

// Appends to the lists without clearing them. Material names are resolved while reading, so the
// materials must be loaded first.
void loadSpritesAndMoveLists(const std::string& fileName) {
    scriptReadFile(fileName, [&](const ScriptEntry& entry) { dispatchEntry(entry, fileName); });
}
