#pragma once
// A hand-made scene for the shadow, particle and flare tests: a camera placed with gluLookAt,
// lights projected as the scene frame projects them, box and sheet casters, a floor drawn with
// plain GL, and read-back helpers for colour and stencil values.
#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "geometry/geometry.h"
#include "model3ds/model3ds.h"
#include "render/effects_state.h"
#include "render/frame_stats.h"
#include "render/gl_state_cache.h"
#include "render/scene_view.h"
#include "support/gl_context.h"

namespace fx {

constexpr int W = 160, H = 120;

inline void beginFrame(const Vector3& eye, const Vector3& target, const Vector3& up = {0, 1, 0}) {
    glDisable(GL_DITHER);
    glViewport(0, 0, W, H);
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClearDepth(1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1.3333, 1, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
    frameStats() = FrameStats{};
    glCacheReadBack();  // the projection and state set here by hand
}

// What the passes leave on (lighting, as after every 3D frame) put back for the next test.
inline void endFrame() {
    if (!testGlWidth()) return;  // skipped: no context
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DITHER);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4f(1, 1, 1, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Window position of p under the current matrices (x, y in pixels, z the window depth).
inline bool project(const Vector3& p, double& x, double& y, double& z) {
    double mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    return gluProject(p.x, p.y, p.z, mv, pr, vp, &x, &y, &z) == GL_TRUE;
}

// As the scene frame's light update: screenPos relative to the viewport centre and onScreen.
inline void projectLights(Scene3D& scene) {
    for (SceneLight& l : scene.lights) {
        double x, y, z;
        if (!project(l.position, x, y, z)) {
            l.screenPos = {0, 0, 0};
            l.onScreen = 0;
            continue;
        }
        l.screenPos = Vector3{float(x - W * 0.5), float(y - H * 0.5), float(z)};
        l.onScreen = x >= 0 && x < W && y >= 0 && y < H && z >= 0 && z <= 1;
    }
}

// As the objects' visibility test: screenBounds and visible.
inline void projectBounds(SceneObject& o) {
    int beyond[6] = {0, 0, 0, 0, 0, 0};
    for (int c = 0; c < 8; c++) {
        double x, y, z;
        if (!project(o.bounds.corner[c], x, y, z)) {
            o.screenBounds[c] = {0, 0, 0};
            for (int& b : beyond) b++;
            continue;
        }
        o.screenBounds[c] = Vector3{float(x - W * 0.5), float(y - H * 0.5), float(z)};
        beyond[0] += z < 0, beyond[1] += x < 0, beyond[2] += x >= W;
        beyond[3] += y < 0, beyond[4] += y >= H, beyond[5] += z > 1;
    }
    o.visible = 1;
    for (int b : beyond)
        if (b == 8) o.visible = 0;
}

inline void finishMesh(SceneObject& o) {
    o.vertexCount = int32_t(o.positions.size());
    o.faceCount = int32_t(o.triangles.size());
    o.faceFlags.assign(o.triangles.size(), 0);
    o.texCoords.assign(o.positions.size(), TexCoord2{});
    computeMeshNormals(o);
    computeBounds(o);
    buildEdgeList(o);
    o.castsShadow = 1;
    o.cullEnabled = 1;
    o.textured = 0;
}

// A closed box from lo to hi: 8 shared corners, 12 outward-facing triangles.
inline SceneObject boxCaster(const Vector3& lo, const Vector3& hi, const char* name = "BOX") {
    SceneObject o = meshDefaults(name);
    for (int c = 0; c < 8; c++)
        o.positions.push_back({(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z});
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        o.triangles.push_back({q[0], q[1], q[2]});
        o.triangles.push_back({q[0], q[2], q[3]});
    }
    finishMesh(o);
    return o;
}

// An open square sheet at height z, facing +z (two triangles, four open edges).
inline SceneObject sheetCaster(float half, float z, bool faceDown = false) {
    SceneObject o = meshDefaults("SHEET");
    o.positions = {{-half, -half, z}, {half, -half, z}, {half, half, z}, {-half, half, z}};
    if (faceDown)
        o.triangles = {{0, 2, 1}, {0, 3, 2}};
    else
        o.triangles = {{0, 1, 2}, {0, 2, 3}};
    finishMesh(o);
    return o;
}

inline SceneLight light(const Vector3& p, float r = 1, float g = 1, float b = 1) {
    SceneLight l;
    l.position = p;
    l.colour[0] = r, l.colour[1] = g, l.colour[2] = b;
    l.name = "OMNI";
    return l;
}

inline void addCamera(Scene3D& s, const Vector3& eye, const Vector3& target) {
    SceneCamera c;
    c.eye = eye;
    c.target = target;
    s.cameras.push_back(c);
    s.cameraCount = int32_t(s.cameras.size());
    s.cameraIndex = 0;
}

// The frame's view of s as the scene frame works it out, with the camera matrix and the
// projection the test has set on the GL.
inline SceneView frameView(Scene3D& s, int32_t time = 0) {
    SceneView view;
    sceneViewPlaceCamera(s, time, view);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.camera.m);
    view.matrices = readViewMatrices();
    view.windowWidth = W;
    view.windowHeight = H;
    return view;
}

inline void syncCounts(Scene3D& s) {
    s.objectCount = int32_t(s.objects.size());
    s.lightCount = int32_t(s.lights.size());
    s.particleSystemCount = int32_t(s.particleSystems.size());
    s.cameraCount = int32_t(s.cameras.size());
}

// A flat floor quad at z = 0 in colour (grey, grey, grey), facing +z.
inline void drawFloor(float half, float grey = 1) {
    glDisable(GL_TEXTURE_2D);
    glColor4f(grey, grey, grey, 1);
    glBegin(GL_QUADS);
    glVertex3f(-half, -half, 0);
    glVertex3f(half, -half, 0);
    glVertex3f(half, half, 0);
    glVertex3f(-half, half, 0);
    glEnd();
}

// The object's triangles in one flat colour (its placement is the identity in these tests).
inline void drawSurface(const SceneObject& o, float r, float g, float b) {
    glDisable(GL_TEXTURE_2D);
    glColor4f(r, g, b, 1);
    glBegin(GL_TRIANGLES);
    for (const Triangle& t : o.triangles)
        for (int k = 0; k < 3; k++) glVertex3f(o.positions[t[k]].x, o.positions[t[k]].y, o.positions[t[k]].z);
    glEnd();
}

// Pixel at window position (x, y), bottom-left origin: RGBA.
inline std::vector<uint8_t> pixel(int x, int y) {
    std::vector<uint8_t> p(4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

inline std::vector<uint8_t> stencil() {
    std::vector<uint8_t> s(size_t(W) * H);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, s.data());
    return s;
}

// A 4 x 4 white texture (RGBA, alpha 1), or black.
inline GLuint flatTexture(uint8_t value) {
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    std::vector<uint8_t> texels(4 * 4 * 4, value);
    for (size_t i = 3; i < texels.size(); i += 4) texels[i] = 255;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

// A test on the effects' context with a white and a black flat texture for lights to draw with.
class FlatTextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        TEST_GL_CONTEXT(W, H);
        effectsReset();
        white = flatTexture(255);
        black = flatTexture(0);
    }
    void TearDown() override {
        endFrame();
        GLuint t[2] = {white, black};
        glDeleteTextures(2, t);
    }
    GLuint white = 0, black = 0;
};

}  // namespace fx
