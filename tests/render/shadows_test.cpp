// Stencil shadows on a real GL context: boxes and sheets over a floor, shadow pixels and stencil
// counts read back and compared with where the light's rays are blocked; and the per-light
// decisions and facing bits on the CPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "effects_fixture.h"
#include "render/shadows.h"
#include "support/golden.h"  // testOutputPng

namespace {

using namespace fx;

const Vector3 kEye{0, 0, 20};
constexpr float kFloorGrey = 200.0f / 255.0f;

// Whether the segment from q to l passes through the box lo..hi (slab test).
bool segmentHitsBox(const Vector3& q, const Vector3& l, const Vector3& lo, const Vector3& hi) {
    float t0 = 0, t1 = 1;
    const float qs[3] = {q.x, q.y, q.z}, ds[3] = {l.x - q.x, l.y - q.y, l.z - q.z};
    const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; k++) {
        if (std::fabs(ds[k]) < 1e-9f) {
            if (qs[k] < los[k] || qs[k] > his[k]) return false;
            continue;
        }
        float a = (los[k] - qs[k]) / ds[k], b = (his[k] - qs[k]) / ds[k];
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 <= t1;
}

struct ShadowFrame {
    std::vector<uint8_t> before, after;  // red channel, bottom row first
    std::vector<Vector3> floorPoint;     // world point under each pixel (z = 0 when on the floor)
    std::vector<uint8_t> onFloor;
    std::vector<uint8_t> stencil;
};

// Draws floor and casters, runs the flags and the shadow pass, reads everything back;
// beforePass runs just before the pass.
ShadowFrame renderShadowScene(Scene3D& scene, const std::function<void()>& beforePass = {}) {
    beginFrame(kEye, {0, 0, 0});
    syncCounts(scene);
    drawFloor(20, kFloorGrey);
    glDisable(GL_CULL_FACE);  // surfaces from both sides: a sheet turned away still hides the floor
    for (const SceneObject& o : scene.objects) drawSurface(o, 0, 1, 0);
    glEnable(GL_CULL_FACE);
    ShadowFrame f;
    std::vector<float> depth(size_t(W) * H);
    glReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    std::vector<uint8_t> rgba(size_t(W) * H * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    double mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    for (int i = 0; i < W * H; i++) {
        f.before.push_back(rgba[i * 4]);
        double x, y, z;
        gluUnProject(i % W + 0.5, i / W + 0.5, depth[i], mv, pr, vp, &x, &y, &z);
        f.floorPoint.push_back({float(x), float(y), float(z)});
        f.onFloor.push_back(rgba[i * 4 + 1] == rgba[i * 4] && std::fabs(z) < 0.05);
    }
    projectLights(scene);
    for (SceneObject& o : scene.objects) {
        projectBounds(o);
        computeShadowFlags(o, scene);
    }
    if (beforePass) beforePass();
    renderShadowPass(scene, frameView(scene), 0);
    glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (int i = 0; i < W * H; i++) f.after.push_back(rgba[i * 4]);
    f.stencil = stencil();
    return f;
}

// Lights whose rays to q are blocked by the box; -1 when q lies too near a shadow's edge to say.
int blockedLights(const Scene3D& scene, const Vector3& q, const Vector3& lo, const Vector3& hi) {
    int n = -2;
    for (float dx : {-0.15f, 0.0f, 0.15f})
        for (float dy : {-0.15f, 0.0f, 0.15f}) {
            int k = 0;
            for (const SceneLight& l : scene.lights) k += segmentHitsBox({q.x + dx, q.y + dy, 0}, l.position, lo, hi);
            if (n == -2) n = k;
            if (k != n) return -1;
        }
    return n;
}

struct Checked {
    int shadowed = 0, lit = 0, wrong = 0;
};

// Every floor pixel must be darkened by (1 - strength) once per blocked light (ADDSHADOW) or
// once for any number of them.
Checked checkShadow(const Scene3D& scene, const ShadowFrame& f, const Vector3& lo, const Vector3& hi) {
    Checked c;
    const float keep = 1 - scene.shadowStrength;
    for (int i = 0; i < W * H; i++) {
        if (!f.onFloor[i]) continue;
        const int n = blockedLights(scene, f.floorPoint[i], lo, hi);
        if (n < 0) continue;
        const int times = scene.shadowPerLight ? n : std::min(n, 1);
        const float expected = float(f.before[i]) * std::pow(keep, float(times));
        (n > 0 ? c.shadowed : c.lit)++;
        if (std::fabs(float(f.after[i]) - expected) > 2.5f) c.wrong++;
    }
    return c;
}

class ShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TEST_GL_CONTEXT(W, H);
        effectsReset();
    }
    void TearDown() override { endFrame(); }
};

const Vector3 kLo{-1, -1, 2}, kHi{1, 1, 3};

TEST_F(ShadowTest, CubeDarkensTheFloorWhereItBlocksTheLight) {
    Scene3D scene;
    scene.shadowsOn = 1;
    scene.shadowStrength = 0.6f;
    scene.lights = {light({0.5f, 0.3f, 6})};
    scene.objects = {boxCaster(kLo, kHi)};
    ShadowFrame f = renderShadowScene(scene);
    Checked c = checkShadow(scene, f, kLo, kHi);
    EXPECT_GT(c.shadowed, 300);
    EXPECT_GT(c.lit, 3000);
    EXPECT_EQ(c.wrong, 0);
    // One light: the stencil holds 1 inside the shadow, 0 elsewhere on the floor.
    for (int i = 0; i < W * H; i++) {
        if (!f.onFloor[i]) continue;
        const int n = blockedLights(scene, f.floorPoint[i], kLo, kHi);
        if (n >= 0) {
            ASSERT_EQ(f.stencil[i], n) << "pixel " << i;
        }
    }
}

// Three lights with overlapping shadows: with ADDSHADOW each light darkens its own shadow, so
// where two overlap the floor is darkened twice; without it the union is darkened once.
TEST_F(ShadowTest, OverlappingShadowsDarkenPerLightOnlyWithAddShadow) {
    for (uint8_t perLight : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(perLight ? "ADDSHADOW" : "one pass");
        Scene3D scene;
        scene.shadowsOn = 1;
        scene.shadowPerLight = perLight;
        scene.shadowStrength = 0.5f;
        scene.lights = {light({-1.5f, 0, 6}), light({1.5f, 0, 6}), light({0, 1.5f, 6})};
        scene.objects = {boxCaster(kLo, kHi)};
        ShadowFrame f = renderShadowScene(scene);
        testOutputPng(perLight ? "render/shadows_addshadow.png" : "render/shadows_union.png", testGlReadFrame(), W, H);
        Checked c = checkShadow(scene, f, kLo, kHi);
        EXPECT_GT(c.shadowed, 500);
        EXPECT_EQ(c.wrong, 0);
        int twice = 0;
        for (int i = 0; i < W * H; i++)
            twice += f.onFloor[i] && blockedLights(scene, f.floorPoint[i], kLo, kHi) >= 2;
        EXPECT_GT(twice, 100);
        if (!perLight) {  // all lights counted together: the stencil holds the number of volumes
            for (int i = 0; i < W * H; i++) {
                if (!f.onFloor[i]) continue;
                const int n = blockedLights(scene, f.floorPoint[i], kLo, kHi);
                if (n >= 0) {
                    ASSERT_EQ(f.stencil[i], n) << "pixel " << i;
                }
            }
        }
    }
}

// A stencil mark with the stencil test on, as a STENCIL mask leaves it, in the window's
// bottom-left corner (a size x size square of stencil 1).
void stencilMark(int size) {
    glCacheEnable(GL_STENCIL_TEST);
    glCacheStencilFunc(GL_ALWAYS, 1, ~0u);
    glCacheStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glCacheEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, size, size);
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);  // the quickest square, with the test on as a mask has it
    glClearStencil(0);
    glCacheDisable(GL_SCISSOR_TEST);
    glCacheDisable(GL_STENCIL_TEST);
}

// The darkening and the clear between lights cover only the window tiles the volumes can reach when the frame's clear left the stencil all zero: the same pixels and the same stencil as
// when the whole viewport is covered, for shadows partly out of the window. A mark left in the
// stencil after the clear (the stencil test was on since) is darkened as before.
TEST_F(ShadowTest, KnownClearStencilDarkensTheSamePixels) {
    for (int mark : {0, 12}) {
        SCOPED_TRACE(mark ? "marked after the clear" : "clear");
        Scene3D scene;
        scene.shadowsOn = 1;
        scene.shadowPerLight = 1;
        scene.shadowStrength = 0.5f;
        scene.lights = {light({-1.5f, 0.5f, 6}), light({6, 5, 4}), light({0, -2, 8})};
        scene.objects = {boxCaster({3, 2, 0.5f}, {5, 4, 2}), boxCaster(kLo, kHi)};
        const ShadowFrame full = renderShadowScene(scene, [&] {
            if (mark) stencilMark(mark);
        });
        ShadowCoverage reach[3];
        const ShadowFrame known = renderShadowScene(scene, [&] {
            glCacheClear(GL_STENCIL_BUFFER_BIT);
            ASSERT_TRUE(glCache().stencilZero);
            if (mark) stencilMark(mark);
            EXPECT_EQ(glCache().stencilZero, mark ? 0 : 1);
            // What the pass will find for each light.
            const SceneView view = frameView(scene);
            for (int p = 0; p < 3; p++) {
                shadowCoverageBegin(reach[p], view.matrices.viewport);
                Vector3 l[MAX_SCENE_LIGHTS];
                for (int j = 0; j < 3; j++) l[j] = scene.lights[j].position;
                for (SceneObject& o : scene.objects) {
                    markFacingLights(o, scene, l);
                    ShadowVolumeList list;
                    shadowBuildVolumes(o, scene, l, p, list);
                    shadowCoverageAdd(reach[p], list, view.camera, view.matrices);
                }
            }
        });
        // Shadows that cover part of the window.
        int partial = 0;
        for (const ShadowCoverage& c : reach) {
            const long covered = std::count(c.tiles.begin(), c.tiles.end(), 1);
            partial += covered > 0 && covered < long(c.tiles.size()) * 3 / 4;
        }
        EXPECT_EQ(partial, 3);
        EXPECT_EQ(full.after, known.after);
        EXPECT_EQ(full.stencil, known.stencil);
        EXPECT_NE(full.before, full.after);
        if (mark) EXPECT_LT(known.after[0], known.before[0]) << "the mark is darkened";
    }
}

// The covered tiles hold every pixel the strips touch, also for strips that reach behind the eye
// and beyond the far plane, and their rectangles lie within the viewport without overlapping;
// strips wholly behind the eye cover nothing.
TEST_F(ShadowTest, CoverageHoldsEveryPixelTheStripsTouch) {
    struct Case {
        Vector3 lo, hi, light;
        bool empty, whole;
    };
    const Case cases[] = {
        {kLo, kHi, {0.5f, 0.3f, 6}, false, false},            // down onto the floor
        {{-1, -1, 12}, {1, 1, 13}, {0, 0, 10}, false, true},   // up towards the eye and around it
        {{4, 2, 1}, {6, 3, 2}, {-2, -1, 3}, false, false},     // sideways out of the window
        {{-1, -1, 30}, {1, 1, 31}, {0, 0, 25}, true, false},   // behind the eye, away from it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "light " << c.light.x << " " << c.light.y << " " << c.light.z);
        Scene3D scene;
        scene.lights = {light(c.light)};
        scene.objects = {boxCaster(c.lo, c.hi)};
        syncCounts(scene);
        beginFrame(kEye, {0, 0, 0});
        SceneObject& o = scene.objects[0];
        o.visible = 1;
        o.lightShadowFlags[0] = 1;
        const Vector3 l[1] = {c.light};
        markFacingLights(o, scene, l);
        ShadowVolumeList list;
        shadowBuildVolumes(o, scene, l, 0, list);
        ASSERT_GT(list.strips, 0);
        const SceneView view = frameView(scene);
        ShadowCoverage coverage;
        shadowCoverageBegin(coverage, view.matrices.viewport);
        EXPECT_EQ(shadowCoverageAdd(coverage, list, view.camera, view.matrices), !c.empty);
        std::vector<ShadowRect> rects;
        shadowCoverageRects(coverage, rects);
        std::vector<int> covered(size_t(W) * H, 0);
        for (const ShadowRect& r : rects) {
            ASSERT_TRUE(r.x0 >= 0 && r.y0 >= 0 && r.x1 <= W && r.y1 <= H && !r.empty());
            for (int y = r.y0; y < r.y1; y++)
                for (int x = r.x0; x < r.x1; x++) covered[size_t(y) * W + x]++;
        }
        // Every triangle of the strips from both sides, counted into the stencil.
        glCacheDisable(GL_CULL_FACE);
        glCacheDisable(GL_DEPTH_TEST);
        glCacheEnable(GL_STENCIL_TEST);
        glCacheStencilFunc(GL_ALWAYS, 1, ~0u);
        glCacheStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        shadowEmitVolumes(list);
        glCacheDisable(GL_STENCIL_TEST);
        glCacheEnable(GL_DEPTH_TEST);
        glCacheEnable(GL_CULL_FACE);
        const std::vector<uint8_t> touched = stencil();
        int inside = 0, outside = 0, twice = 0, uncovered = 0;
        for (int i = 0; i < W * H; i++) {
            twice += covered[i] > 1;
            uncovered += !covered[i];
            if (touched[i]) (covered[i] ? inside : outside)++;
        }
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(twice, 0);
        EXPECT_EQ(inside > 0, !c.empty);
        EXPECT_EQ(uncovered == 0, c.whole) << "the tiles follow the volume, not the whole window";
    }
}

// An open sheet extrudes its open edges whichever way it faces the light, so it casts the same
// shadow lit from the front and from the back.
TEST_F(ShadowTest, OpenSheetCastsFromEitherSide) {
    testing::internal::CaptureStderr();
    for (bool faceDown : {false, true}) {
        Scene3D scene;
        scene.shadowsOn = 1;
        scene.shadowStrength = 0.5f;
        scene.lights = {light({0.3f, 0.2f, 6})};
        scene.objects = {sheetCaster(1, 3, faceDown)};
        ShadowFrame f = renderShadowScene(scene);
        Checked c = checkShadow(scene, f, {-1, -1, 3}, {1, 1, 3});
        EXPECT_GT(c.shadowed, 200) << faceDown;
        EXPECT_EQ(c.wrong, 0) << faceDown;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("open mesh"), std::string::npos) << err;
}

// A camera inside a caster's box (corners on both sides of the centre and before the near
// plane) gets no volume from it: nothing is darkened, the stencil stays clear.
TEST_F(ShadowTest, CasterAroundTheCameraCastsNothing) {
    Scene3D scene;
    scene.shadowsOn = 1;
    scene.lights = {light({0, 0, 25})};
    scene.objects = {boxCaster({-6, -6, 19.6f}, {6, 6, 20.4f})};
    ShadowFrame f = renderShadowScene(scene);
    for (int p = 0; p < MAX_SCENE_LIGHTS; p++) EXPECT_EQ(scene.objects[0].lightShadowFlags[p], 0);
    EXPECT_EQ(f.before, f.after);
    for (uint8_t s : f.stencil) ASSERT_EQ(s, 0);
}

// The outcode rule alone: a box whose projected corners reach both sides of the centre in x and
// y and lie partly before the near side gets no volume, though the view centre is outside it and
// the light's segment misses it; the same box entirely past the near side keeps its volume.
TEST(ShadowFlags, BoxAroundTheViewGetsNoVolume) {
    effectsReset();
    Scene3D scene;
    scene.lights = {light({0, 0, 0})};
    scene.lights[0].screenPos = {-300, -300, 0.9f};
    scene.lights[0].onScreen = 0;
    syncCounts(scene);
    for (float nearZ : {-0.2f, 0.3f}) {
        SceneObject o = boxCaster(kLo, kHi);
        for (int c = 0; c < 8; c++) {  // a thin slab along x + y = 20, clear of the centre
            const float x = (c & 2) ? 100.0f : -100.0f;
            o.screenBounds[c] = {x, 20 - x + ((c & 4) ? 5.0f : -5.0f), (c & 1) ? 0.6f : nearZ};
        }
        o.visible = 1;
        computeShadowFlags(o, scene);
        EXPECT_EQ(o.lightShadowFlags[0], nearZ < 0 ? 0 : 1) << nearZ;
    }
}

// The per-light decision for a visible caster with real projections: a light behind the box as
// seen from the view centre casts nothing from it; lights elsewhere do.
TEST_F(ShadowTest, LightBehindTheCasterFromTheViewCentreIsDropped) {
    struct Case {
        Vector3 light;
        uint8_t flag;
    };
    const Case cases[] = {{{0, 0, -8}, 0}, {{0.2f, -0.3f, -4}, 0}, {{0, 0, 6}, 1}, {{9, 0, 1}, 1}, {{-7, 6, -3}, 1}};
    Scene3D scene;
    for (const Case& c : cases) scene.lights.push_back(light(c.light));
    scene.objects = {boxCaster(kLo, kHi)};
    syncCounts(scene);
    beginFrame(kEye, {0, 0, 0});
    projectLights(scene);
    projectBounds(scene.objects[0]);
    ASSERT_TRUE(scene.objects[0].visible);
    computeShadowFlags(scene.objects[0], scene);
    for (size_t j = 0; j < std::size(cases); j++) EXPECT_EQ(scene.objects[0].lightShadowFlags[j], cases[j].flag) << j;
    for (size_t j = std::size(cases); j < MAX_SCENE_LIGHTS; j++) EXPECT_EQ(scene.objects[0].lightShadowFlags[j], 0);
}

// A caster out of view keeps its shadow when the light is off screen on the same side, and
// loses it when the light is on screen or on the opposite side.
TEST_F(ShadowTest, OffScreenCasterKeepsItsShadowForAnOffScreenLightOnItsSide) {
    Scene3D scene;
    scene.lights = {light({30, 0, 4}), light({0, 0, 6}), light({-30, 0, 4})};
    scene.objects = {boxCaster({14, -1, 0}, {16, 1, 2})};
    syncCounts(scene);
    beginFrame(kEye, {0, 0, 0});
    projectLights(scene);
    SceneObject& o = scene.objects[0];
    projectBounds(o);
    ASSERT_FALSE(o.visible);
    Vector3 lights[MAX_SCENE_LIGHTS];
    for (size_t j = 0; j < scene.lights.size(); j++) lights[j] = scene.lights[j].position;
    computeShadowFlags(o, scene);
    markFacingLights(o, scene, lights);
    EXPECT_EQ(o.lightShadowFlags[0], 1);
    EXPECT_EQ(o.lightShadowFlags[1], 0);  // on screen
    EXPECT_EQ(o.lightShadowFlags[2], 0);  // the other side of the screen
    EXPECT_TRUE(o.visible);               // taken into the shadow pass
    EXPECT_NE(o.faceFlags[10] & 0x8000, 0);  // the +x side faces the light at x = 30
    EXPECT_EQ(o.faceFlags[8] & 0x8000, 0);   // the -x side does not
}

// Facing bits: a face exactly edge-on to the light counts as lit; one facing away does not; bits
// of lights without a flag and the file's low bits are left alone.
TEST(ShadowFacing, EdgeOnFacesCountAsLit) {
    effectsReset();
    SceneObject o = sheetCaster(1, 0);  // both faces point along +z
    o.faceFlags = {0x0005, 0x2000};
    Scene3D scene;
    scene.lights = {light({5, 0, 0}), light({0, 0, -3}), light({0, 0, 3})};
    syncCounts(scene);
    o.lightShadowFlags[0] = 1;  // edge-on: in the sheet's plane
    o.lightShadowFlags[1] = 1;  // behind
    o.lightShadowFlags[2] = 0;  // not flagged: its bit stays as it was
    const Vector3 lights[3] = {scene.lights[0].position, scene.lights[1].position, scene.lights[2].position};
    markFacingLights(o, scene, lights);
    EXPECT_EQ(o.faceFlags[0], 0x8000 | 0x0005);
    EXPECT_EQ(o.faceFlags[1], 0x8000 | 0x2000);
}

// The strips of one open triangle: three, one per open edge, whichever side is lit, with the
// winding reversed between the two; a shared edge between two lit faces gives none.
TEST(ShadowStrips, OpenEdgesAlwaysExtrudeAndLitPairsDoNot) {
    effectsReset();
    SceneObject tri = meshDefaults("TRI");
    tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    tri.triangles = {{0, 1, 2}};
    finishMesh(tri);
    Scene3D scene;
    scene.lights = {light({0.2f, 0.2f, 5})};
    syncCounts(scene);
    tri.lightShadowFlags[0] = 1;
    const Vector3 l[1] = {scene.lights[0].position};
    ShadowVolumeList lit, unlit;
    testing::internal::CaptureStderr();
    tri.faceFlags[0] = 0x8000;
    shadowBuildVolumes(tri, scene, l, -1, lit);
    tri.faceFlags[0] = 0;
    shadowBuildVolumes(tri, scene, l, -1, unlit);
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(lit.strips, 3);
    ASSERT_EQ(unlit.strips, 3);
    for (int s = 0; s < 3; s++) {  // same edge, ends swapped
        EXPECT_TRUE(vec3Equal(lit.vertices[s * 4], unlit.vertices[s * 4 + 2]));
        EXPECT_TRUE(vec3Equal(lit.vertices[s * 4 + 2], unlit.vertices[s * 4]));
        Vector3 d = vec3Sub(lit.vertices[s * 4 + 1], lit.vertices[s * 4]);
        EXPECT_NEAR(vec3Length(d), SHADOW_EXTRUSION, 1e-3f);
    }

    SceneObject box = boxCaster(kLo, kHi);
    box.lightShadowFlags[0] = 1;
    for (uint16_t& f : box.faceFlags) f = 0x8000;  // all lit: no silhouette
    ShadowVolumeList none;
    shadowBuildVolumes(box, scene, l, -1, none);
    EXPECT_EQ(none.strips, 0);
    box.lightShadowFlags[0] = 0;  // flag off: nothing even with a silhouette
    box.faceFlags[0] = 0;
    shadowBuildVolumes(box, scene, l, -1, none);
    EXPECT_EQ(none.strips, 0);
}

// A caster without an edge list (more faces than edge entries can name) is drawn without a
// shadow and said once; an edge entry naming a face the mesh does not have is dropped, counted.
TEST(ShadowStrips, CasterWithoutEdgeListCastsNothingAndSaysSoOnce) {
    effectsReset();
    frameStats() = FrameStats{};
    SceneObject box = boxCaster(kLo, kHi);
    Scene3D scene;
    scene.lights = {light({0, 0, 6})};
    syncCounts(scene);
    box.lightShadowFlags[0] = 1;
    const Vector3 l[1] = {scene.lights[0].position};
    box.edges.clear();
    box.edgeCount = 0;
    ShadowVolumeList list;
    testing::internal::CaptureStderr();
    shadowBuildVolumes(box, scene, l, -1, list);
    shadowBuildVolumes(box, scene, l, -1, list);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(list.strips, 0);
    EXPECT_NE(err.find("object BOX: casts a shadow but has no edge list"), std::string::npos) << err;
    EXPECT_EQ(err.find("BOX", err.find("BOX") + 4), std::string::npos) << "said twice: " << err;

    SceneObject broken = boxCaster(kLo, kHi, "BROKEN");
    broken.lightShadowFlags[0] = 1;
    broken.faceFlags[0] = 0x8000;
    broken.edges.push_back({500, 0});
    broken.edges.push_back({0, 600});
    broken.edgeCount = int32_t(broken.edges.size());
    shadowBuildVolumes(broken, scene, l, -1, list);
    EXPECT_EQ(frameStats().dropped, 2);
    EXPECT_GT(list.strips, 0);  // the rest of the silhouette is still there
}

}  // namespace
