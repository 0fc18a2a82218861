// Style 4, the kaleidoscope fan, and the EXTENDED animations of a sprite's grid.
#include <GL/gl.h>

#include <cmath>

#include "fx2d/fx2d.h"
#include "render/gl_context.h"  // the window size the grab covers
#include "fx2d/sprite_frame.h"
#include "texture/texture_settings.h"
#include "geometry/vecmath.h"  // PI_F
#include "render/gl_state_cache.h"


namespace {
struct FanVertex {  // texture coordinate and corner-colour index of one kind of fan vertex
    float u, v;
    int corner;
};

void fanVertex(const FanVertex& kind, const float rgb[4][3], float alpha, float x, float y) {
    glCacheColour(rgb[kind.corner][0], rgb[kind.corner][1], rgb[kind.corner][2], alpha);
    glTexCoord2f(kind.u, kind.v);
    glVertex2f(x, y);
}
}  // namespace

// The outline stays fixed and time moves just the texture coordinates, which is what makes the
// pattern flow. Centre, corners and three alternating rim kinds each follow their own sines.
void drawSpriteFan(Sprite& sprite, int32_t t, bool depth, int32_t patterns, float speed, float scaling) {
    const int64_t fans = fx2dLimit(FX2D_LIMIT_FAN, "SPRITE RENDER PATTERNS", patterns, SPRITE_MAX_FAN_PATTERNS);
    // A multiple of 12 divides by 3, so the rim kinds repeat evenly and n = 0 matches n = N, and
    // by 4, so the quarter points fall on rim vertices. Two patterns give 24 segments and a
    // quarter of 6; counts below 1 are taken as 1.
    const int32_t N = 12 * int32_t(fans < 1 ? 1 : fans);
    // In radians: speed 0.01 at time 50 gives half of pi.
    const float phi = speed * float(t) * PI_F;
    const float s = scaling;
    // Adding 1 to the cosine gives 0 to 2, so u runs from 0 to 2 * scaling; the corners below run
    // four times as far. The unequal factors of phi keep the kinds from moving in step.
    const FanVertex centreKind = {s * (std::cos(1.9f * phi) + 1), 1 - s * (std::sin(0.9f * phi) + 1), 0};
    const FanVertex cornerKind = {4 * s * (std::cos(3.3f * phi) + 1), 1 - 4 * s * (std::sin(3.1f * phi) + 1), 0};
    const FanVertex arcKind[3] = {
        {1 - s * (std::sin(1.5f * phi) + 1), 1 - s * (std::sin(1.2f * phi) + 1), 1},
        {s * (std::cos(0.8f * phi) + 1), 1 - s * (std::sin(1.1f * phi) + 1), 2},
        {s * (std::cos(2.2f * phi) + 1), s * (std::cos(2.5f * phi) + 1), 3},
    };
    spriteDrawFrame(sprite, t, depth, [&](const SpriteFrame& f) {
        float rgb[4][3];
        for (int k = 0; k < 4; k++) spriteCornerColour(sprite, k, t, rgb[k]);
        const float hw = 0.5f * f.fx * sprite.width, hh = 0.5f * f.fy * sprite.height;
        const int32_t half = N / 2, quarter = N / 4, threeQuarters = 3 * N / 4;
        auto arc = [&](int32_t n) {
            // n = 0 is the bottom of the ellipse, a quarter the left, half the top and three
            // quarters the right, when nothing is mirrored. A rim vertex shared by disc and corner
            // piece is computed alike in both, so no gap opens.
            const float theta = PI_F * float(n) / float(half);
            fanVertex(arcKind[n % 3], rgb, f.alpha, -hw * std::sin(theta), -hh * std::cos(theta));
        };
        // The disc, then the four corner pieces between the disc and the rectangle's corners.
        glBegin(GL_TRIANGLE_FAN);
        fanVertex(centreKind, rgb, f.alpha, 0, 0);
        // Counts down so that the disc runs counterclockwise and faces the front. Both N and 0 are
        // sent, which closes the circle.
        for (int32_t n = N; n >= 0; n--) arc(n);
        glEnd();
        const float cornerX[4] = {-hw, -hw, hw, hw}, cornerY[4] = {-hh, hh, hh, -hh};
        // Each corner piece takes the quarter of the rim facing its corner, starting at the bottom
        // left. Seen from the corner, counting up is the counterclockwise direction. The end index
        // is included so that neighbouring pieces share a vertex.
        const int32_t from[4] = {0, quarter, half, threeQuarters}, to[4] = {quarter, half, threeQuarters, N};
        for (int k = 0; k < 4; k++) {
            glBegin(GL_TRIANGLE_FAN);
            fanVertex(cornerKind, rgb, f.alpha, cornerX[k], cornerY[k]);
            for (int32_t n = from[k]; n <= to[k]; n++) arc(n);
            glEnd();
        }
    });
}

// floor must be a positive power of two: doubling zero would never reach size. 800 with floor 256
// gives 1024. The 64-bit value lets the doubling pass the int32_t range.
int32_t grabTextureSize(int32_t size, int32_t floor) {
    int64_t p = floor;
    while (p < size) p *= 2;
    const int32_t maxTex = textureSettings().maxTextureSize;
    // The limit can make the result smaller than size; a maximum of 0 or less means no limit.
    if (maxTex > 0 && p > maxTex) p = maxTex;
    return int32_t(p);
}

namespace {
// Grid position 0 .. 1 of index i of count vertices; a single vertex sits at 0.
float gridFraction(int32_t i, int32_t count) { return count > 1 ? float(i) / float(count - 1) : 0.0f; }

void plasmaGrid(Sprite& sprite, float phi, float X, float Y, float R, float G, float B, float A,
                       float alpha) {
    const int32_t C = sprite.gridColumns, Rows = sprite.gridRows;
    for (int32_t r = 0; r < Rows; r++) {
        const float v = gridFraction(r, Rows);
        // These terms depend on the row alone, so they are computed once per row and not per
        // vertex.
        const float s1 = std::sin(1.6f * v + phi), c2 = std::cos(1.3f * v + 0.9f * phi);
        const float c3 = std::cos(1.4f * v + 0.75f * phi), s4 = std::sin(1.3f * v + 1.05f * phi);
        const float c5 = std::cos(1.2f * v + 1.15f * phi), s6 = std::sin(1.6f * v + 0.85f * phi);
        for (int32_t c = 0; c < C; c++) {
            const float u = gridFraction(c, C);
            const size_t i = size_t(r * C + c);
            float* tex = &sprite.gridTexCoords[i * 2];
            // The two waves add up to -2 to 2, so X and Y are half the largest shift of the
            // texture coordinate.
            tex[0] = u + (std::sin(1.1f * u + 1.1f * phi) + s1) * X;
            tex[1] = v + (c2 + std::cos(1.5f * u + 1.25f * phi)) * Y;
            float* col = &sprite.gridColours[i * 4];
            // R is the depth of the variation: 0 gives a constant 1, 0.5 gives 0 to 1, and 1 gives
            // -1 to 1. Green, blue and alpha work alike.
            col[0] = (1 - R) + 0.5f * R * (std::cos(1.2f * u + 1.2f * phi) + c3);
            col[1] = (1 - G) + 0.5f * G * (std::sin(1.8f * u + 0.8f * phi) + s4);
            col[2] = (1 - B) + 0.5f * B * (std::sin(1.1f * u + phi) + c5);
            col[3] = ((1 - A) + 0.5f * A * (std::cos(1.5f * u + 1.3f * phi) + s6)) * alpha;
        }
    }
}
}  // namespace

void animateSpriteGrid(Sprite& sprite, int32_t t, int32_t style, float X, float Y, float R, float G, float B,
                       float A, float speed) {
    const int32_t C = sprite.gridColumns, Rows = sprite.gridRows;
    if (C <= 0 || Rows <= 0) return;
    const size_t n = size_t(C) * size_t(Rows);
    // The loops index both arrays without further tests, so a sprite whose arrays are too short is
    // left unchanged.
    if (sprite.gridColours.size() < n * 4 || sprite.gridTexCoords.size() < n * 2) return;
    // The grid keeps the alpha current at this call, because drawing a grid takes alpha from its
    // own colours.
    const float alpha = glCache().colour[3];
    const float phi = speed * float(t) * PI_F;
    if (style == 0) {
        plasmaGrid(sprite, phi, X, Y, R, G, B, A, alpha);
        return;
    }
    if (style != 1 && style != 2) return;
    int32_t width = 0, height = 0;
    renderWindowSize(width, height);
    // The part of the grab texture that the window fills. A window 800 x 600 in a 1024 x 1024
    // texture gives 0.78125 and about 0.586.
    const float su = float(width) / float(grabTextureSize(width, 256));
    const float sv = float(height) / float(grabTextureSize(height, 128));
    for (int32_t r = 0; r < Rows; r++) {
        for (int32_t c = 0; c < C; c++) {
            const size_t i = size_t(r * C + c);
            float* tex = &sprite.gridTexCoords[i * 2];
            if (style == 1) {
                tex[0] = gridFraction(c, C) * su;
                tex[1] = gridFraction(r, Rows) * sv;
                float* col = &sprite.gridColours[i * 4];
                col[0] = col[1] = col[2] = 1;
                col[3] = alpha;
            } else {
                // Scales the coordinates already stored and leaves the colours alone, so a second
                // run scales them again. Coordinates from 0 to 1 must have been written first.
                tex[0] *= su;
                tex[1] *= sv;
            }
        }
    }
}
