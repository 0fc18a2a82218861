#pragma once
// Scenes for the renderer tests: made from tovexa-make3ds descriptions in memory and read back
// by the 3DS reader, drawn on the test context with the show's view and start-up state.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/scene3d.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"
#include "render/frame_stats.h"
#include "render/gl_context.h"
#include "render/gl_state_cache.h"
#include "render/glcaps.h"
#include "support/gl_context.h"
#include "texture/texture_settings.h"

inline Scene3D sceneFromDescription(const std::string& text, const std::string& name = "TEST.3DS") {
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes = compile3dsDescription(text, name, errors);
    Scene3D s;
    load3dsSceneFromBytes(bytes, name, s);
    return s;
}

// The start-up state, the probed capabilities, the show's projection and a cleared frame.
inline void beginSceneFrame(int w, int h, float r = 0, float g = 0, float b = 0) {
    static bool probed = false;
    if (!probed) {
        probeGlCaps(GlProbeChoices{});
        probed = true;
    }
    renderStartState();
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(VIEW_SETTINGS.fieldOfView, SPRITE_ASPECT, VIEW_SETTINGS.nearDistance, VIEW_SETTINGS.farDistance);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    frameStats() = FrameStats{};
    glCacheReadBack();  // the projection and state set here by hand
}

// The GL's current modelview matrix, for drawing an object where the test has put the GL.
inline Matrix4 currentModelview() {
    Matrix4 m;
    glGetFloatv(GL_MODELVIEW_MATRIX, m.m);
    return m;
}

// What the state cache holds and the GL does not (read back field by field), "" when they agree.
// Texture bindings are left out: the loaders bind textures as they make them.
inline std::string cacheDisagreement() {
    const GlStateCache kept = glCache();
    glCacheReadBack();
    const GlStateCache gl = glCache();
    glCache() = kept;
    std::string out;
    auto check = [&out](bool same, const char* what) {
        if (!same) out += std::string(what) + " ";
    };
    check(kept.enabled == gl.enabled, "switches");
    for (int u = 0; u < 2; u++) check(std::equal(kept.unitEnabled[u], kept.unitEnabled[u] + 6, gl.unitEnabled[u]), "unit switches");
    check(kept.blendSrc == gl.blendSrc && kept.blendDst == gl.blendDst, "blend function");
    check(kept.depthMask == gl.depthMask && kept.depthFunc == gl.depthFunc, "depth");
    check(std::equal(kept.colourMask, kept.colourMask + 4, gl.colourMask), "colour mask");
    check(std::equal(kept.colour, kept.colour + 4, gl.colour), "colour");
    check(kept.envMode[0] == gl.envMode[0] && kept.envMode[1] == gl.envMode[1], "texture modes");
    check(kept.activeUnit == gl.activeUnit && kept.clientUnit == gl.clientUnit, "units");
    check(kept.vertexArray == gl.vertexArray && kept.normalArray == gl.normalArray &&
              kept.colourArray == gl.colourArray && kept.texCoordArray[0] == gl.texCoordArray[0] &&
              kept.texCoordArray[1] == gl.texCoordArray[1],
          "client arrays");
    check(kept.matrixMode == gl.matrixMode, "matrix mode");
    check(std::equal(kept.viewport, kept.viewport + 4, gl.viewport), "viewport");
    check(kept.stencilTest.func == gl.stencilTest.func && kept.stencilOps.fail == gl.stencilOps.fail &&
              kept.stencilOps.depthFail == gl.stencilOps.depthFail && kept.stencilOps.pass == gl.stencilOps.pass,
          "stencil");
    return out;
}

// A w x h RGBA texture of two colours in squares of cell texels.
inline int32_t checkerTexture(int w, int h, int cell, const uint8_t a[4], const uint8_t b[4]) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint8_t* c = ((x / cell) + (y / cell)) % 2 ? a : b;
            for (int k = 0; k < 4; k++) px[(size_t(y) * w + x) * 4 + k] = c[k];
        }
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return int32_t(t);
}

// A pixel of a frame read with testGlReadFrame (top row first), by GL window coordinates.
inline const uint8_t* framePixel(const std::vector<uint8_t>& frame, int w, int h, int x, int y) {
    return &frame[(size_t(h - 1 - y) * w + x) * 4];
}

// Pixels of a frame that differ from the clear colour by more than a little.
inline int litPixels(const std::vector<uint8_t>& frame, const uint8_t clear[3] = nullptr) {
    const uint8_t black[3] = {0, 0, 0};
    const uint8_t* c = clear ? clear : black;
    int n = 0;
    for (size_t i = 0; i + 3 < frame.size(); i += 4)
        if (std::abs(frame[i] - c[0]) + std::abs(frame[i + 1] - c[1]) + std::abs(frame[i + 2] - c[2]) > 12) n++;
    return n;
}
