// Drawing styles 0 to 3 of sprites: the plain quad, the vertex grid or its exploded pieces, and
// mirrored tiles of either.
#include <GL/gl.h>

#include <cmath>

#include "fx2d/fx2d.h"
#include "fx2d/sprite_frame.h"
#include "render/gl_context.h"  // the sprite space
#include "render/gl_state_cache.h"

namespace {

// The state at the frame's start, which its end puts back (lighting, texturing, matrix mode,
// colour).
GlStateCache& savedSpriteState() {  // frames never nest
    // One copy shared by all frames: spriteFrameBegin fills it and spriteFrameEnd reads it, so the
    // two must be called in pairs. A frame opened inside another would overwrite the outer one's
    // state.
    static GlStateCache state;
    return state;
}

// Two mirrorings together equal a half turn and keep the winding, so the front face changes only
// when exactly one flip is set.
bool mirroredOnce(const Sprite& sprite) { return (sprite.flipX != 0) != (sprite.flipY != 0); }
}  // namespace

void spriteFrameBegin(Sprite& sprite, int32_t t, bool depth, SpriteFrame& frame) {
    if (!depth) {
        glCacheDisable(GL_DEPTH_TEST);
        glCacheDepthMask(GL_FALSE);
    }
    savedSpriteState() = glCache();
    // Taken before the body sets colours of its own. This is how the alpha set by the caller
    // reaches the plain quad and the fan.
    frame.alpha = savedSpriteState().colour[3];

    glCacheEnable(GL_TEXTURE_2D);
    glCacheDisable(GL_LIGHTING);
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(sprite.texture));
    glCacheTexEnvMode(GLint(sprite.envMode));

    renderBegin2D(SPRITE_ASPECT);

    float x = 0, y = 0, rot = 0;
    keyListSpline(sprite.placementKeys, t, x, y, rot);
    frame.fx = sprite.flipX ? -1.0f : 1.0f;
    frame.fy = sprite.flipY ? -1.0f : 1.0f;
    if (mirroredOnce(sprite)) glCacheFrontFace(GL_CW);  // mirroring reverses the winding

    // GL applies the last transform to the vertices first, so the sprite turns about its own
    // centre and then moves into place. Swapped, it would swing around the origin. The bodies
    // therefore build their vertices around (0, 0).
    glTranslatef(x, y, 0);
    glRotatef(rot, 0, 0, 1);
}

// Undoes spriteFrameBegin and must get the same depth argument. It tests the flips again, so a
// body must not change them between the two calls.
void spriteFrameEnd(const Sprite& sprite, bool depth) {
    renderEnd2D();
    if (mirroredOnce(sprite)) glCacheFrontFace(GL_CCW);

    glCacheColourv(savedSpriteState().colour);
    glCacheMatrixMode(savedSpriteState().matrixMode);
    // Begin turned lighting off and texturing on, so each needs an action only if it was the other
    // way round before the frame.
    if (glCacheWasEnabled(savedSpriteState(), GL_LIGHTING)) glCacheEnable(GL_LIGHTING);
    if (!glCacheWasEnabled(savedSpriteState(), GL_TEXTURE_2D)) glCacheDisable(GL_TEXTURE_2D);
    if (!depth) {
        glCacheEnable(GL_DEPTH_TEST);
        glCacheDepthMask(GL_TRUE);
    }
}

void spriteCornerColour(const Sprite& sprite, int k, int32_t t, float rgb[3]) {
    rgb[0] = rgb[1] = rgb[2] = 1;
    keyListSpline(sprite.cornerColourKeys[k], t, rgb[0], rgb[1], rgb[2]);
}

namespace {
void drawQuadBody(const Sprite& sprite, int32_t t, const SpriteFrame& f) {
    // The mirroring sits in the sign of the half sizes: positions swap sides while texture
    // coordinates stay with their corners. With width 0.4 and flipX, hw is -0.2, so the corner
    // with sign -1 lands at +0.2.
    const float hw = 0.5f * f.fx * sprite.width, hh = 0.5f * f.fy * sprite.height;
    // Counterclockwise from the bottom left, which makes the unmirrored quad front facing. v is 1
    // at the bottom, so the texture's v = 0 edge is at the top of the sprite.
    static const float kCorner[4][4] = {  // texture u, v and vertex sign x, y
        {0, 1, -1, -1}, {1, 1, 1, -1}, {1, 0, 1, 1}, {0, 0, -1, 1}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; k++) {
        float rgb[3];
        spriteCornerColour(sprite, k, t, rgb);
        glCacheColour(rgb[0], rgb[1], rgb[2], f.alpha);
        glTexCoord2f(kCorner[k][0], kCorner[k][1]);
        glVertex2f(kCorner[k][2] * hw, kCorner[k][3] * hh);
    }
    glEnd();
}

// A grid needs two vertices each way and its arrays sized for the vertex count.
bool spriteHasGrid(const Sprite& sprite) {
    // Keeps the later divisions by C - 1 and R - 1 away from zero. A sprite that fails any test
    // here is drawn as a plain quad.
    if (sprite.gridColumns < 2 || sprite.gridRows < 2) return false;
    // A 4 x 3 grid has 12 vertices and needs 48 colour floats, 24 texture floats and 12
    // placements.
    size_t n = size_t(sprite.gridColumns) * size_t(sprite.gridRows);
    return sprite.gridColours.size() >= n * 4 && sprite.gridTexCoords.size() >= n * 2 &&
           sprite.piecePlacement.size() >= n;
}

// Must come before the glVertex call, which picks up the current colour and texture coordinate.
// The index is row * columns + column, and spriteHasGrid must have accepted the sprite. Alpha
// comes from the grid colours, not from the frame.
void gridVertexData(const Sprite& sprite, int32_t i) {
    glCacheColourv(&sprite.gridColours[size_t(i) * 4]);
    glTexCoord2fv(&sprite.gridTexCoords[size_t(i) * 2]);
}

void drawGridBody(const Sprite& sprite, const SpriteFrame& f) {
    const int32_t C = sprite.gridColumns, R = sprite.gridRows;
    const float iC = 1.0f / float(C - 1), iR = 1.0f / float(R - 1);
    const float w = sprite.width * f.fx, h = sprite.height * f.fy;
    // One strip for each pair of neighbouring rows, with upper and lower vertices alternating. Row
    // 0 is the top: three rows lie at 0.5, 0 and -0.5 times the height.
    for (int32_t r = 0; r + 1 < R; r++) {
        glBegin(GL_QUAD_STRIP);
        for (int32_t c = 0; c < C; c++) {
            const float x = (float(c) * iC - 0.5f) * w;
            gridVertexData(sprite, r * C + c);
            glVertex2f(x, (0.5f - float(r) * iR) * h);
            gridVertexData(sprite, (r + 1) * C + c);
            glVertex2f(x, (0.5f - float(r + 1) * iR) * h);
        }
        glEnd();
    }
}

void drawPiecesBody(const Sprite& sprite, const SpriteFrame& f) {
    const int32_t C = sprite.gridColumns, R = sprite.gridRows;
    const float iC = 1.0f / float(C - 1), iR = 1.0f / float(R - 1);
    const float w = sprite.width * f.fx, h = sprite.height * f.fy;
    // Half a cell, from its upper left vertex to its centre; hy is negative because rows run
    // downwards.
    const float hx = 0.5f * w * iC, hy = -0.5f * h * iR;
    const bool culling = glCacheIsEnabled(GL_CULL_FACE);
    // A turning piece can show its back: the factor sq turns negative once the angle passes about
    // 2.36 radians and reverses the winding. The switch has to be made before glBegin, since GL
    // allows no such state change inside the pair.
    glCacheDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    for (int32_t r = 0; r + 1 < R; r++) {
        for (int32_t c = 0; c + 1 < C; c++) {
            // A piece is indexed by its upper left vertex, so entries of the last column and row
            // are not drawn. At zero offset and angle the pieces cover exactly the unexploded
            // grid.
            const PieceVector& p = sprite.piecePlacement[size_t(r * C + c)];
            const float cs = std::cos(p.angle), sn = std::sin(p.angle), sq = std::cos(0.666f * p.angle);
            const float cx = (p.x + float(c) * iC - 0.5f) * w + hx;
            // p.y is subtracted, so a positive offset moves the piece down, the direction in which
            // rows are counted.
            const float cy = ((0.5f - float(r) * iR) - p.y) * h + hy;
            const int32_t vertex[4] = {r * C + c, (r + 1) * C + c, (r + 1) * C + c + 1, r * C + c + 1};
            const float dx[4] = {-hx * cs + hy * sn, -hx * cs - hy * sn, hx * cs - hy * sn, hx * cs + hy * sn};
            const float dy[4] = {(-hx * sn - hy * cs) * sq, (-hx * sn + hy * cs) * sq, (hx * sn + hy * cs) * sq,
                                 (hx * sn - hy * cs) * sq};
            for (int k = 0; k < 4; k++) {
                gridVertexData(sprite, vertex[k]);
                glVertex3f(cx + dx[k], cy + dy[k], 0);
            }
        }
    }
    glEnd();
    if (culling) glCacheEnable(GL_CULL_FACE);
}

// One draw in style 0 or 1 inside its own frame.
void drawSimple(Sprite& sprite, int32_t t, bool depth, bool grid) {
    spriteDrawFrame(sprite, t, depth, [&](const SpriteFrame& f) {
        if (!grid || !spriteHasGrid(sprite)) drawQuadBody(sprite, t, f);
        else if (sprite.exploded) drawPiecesBody(sprite, f);
        else drawGridBody(sprite, f);
    });
}

// The most tiles a side one draw of this sprite may take: SPRITE_MAX_TILES, fewer for large
// grids so that all tiles together stay within SPRITE_MAX_TILE_VERTICES.
int32_t maxTilesASide(const Sprite& sprite, bool grid) {
    // Counted in 64 bits so the product cannot overflow. A 20 x 10 grid costs 200 vertices a tile,
    // so 5 tiles a side cost 25 * 200 = 5000. The result never falls below 1.
    const int64_t perTile =
        grid && spriteHasGrid(sprite) ? int64_t(sprite.gridColumns) * int64_t(sprite.gridRows) : 4;
    int32_t n = SPRITE_MAX_TILES;
    while (n > 1 && int64_t(n) * n * perTile > SPRITE_MAX_TILE_VERTICES) n--;
    return n;
}

// patterns x patterns tiles, mirrored on every second column and row.
void drawTiles(Sprite& sprite, int32_t t, bool depth, int32_t n, bool grid) {
    // Zero and negative pattern counts also end here and give one ordinary sprite.
    if (n <= 1) {
        drawSimple(sprite, t, depth, grid);
        return;
    }
    n = int32_t(fx2dLimit(FX2D_LIMIT_TILES, "SPRITE RENDER PATTERNS", n, maxTilesASide(sprite, grid)));
    float x = 0, y = 0, rot = 0;
    keyListSpline(sprite.placementKeys, t, x, y, rot);
    // A reference to the live key, which each tile overwrites before its own frame reads it. The
    // access needs at least one key, which drawSprite has checked.
    PathKey& key = sprite.placementKeys.keys[0];
    const PathKey savedKey = key;
    const float w = sprite.width, h = sprite.height;
    const uint8_t flipX = sprite.flipX, flipY = sprite.flipY;
    const float left = x - 0.5f * w, bottom = y - 0.5f * h;
    sprite.width = w / float(n);
    sprite.height = h / float(n);
    for (int32_t i = 1; i <= n; i++) {
        for (int32_t j = 1; j <= n; j++) {
            // Centre of tile i. With left 0.1, w 0.8 and n 4, the first centre is 0.2 and the last
            // 0.8.
            key.value[0] = left + (float(i) - 0.5f) * w / float(n);
            key.value[1] = bottom + (float(j) - 0.5f) * h / float(n);
            // Each tile turns about its own centre; the block as a whole does not turn.
            key.value[2] = rot;
            // Neighbours are mirror images, so the same texture edge meets on both sides of a
            // seam.
            sprite.flipX = (i % 2 == 0) ? !flipX : flipX;
            sprite.flipY = (j % 2 == 0) ? !flipY : flipY;
            drawSimple(sprite, 0, depth, grid);
        }
    }
    // The sprite is the caller's own object, so key, size and flips must be put back or the next
    // draw would start from the last tile.
    key = savedKey;
    sprite.width = w;
    sprite.height = h;
    sprite.flipX = flipX;
    sprite.flipY = flipY;
}
}  // namespace

void drawSprite(Sprite& sprite, const SpriteDraw& d) {
    if (sprite.placementKeys.count == 0) return;  // a sprite that was never set up
    switch (d.style) {
    case SpriteStyle::Quad: drawSimple(sprite, d.time, d.depth, false); break;
    case SpriteStyle::Grid: drawSimple(sprite, d.time, d.depth, true); break;
    case SpriteStyle::QuadTiles: drawTiles(sprite, d.time, d.depth, d.patterns, false); break;
    case SpriteStyle::GridTiles: drawTiles(sprite, d.time, d.depth, d.patterns, true); break;
    case SpriteStyle::Fan: drawSpriteFan(sprite, d.time, d.depth, d.patterns, d.speed, d.scaling); break;
    default: break;
    }
}
