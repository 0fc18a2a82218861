// SPRITES and MOVELISTS sections: sprites with their default keys and grids, move lists with
// their base colour, stamp picture and the two initial displacement maps.
#include "fx2d/sprites_section.h"

#include <cstdio>

#include "fx2d/fx2d.h"
#include "geometry/nearest.h"
#include "script/material.h"
#include "script/script.h"
#include "script/script_reader.h"
#include "texture/wavelet_image.h"

static int32_t materialTextureOf(const std::string& name) {
    const int index = findMaterial(name);
    return index < 0 ? 0 : materialList().items[size_t(index)].texture;
}

static void loadSprite(const ScriptEntry& entry, const std::string& fileName) {
    const auto& v = entry.statement.values;
    Sprite sprite;
    sprite.name = v[0];
    sprite.texture = materialTextureOf(v[1]);
    sprite.envMode = spriteEnvMode(v[2]);
    const float width = scriptFloat(v[3]), height = scriptFloat(v[4]);
    int32_t columns = 0, rows = 0;
    if (v.size() >= 7) {
        columns = scriptInt(v[5]);
        rows = scriptInt(v[6]);
        if (columns > SPRITE_MAX_GRID || rows > SPRITE_MAX_GRID) {
            std::fprintf(stderr, "%s: line %d: sprite %s: a grid of %d x %d vertices is larger than %d x %d; "
                                 "the sprite has no grid\n",
                         fileName.c_str(), entry.lineNumber, sprite.name.c_str(), columns, rows, SPRITE_MAX_GRID,
                         SPRITE_MAX_GRID);
            columns = rows = 0;
        }
    }
    spriteInit(sprite, width, height, columns, rows);
    spriteList().push_back(std::move(sprite));
}

static uint8_t colourByte(const std::string& value) { return uint8_t(nearest(scriptFloat(value) * 255.0f) & 255); }

static PictureBlend blendOf(const std::string& word) {
    if (word == "CHROMA") return PictureBlend::Chroma;
    if (word == "TRANS") return PictureBlend::Trans;
    if (word == "ADD") return PictureBlend::Add;
    return PictureBlend::Solid;
}

// The stamp picture: colour pixels arrive blue, green, red, 0 and are kept red, green, blue, 0;
// a grey picture is spread over the three colours.
static void loadStamp(MoveList& ml, const std::string& name) {
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    if (!imageLoad(name, pixels, header)) return;  // imageLoad has named the file
    const size_t n = size_t(header.width) * header.height;
    const bool colour = imageChannels(header) == 3;
    if (pixels.size() < n * (colour ? 4 : 1)) return;
    ml.picture.resize(n);
    for (size_t i = 0; i < n; i++) {
        if (colour) {
            const uint8_t* p = &pixels[i * 4];
            ml.picture[i] = uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
        } else {
            ml.picture[i] = uint32_t(pixels[i]) * 0x010101u;
        }
    }
    ml.pictureWidth = header.width;
    ml.pictureHeight = header.height;
}

static void loadMoveList(const ScriptEntry& entry, const std::string& fileName) {
    const auto& v = entry.statement.values;
    const bool longForm = v.size() >= 7;
    const int32_t width = scriptInt(v[2]), height = scriptInt(v[3]);
    uint32_t colour = 0xFF000000u;
    if (longForm) colour |= colourByte(v[4]) | uint32_t(colourByte(v[5])) << 8 | uint32_t(colourByte(v[6])) << 16;
    if (width < MOVELIST_MIN_SIZE || height < MOVELIST_MIN_SIZE || width > MOVELIST_MAX_SIZE ||
        height > MOVELIST_MAX_SIZE) {
        std::fprintf(stderr, "%s: line %d: move list %s is %d x %d pixels; move lists are %d to %d pixels wide "
                             "and tall, so it is left out\n",
                     fileName.c_str(), entry.lineNumber, v[0].c_str(), width, height, MOVELIST_MIN_SIZE,
                     MOVELIST_MAX_SIZE);
        return;
    }
    MoveList ml;
    moveListInit(ml, width, height, colour);
    const size_t pictureAt = longForm ? 7 : 4;
    if (v.size() > pictureAt) {
        loadStamp(ml, v[pictureAt]);
        if (v.size() > pictureAt + 1) ml.pictureBlend = blendOf(v[pictureAt + 1]);
    }
    ml.name = v[0];
    ml.texture = materialTextureOf(v[1]);
    buildWarpMap(ml, width * height, 2.5f, 0.1f, 1);
    buildWarpMap(ml, width * height, 0.1f, 0.5f, 0);
    moveListList().push_back(std::move(ml));
}

static void dispatchEntry(const ScriptEntry& entry, const std::string& fileName) {
    if (entry.statement.key != "PARAM") return;
    const size_t count = entry.statement.values.size();
    if (entry.section == "SPRITES" && count >= 5) loadSprite(entry, fileName);
    else if (entry.section == "MOVELISTS" && count >= 4) loadMoveList(entry, fileName);
}

void loadSpritesAndMoveListsText(std::span<const uint8_t> bytes, const std::string& fileName) {
    scriptReadText(bytes, [&](const ScriptEntry& entry) { dispatchEntry(entry, fileName); });
}

void loadSpritesAndMoveLists(const std::string& fileName) {
    scriptReadFile(fileName, [&](const ScriptEntry& entry) { dispatchEntry(entry, fileName); });
}
