// Sprite records: defaults for a new sprite.
#include <GL/gl.h>

#include "fx2d/sprite.h"

namespace {
// The centre of the sprite space; the single-precision value nearest to 0.66665, not 2/3.
constexpr float kCentreX = 0.66665f;
}  // namespace

// Texture and name stay untouched, while flips, explosion state and grid start afresh even on a
// sprite that was in use before.
void spriteInit(Sprite& sprite, float width, float height, int32_t columns, int32_t rows) {
    sprite.width = width;
    sprite.height = height;
    sprite.flipX = sprite.flipY = sprite.exploded = 0;
    if (sprite.envMode == 0) sprite.envMode = GL_MODULATE;
    if (columns > 0 && rows > 0) {
        // A 4 x 3 grid gives n = 12: 48 colour floats and 24 texture floats. The piece arrays also
        // take one entry per vertex, so a cell can share the index of its first vertex.
        size_t n = size_t(columns) * size_t(rows);
        sprite.gridColumns = columns;
        sprite.gridRows = rows;
        sprite.gridColours.assign(n * 4, 1.0f);
        sprite.gridTexCoords.assign(n * 2, 0.0f);
        sprite.piecePlacement.assign(n, PieceVector{});
        sprite.pieceMotion.assign(n, PieceVector{});
    } else {
        sprite.gridColumns = sprite.gridRows = 0;
        sprite.gridColours.clear();
        sprite.gridTexCoords.clear();
        sprite.piecePlacement.clear();
        sprite.pieceMotion.clear();
    }
    // setFirstKey overwrites this key in place and adds none, so the list must get its key here;
    // drawSprite skips a sprite whose placement list is empty.
    keyListInit(sprite.placementKeys, 1);
    keyListAppend(sprite.placementKeys, 0, 0.5f, kCentreX, 0.5f, 0.0f);
    keyListTangents(sprite.placementKeys);
    for (KeyList& colour : sprite.cornerColourKeys) {
        keyListInit(colour, 1);
        keyListAppend(colour, 0, 0.5f, 1.0f, 1.0f, 1.0f);
        keyListTangents(colour);
    }
}
