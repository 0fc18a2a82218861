// Sprites on real pixels: placement, corner colours, flips and winding, tiles, depth, grids,
// explosions, the kaleidoscope fan and the grid animations.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "render/gl_state_cache.h"
#include "fx2d/fx2d.h"
#include "fx2d_test_util.h"
#include "support/gl_context.h"
#include "support/golden.h"
#include "texture/texture_settings.h"

namespace {
using Rgb = std::array<int, 3>;
// Channels are only 0 or 255, so with nearest filtering and no blending the tests can compare
// colours exactly.
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};

// A texture of w x h texels (rows top first, as the sprite shows them), nearest filtering.
GLuint makeTexture(int w, int h, const std::vector<uint32_t>& texels) { return fx2dTestTexture(w, h, texels); }

// Top-left red, top-right green, bottom-left blue, bottom-right white.
GLuint quadrantTexture() { return makeTexture(2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}); }

// The tests add sprites to the global list, draw them one by one with drawSprite and read the
// frame back. Positions are in sprite space: x from 0 to 1.3333, y from 0 at the bottom to 1 at
// the top, the centre at (0.66665, 0.5).
class SpriteGl : public ::testing::Test {
protected:
    static constexpr int kW = 400, kH = 300;  // 300 pixels per sprite-space unit
    void SetUp() override {
        TEST_GL_CONTEXT(kW, kH);
        fx2dReset();
        spriteList().reserve(16);  // tests keep references to the sprites they add
        // The state the show starts with.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // glClear writes depth only while the mask is on, so this has to come before the clear
        // below.
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glDisable(GL_BLEND);
        glDisable(GL_LIGHTING);
        glColor4f(1, 1, 1, 1);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // The reference holds only while the list stays within the 16 sprites reserved in SetUp; a
    // further push may move them all.
    Sprite& addSprite(float w, float h, GLuint texture, int32_t columns = 0, int32_t rows = 0) {
        Sprite sprite;
        spriteInit(sprite, w, h, columns, rows);
        sprite.texture = int32_t(texture);
        spriteList().push_back(std::move(sprite));
        return spriteList().back();
    }
    // The colour at sprite-space position (x, y).
    static Rgb at(const std::vector<uint8_t>& frame, float x, float y) {
        // Frame rows run from the top while y runs upwards, hence the subtraction. (0.56, 0.6) is
        // column 168 and row 299 - 180 = 119. x must stay below 1.3333 and y below 1, or the index
        // leaves the frame.
        const int px = int(x / 1.3333f * kW), row = kH - 1 - int(y * kH);
        const uint8_t* p = &frame[(size_t(row) * kW + size_t(px)) * 4];
        return {p[0], p[1], p[2]};
    }
    struct Probe {
        float x, y;
        Rgb colour;
    };
    static void expectColours(const std::vector<uint8_t>& frame, std::initializer_list<Probe> probes) {
        for (const Probe& p : probes) EXPECT_EQ(at(frame, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
    }
};

TEST_F(SpriteGl, QuadShowsThePictureUprightAtTheCentre) {
    Sprite& s = addSprite(0.4f, 0.4f, quadrantTexture());
    // The second value asks for the depth test against the scene, the third is the style and the
    // fourth the number of patterns.
    drawSprite(s, {0, false, SpriteStyle::Quad, 1, 0, 0});
    const auto frame = testGlReadFrame();
    testOutputPng("fx2d/quad.png", frame, kW, kH);
    // The quad covers x 0.467 to 0.867 and y 0.3 to 0.7. Four probes sit about 0.1 from the
    // centre, one in each quadrant, and the two black ones just outside the left and top edges.
    expectColours(frame, {{0.56f, 0.6f, kRed}, {0.76f, 0.6f, kGreen}, {0.56f, 0.4f, kBlue},
                          {0.76f, 0.4f, kWhite}, {0.40f, 0.5f, kBlack}, {0.66f, 0.75f, kBlack}});
}

TEST_F(SpriteGl, AnimateCentresAndTurnsAQuarter) {
    Sprite& s = addSprite(0.1f, 0.1f, quadrantTexture());
    // The size given here replaces the 0.1 x 0.1 the sprite was made with. Positions are fractions
    // of the screen, so 0.5 becomes 0.5 * 1.3333 = 0.66665, and the turn is in whole revolutions,
    // so 0.25 becomes 90 degrees.
    animateSprite(s, 0.5f, 0.5f, 0.6f, 0.2f, 0.25f);
    EXPECT_FLOAT_EQ(s.placementKeys.keys[0].value[0], 0.66665f);
    EXPECT_FLOAT_EQ(s.placementKeys.keys[0].value[2], 90.0f);
    drawSprite(s, {0, false, SpriteStyle::Quad, 1, 0, 0});
    const auto frame = testGlReadFrame();
    testOutputPng("fx2d/animate.png", frame, kW, kH);
    // Turned 90 degrees counter-clockwise: 0.2 wide and 0.6 tall, the top-left red now bottom-left.
    expectColours(frame, {{0.62f, 0.35f, kRed}, {0.62f, 0.65f, kGreen}, {0.72f, 0.35f, kBlue},
                          {0.72f, 0.65f, kWhite}, {0.52f, 0.5f, kBlack}});  // 0.52: beyond the 0.2 width
    EXPECT_NE(at(frame, 0.63f, 0.78f), kBlack);  // within the 0.6 height
    EXPECT_EQ(at(frame, 0.63f, 0.83f), kBlack);
}

// One corner cannot tell a mirror from a turn: flipping x and turning a quarter counter-clockwise
// both bring green to the top left, but the top right is then red in one case and white in the
// other.
struct FlipCase {
    bool flipX, flipY;
    Rgb topLeft, topRight, bottomLeft;
};

TEST_F(SpriteGl, FlipsMirrorWithCullingOnAndRestoreTheWinding) {
    const GLuint texture = quadrantTexture();
    const FlipCase cases[] = {
        {false, false, kRed, kGreen, kBlue},
        {true, false, kGreen, kRed, kWhite},  // one flip: drawn clockwise, still front-facing
        {false, true, kBlue, kWhite, kRed},
        {true, true, kWhite, kBlue, kGreen},  // both: a half turn, the winding stays
    };
    for (const FlipCase& c : cases) {
        // All cases draw in the same place; without the clear, a sprite lost to culling would
        // leave the colours of the case before it.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        spriteList().clear();
        Sprite& s = addSprite(0.4f, 0.4f, texture);
        s.flipX = c.flipX;
        s.flipY = c.flipY;
        drawSprite(s, {0, false, SpriteStyle::Quad, 1, 0, 0});
        const auto frame = testGlReadFrame();
        EXPECT_EQ(at(frame, 0.56f, 0.6f), c.topLeft) << c.flipX << c.flipY;
        EXPECT_EQ(at(frame, 0.76f, 0.6f), c.topRight) << c.flipX << c.flipY;
        EXPECT_EQ(at(frame, 0.56f, 0.4f), c.bottomLeft) << c.flipX << c.flipY;
        // A winding left at clockwise would make culling drop the ordinary sprites drawn next.
        GLint front = 0;
        glGetIntegerv(GL_FRONT_FACE, &front);
        EXPECT_EQ(front, GL_CCW);
    }
}

TEST_F(SpriteGl, PatternsThreeMirrorEverySecondTile) {
    Sprite& s = addSprite(0.6f, 0.6f, quadrantTexture());
    drawSprite(s, {0, false, SpriteStyle::QuadTiles, 3, 0, 0});
    const auto frame = testGlReadFrame();
    testOutputPng("fx2d/tiles.png", frame, kW, kH);
    // Three patterns cut the 0.6 sprite into tiles 0.2 wide. The probe lies 0.05 inside a tile's
    // top-left corner, the middle of that quarter: for tile (1, 1) it is (0.417, 0.35).
    const float left = 0.66665f - 0.3f, bottom = 0.2f;
    for (int i = 1; i <= 3; i++) {
        for (int j = 1; j <= 3; j++) {
            // The top-left quarter of tile (i, j), counted from the left and from the bottom.
            const float x = left + (float(i) - 1) * 0.2f + 0.05f, y = bottom + float(j) * 0.2f - 0.05f;
            // Even columns are mirrored in x and even rows in y, so the top-left quarter shows the
            // texel from the opposite side: green in tile (2, 1), blue in (1, 2), white in (2, 2).
            const bool mirrorX = i % 2 == 0, mirrorY = j % 2 == 0;
            const Rgb expected = mirrorX && mirrorY ? kWhite : mirrorX ? kGreen : mirrorY ? kBlue : kRed;
            EXPECT_EQ(at(frame, x, y), expected) << "tile " << i << "," << j;
        }
    }
    // Drawing tiles must leave the sprite's own placement, size and flips as they were, since the
    // same sprite is drawn again in later frames.
    EXPECT_FLOAT_EQ(s.placementKeys.keys[0].value[0], 0.66665f);  // the key is put back
    EXPECT_FLOAT_EQ(s.width, 0.6f);
    EXPECT_EQ(s.flipX, 0);
}

TEST_F(SpriteGl, DepthTestAgainstTheSceneOrOverEverything) {
    Sprite& s = addSprite(0.4f, 0.4f, quadrantTexture());
    // 0 is the nearest depth, so under GL_LEQUAL anything behind the near plane fails the test.
    glClearDepth(0);  // as if a scene covered everything nearer than the sprite
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawSprite(s, {0, true, SpriteStyle::Quad, 1, 0, 0});
    EXPECT_EQ(at(testGlReadFrame(), 0.56f, 0.6f), kBlack);
    drawSprite(s, {0, false, SpriteStyle::Quad, 1, 0, 0});
    EXPECT_EQ(at(testGlReadFrame(), 0.56f, 0.6f), kRed);
    // The second draw ignored depth; the test and the depth writes must be on again for whatever
    // is drawn next.
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    glClearDepth(1);
}

TEST_F(SpriteGl, GridVertexColoursAndPlainQuadFallbacks) {
    const GLuint white = makeTexture(1, 1, {0xFFFFFFFFu});
    Sprite& s = addSprite(0.6f, 0.6f, white, 3, 3);
    const float rowColour[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    // Vertices are stored row by row with four floats each, so i / 3 is the row: 0 to 2 red, 3 to
    // 5 green, 6 to 8 blue.
    for (int i = 0; i < 9; i++) std::copy_n(rowColour[i / 3], 4, &s.gridColours[size_t(i) * 4]);
    drawSprite(s, {0, false, SpriteStyle::Grid, 1, 0, 0});
    auto frame = testGlReadFrame();
    testOutputPng("fx2d/grid.png", frame, kW, kH);
    // The outer probes lie 0.01 inside the edges. Rows are 0.3 apart and colours blend between
    // them, so red at the top is still about 0.97, or 246 of 255, hence the limit of 240.
    const Rgb top = at(frame, 0.66f, 0.79f), middle = at(frame, 0.66f, 0.5f), bottom = at(frame, 0.66f, 0.21f);
    EXPECT_GT(top[0], 240);  // row 0 is the top row
    EXPECT_GT(middle[1], 240);
    EXPECT_GT(bottom[2], 240);

    // Without a grid, or with a grid of one row, style 1 draws the plain quad of style 0.
    const GLuint quadrants = quadrantTexture();
    Sprite& plain = addSprite(0.4f, 0.4f, quadrants);
    // Cells lie between neighbouring rows, so a single row has none to draw.
    Sprite& oneRow = addSprite(0.4f, 0.4f, quadrants, 4, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawSprite(plain, {0, false, SpriteStyle::Quad, 1, 0, 0});
    const auto quad = testGlReadFrame();
    for (Sprite* sp : {&plain, &oneRow}) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawSprite(*sp, {0, false, SpriteStyle::Grid, 1, 0, 0});
        EXPECT_EQ(testGlReadFrame(), quad);
    }
}

TEST_F(SpriteGl, OtherStylesDrawNothing) {
    Sprite& s = addSprite(0.4f, 0.4f, quadrantTexture());
    drawSprite(s, {0, false, SpriteStyle(5), 1, 0, 0});
    drawSprite(s, {0, false, SpriteStyle(-1), 1, 0, 0});
    const auto frame = testGlReadFrame();
    // The OR is zero only when all three channels are. The ASSERT stops at the first lit pixel
    // instead of reporting up to 120000 of them.
    for (size_t i = 0; i < frame.size(); i += 4) ASSERT_EQ(frame[i] | frame[i + 1] | frame[i + 2], 0) << i;
}

// Triangles GL produces for one draw, with each vertex's texture coordinate (feedback mode).
struct FeedbackVertex {
    float x, y, u, v;
};
// In feedback mode GL writes the primitives left after clipping and culling into the buffer
// instead of drawing them, so the result counts what would be visible. A triangle takes 2 + 3 * 11
// = 35 floats, so the default buffer holds about 5700. If it overflows, the result is empty.
static std::vector<std::vector<FeedbackVertex>> feedbackPolygons(const std::function<void()>& draw,
                                                                 size_t floats = 200000) {
    std::vector<GLfloat> buffer(floats);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number on
    // overflow, and then the loop below does not run.
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<std::vector<FeedbackVertex>> polygons;
    for (GLint i = 0; i < n;) {
        const GLint token = GLint(buffer[size_t(i++)]);
        // Other primitives have records of other lengths, so reading stops at the first one.
        if (token != GL_POLYGON_TOKEN) break;
        const GLint count = GLint(buffer[size_t(i++)]);
        std::vector<FeedbackVertex> polygon;
        for (GLint k = 0; k < count; k++, i += 11)  // x y z, r g b a, s t r q
            polygon.push_back({buffer[size_t(i)], buffer[size_t(i + 1)], buffer[size_t(i + 7)], buffer[size_t(i + 8)]});
        polygons.push_back(polygon);
    }
    return polygons;
}

TEST_F(SpriteGl, FanVertexCountsAndScalingZeroTexels) {
    Sprite& s = addSprite(0.6f, 0.6f, quadrantTexture());
    // With culling off the counts cover all triangles, whichever way they face; the end of the
    // test repeats the count with culling on.
    glDisable(GL_CULL_FACE);
    struct CountCase { int32_t patterns; size_t triangles; };
    // PATTERNS 1: N = 12, a disc of 13 arc vertices (12 triangles) and four fans of 4 (3 each).
    const CountCase counts[] = {{1, 24}, {2, 48}, {0, 24}, {-3, 24}};
    for (const CountCase& c : counts) {
        auto polygons = feedbackPolygons([&] { drawSprite(s, {10, false, SpriteStyle::Fan, c.patterns, 0.01f, 0.0f}); });
        EXPECT_EQ(polygons.size(), c.triangles) << "patterns " << c.patterns;
    }
    auto polygons = feedbackPolygons([&] { drawSprite(s, {10, false, SpriteStyle::Fan, 1, 0.01f, 0.0f}); });
    ASSERT_FALSE(polygons.empty());
    ASSERT_EQ(polygons[0].size(), 3u);
    // The disc: centre (0, 1), then arc indices 12 (mod 3 = 0) and 11 (mod 3 = 2).
    EXPECT_FLOAT_EQ(polygons[0][0].u, 0);
    EXPECT_FLOAT_EQ(polygons[0][0].v, 1);
    EXPECT_FLOAT_EQ(polygons[0][1].u, 1);
    EXPECT_FLOAT_EQ(polygons[0][1].v, 1);
    EXPECT_FLOAT_EQ(polygons[0][2].u, 0);
    EXPECT_FLOAT_EQ(polygons[0][2].v, 0);
    // The last draw value is 0 here, and then each vertex takes exactly one of three texture
    // corners.
    for (const auto& polygon : polygons)
        for (const FeedbackVertex& v : polygon) {
            const bool known = (v.u == 0 && v.v == 1) || (v.u == 1 && v.v == 1) || (v.u == 0 && v.v == 0);
            EXPECT_TRUE(known) << v.u << "," << v.v;
        }
    glEnable(GL_CULL_FACE);
    // The disc and the corner pieces face the viewer: with culling all 24 still appear.
    EXPECT_EQ(feedbackPolygons([&] { drawSprite(s, {10, false, SpriteStyle::Fan, 1, 0.01f, 0.0f}); }).size(), 24u);
}

// PATTERNS from the timeline is a plain number: a huge one must not stall the frame.
TEST_F(SpriteGl, HugePatternsAreLimitedAndSaidOnce) {
    Sprite& s = addSprite(0.6f, 0.6f, quadrantTexture());
    glDisable(GL_CULL_FACE);
    struct LimitCase { int32_t style, patterns, limit; };
    const LimitCase cases[] = {{2, 1000000, SPRITE_MAX_TILES}, {3, INT32_MAX, SPRITE_MAX_TILES},
                               {4, INT32_MAX, SPRITE_MAX_FAN_PATTERNS}};
    for (const LimitCase& c : cases) {
        // Cleared for each case, so that a limit reported by an earlier case is reported again
        // here.
        fx2dState().limitsReported = 0;
        // The limits give far more triangles than the default buffer holds.
        const size_t floats = 2000000;
        const size_t atLimit =
            feedbackPolygons([&] { drawSprite(s, {10, false, SpriteStyle(c.style), c.limit, 0.01f, 0.0f}); }, floats).size();
        testing::internal::CaptureStderr();
        const size_t huge =
            feedbackPolygons([&] { drawSprite(s, {10, false, SpriteStyle(c.style), c.patterns, 0.01f, 0.0f}); }, floats).size();
        // A second draw over the limit within the same capture, to show that the message is not
        // repeated.
        drawSprite(s, {10, false, SpriteStyle(c.style), c.patterns, 0.01f, 0.0f});
        const std::string said = testing::internal::GetCapturedStderr();
        // An overflowing buffer would give 0 for both counts and let the comparison below pass;
        // this check rules that out.
        EXPECT_GT(atLimit, size_t(c.limit)) << "style " << c.style;
        EXPECT_EQ(huge, atLimit) << "style " << c.style;
        const std::string expected = "is limited to " + std::to_string(c.limit);
        ASSERT_NE(said.find(expected), std::string::npos) << said;
        // Searches again from one character past the first match; finding nothing means the
        // message came once.
        EXPECT_EQ(said.find(expected, said.find(expected) + 1), std::string::npos) << "said twice: " << said;
    }
    glEnable(GL_CULL_FACE);
}

TEST_F(SpriteGl, ExtendedStyleOneMapsTheGridOntoA640x480Grab) {
    TEST_GL_CONTEXT(640, 480);
    // Large enough not to limit the 1024 x 512 texture that holds a 640 x 480 grab.
    textureSettings().maxTextureSize = 4096;
    Sprite& s = addSprite(1, 1, 0, 5, 4);
    // The grid takes its vertex colours from this colour; the alpha of 0.5 is checked below.
    glCacheColour(1, 1, 1, 0.5f);
    animateSpriteGrid(s, 0, 1, 0, 0, 0, 0, 0, 0, 0);
    // The bottom-right vertex, number 19 of a grid with 5 columns and 4 rows.
    const size_t last = 3 * 5 + 4;
    EXPECT_FLOAT_EQ(s.gridTexCoords[last * 2], 0.625f);      // 640 / 1024
    EXPECT_FLOAT_EQ(s.gridTexCoords[last * 2 + 1], 0.9375f);  // 480 / 512
    // Row 1, column 2 of columns 0 to 4: half of the full width's 0.625.
    EXPECT_FLOAT_EQ(s.gridTexCoords[(1 * 5 + 2) * 2], 0.3125f);
    EXPECT_FLOAT_EQ(s.gridColours[last * 4 + 3], 0.5f);
    animateSpriteGrid(s, 0, 2, 0, 0, 0, 0, 0, 0, 0);  // rescale: shrinks again
    EXPECT_FLOAT_EQ(s.gridTexCoords[last * 2], 0.625f * 0.625f);
    textureSettings().maxTextureSize = 512;  // the grab texture is limited to the maximum size
    animateSpriteGrid(s, 0, 1, 0, 0, 0, 0, 0, 0, 0);
    // With the texture held to 512 the grab is wider than it: 640 / 512 = 1.25.
    EXPECT_FLOAT_EQ(s.gridTexCoords[last * 2], 1.25f);
    textureSettings() = TextureSettings{};
    glColor4f(1, 1, 1, 1);
    // Back to the fixture's frame size, which the pixel positions in at() depend on.
    TEST_GL_CONTEXT(kW, kH);
}

TEST_F(SpriteGl, ExtendedPlasmaWithoutDepthIsTheRegularGrid) {
    Sprite& s = addSprite(1, 1, 0, 5, 3);
    glCacheColour(1, 1, 1, 0.25f);
    animateSpriteGrid(s, 77, 0, 0, 0, 0, 0, 0, 0, 0.01f);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 5; c++) {
            const size_t i = size_t(r * 5 + c);
            // Columns 0 to 4 run from 0 to 1 in steps of 1/4 and rows 0 to 2 in steps of 1/2. The
            // local time of 77 must not matter while both depths are 0.
            EXPECT_FLOAT_EQ(s.gridTexCoords[i * 2], float(c) / 4);
            EXPECT_FLOAT_EQ(s.gridTexCoords[i * 2 + 1], float(r) / 2);
            EXPECT_FLOAT_EQ(s.gridColours[i * 4], 1);
            EXPECT_FLOAT_EQ(s.gridColours[i * 4 + 3], 0.25f);
        }
    animateSpriteGrid(s, 77, 0, 0.1f, 0.1f, 1, 1, 1, 1, 0.01f);  // with depth the values move
    // Index 2 is the u of vertex 1, which was exactly 1/4 without depth.
    EXPECT_NE(s.gridTexCoords[2], 0.25f);
    glColor4f(1, 1, 1, 1);
}

// Piece offsets after an explosion, numerically.
TEST(SpriteExplode, CellsFlyFromTheCentreWithGravityPerTick) {
    fx2dReset();
    Sprite s;
    spriteInit(s, 1, 1, 5, 5);
    const float strength = 0.001f, gy = 0.0005f;
    explodeSprite(s, 3, strength, 0.5f, 0.5f, 0.0f, 0.0f, gy, 1.0f, 1.0f);
    ASSERT_TRUE(s.exploded);
    // Cell (1, 1): dx = dy = 1/3 - 1/2 = -1/6, k = strength / (2/36); its start velocity lies in
    // (1.5 .. 0.5) x d x k per axis, so it moves up-left (negative x and y).
    const PieceVector& m = s.pieceMotion[6];
    const PieceVector& p = s.piecePlacement[6];
    const float k = strength / (2.0f / 36.0f), d = -1.0f / 6.0f;
    const float vx = m.x, vy = m.y - 3 * gy;  // velocities before the three gravity steps
    // d is negative, so 0.5 * d * k is the upper bound and 1.5 * d * k the lower: with k = 0.018
    // the velocity lies between -0.0045 and -0.0015.
    EXPECT_LE(vx, 0.5f * d * k + 1e-6f);
    EXPECT_GE(vx, 1.5f * d * k - 1e-6f);
    EXPECT_LE(vy, 0.5f * d * k + 1e-6f);
    EXPECT_GE(vy, 1.5f * d * k - 1e-6f);
    EXPECT_NEAR(p.x, 3 * vx, 1e-6f);
    // Each step moves the piece before gravity is added to its velocity, so three steps give 3 *
    // gy and not 6 * gy.
    EXPECT_NEAR(p.y, 3 * vy + 3 * gy, 1e-6f);  // gravity adds up per step: 0 + g + 2g
    // The last column is stepped too: only gravity moves it.
    EXPECT_FLOAT_EQ(s.pieceMotion[4].y, 3 * gy);
    EXPECT_FLOAT_EQ(s.piecePlacement[4].y, 3 * gy);
    // Later calls only continue: new strength and centre have no effect, damping applies.
    const PieceVector before = s.pieceMotion[6];
    explodeSprite(s, 1, 100.0f, 0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 1.0f, 0.5f);
    // One step with a damping of 0.5 and no gravity in x halves the velocity; the strength of 100
    // would show at once if the explosion started afresh.
    EXPECT_FLOAT_EQ(s.pieceMotion[6].x, before.x * 0.5f);
}

TEST(SpriteExplode, GridsTooSmallAreNotAffected) {
    struct SizeCase { int32_t columns, rows; };
    // Either side below 3 is enough to prevent the explosion. With 2 columns the cell spacing 1 /
    // (columns - 2) has no value.
    const SizeCase sizes[] = {{0, 0}, {1, 5}, {5, 1}, {2, 5}, {5, 2}};
    for (const SizeCase& c : sizes) {
        Sprite s;
        spriteInit(s, 1, 1, c.columns, c.rows);
        explodeSprite(s, 4, 1, 0.5f, 0.5f, 1, 0, 0.01f, 1, 1);
        EXPECT_FALSE(s.exploded) << c.columns << "x" << c.rows;
        // Gravity is not zero in the call, so any step taken would show in y.
        for (const PieceVector& p : s.piecePlacement) EXPECT_EQ(p.y, 0);
    }
}

// A huge event speed makes the local time jump by billions of ticks in one frame.
TEST(SpriteExplode, AJumpOfTheLocalTimeTakesAtMostTenSecondsOfSteps) {
    Sprite capped, reference;
    // Both runs start from a fresh reset so that they draw the same random start velocities; the
    // exact comparison below depends on it.
    fx2dReset();
    spriteInit(capped, 1, 1, 6, 6);
    testing::internal::CaptureStderr();
    explodeSprite(capped, INT32_MAX, 0.001f, 0.5f, 0.5f, 0.1f, 0.0f, 0.0001f, 0.99f, 0.99f);
    const std::string said = testing::internal::GetCapturedStderr();
    fx2dReset();
    spriteInit(reference, 1, 1, 6, 6);
    // 600 steps, ten seconds at 60 ticks a second.
    explodeSprite(reference, EXPLODE_MAX_STEPS, 0.001f, 0.5f, 0.5f, 0.1f, 0.0f, 0.0001f, 0.99f, 0.99f);
    for (size_t i = 0; i < reference.piecePlacement.size(); i++) {
        EXPECT_EQ(capped.piecePlacement[i].x, reference.piecePlacement[i].x) << i;
        EXPECT_EQ(capped.piecePlacement[i].y, reference.piecePlacement[i].y) << i;
        EXPECT_EQ(capped.pieceMotion[i].angle, reference.pieceMotion[i].angle) << i;
    }
    EXPECT_NE(said.find("SPRITE EXPLODE steps in one frame 2147483647 is limited to 600"), std::string::npos) << said;
}

TEST(SpriteExplode, CentreCellGetsARandomPush) {
    fx2dReset();
    Sprite s;
    spriteInit(s, 1, 1, 3, 3);  // cells at 0 and 1: the centre (0, 0) hits cell (0, 0)
    // The cell lies exactly on the centre, so its distance is 0 and strength over squared distance
    // has no value; a random push of at most 10 per axis takes its place.
    explodeSprite(s, 1, 0.001f, 0.0f, 0.0f, 0.0f, 0, 0, 1, 1);
    const PieceVector& m = s.pieceMotion[0];
    EXPECT_LE(std::fabs(m.x), 10.0f);
    EXPECT_LE(std::fabs(m.y), 10.0f);
    EXPECT_TRUE(m.x != 0 || m.y != 0);
}

// Five sprites in one frame, each drawn with its own style or set-up, compared with a stored
// picture.
TEST_F(SpriteGl, ShowcaseGolden) {
    // A checker texture so that mirroring and texture swimming show.
    std::vector<uint32_t> checker(64);
    for (int i = 0; i < 64; i++) checker[size_t(i)] = ((i / 8 + i % 8) % 2) ? 0xFFFFC040u : 0xFF4060FFu;
    const GLuint texture = makeTexture(8, 8, checker);
    Sprite& quad = addSprite(0.3f, 0.3f, texture);
    animateSprite(quad, 0.15f, 0.8f, 0.3f, 0.3f, 0.05f);
    quad.cornerColourKeys[1].keys[0].value[1] = 0.2f;
    Sprite& tiles = addSprite(0.3f, 0.3f, texture, 4, 4);
    animateSprite(tiles, 0.5f, 0.8f, 0.3f, 0.3f, 0);
    Sprite& pieces = addSprite(0.3f, 0.3f, texture, 6, 6);
    animateSprite(pieces, 0.85f, 0.8f, 0.3f, 0.3f, 0);
    for (Sprite* s : {&tiles, &pieces}) {
        // Spreads the whole texture over the grid: 4 columns get 0, 1/3, 2/3 and 1. The division
        // needs at least two columns and rows. The plasma sprite is left out because
        // animateSpriteGrid writes its coordinates.
        for (int r = 0; r < s->gridRows; r++)
            for (int c = 0; c < s->gridColumns; c++) {
                float* t = &s->gridTexCoords[size_t(r * s->gridColumns + c) * 2];
                t[0] = float(c) / float(s->gridColumns - 1);
                t[1] = float(r) / float(s->gridRows - 1);
            }
    }
    explodeSprite(pieces, 6, 0.002f, 0.5f, 0.5f, 0.002f, 0, 0.002f, 0.99f, 0.95f);
    Sprite& fan = addSprite(0.4f, 0.4f, texture);
    animateSprite(fan, 0.3f, 0.3f, 0.4f, 0.4f, 0);
    Sprite& plasma = addSprite(0.4f, 0.4f, texture, 12, 12);
    animateSprite(plasma, 0.75f, 0.3f, 0.4f, 0.4f, 0);
    animateSpriteGrid(plasma, 40, 0, 0.05f, 0.05f, 0.8f, 0.5f, 0.2f, 0, 0.01f);

    drawSprite(quad, {0, false, SpriteStyle::Quad, 1, 0, 0});
    drawSprite(tiles, {0, false, SpriteStyle::GridTiles, 2, 0, 0});
    drawSprite(pieces, {0, false, SpriteStyle::Grid, 1, 0, 0});
    // Unlike the count test, the last value is not 0 here, so the golden frame also covers the
    // scaled texture coordinates of the fan.
    drawSprite(fan, {30, false, SpriteStyle::Fan, 2, 0.01f, 0.25f});
    drawSprite(plasma, {0, false, SpriteStyle::Grid, 1, 0, 0});
    const auto frame = testGlReadFrame();
    EXPECT_EQ(goldenCompare("fx2d_sprites", frame, kW, kH, 2, 40), "");
}
}  // namespace
