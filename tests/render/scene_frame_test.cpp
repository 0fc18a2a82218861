// The scene frame on a real context: lighting, fog, the pulse, COPY grids, culling, morphing,
// refraction sizes, and files other tools wrote landing where a projection says.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>

#include "render/back/object_draw.h"
#include "render/placement.h"
#include "render/render.h"
#include "render/back/scene_passes.h"
#include "render/scene_test_util.h"
#include "support/golden.h"

namespace {

constexpr int W = 160, H = 120;

const char* kCube = R"(
ambient 0.1 0.1 0.1
mesh CUBE
  box 2 2 2
light LAMP 3 -4 5 1 1 1
camera CAM 0 -8 3 0 0 0
)";

class SceneFrame : public testing::Test {
protected:
    void SetUp() override {
        if (!testGlContext(W, H)) GTEST_SKIP() << "no X display";
        beginSceneFrame(W, H);
    }
    Scene3D cube() {
        Scene3D s = sceneFromDescription(kCube);
        s.objects[0].textured = 1;
        s.objects[0].textureMap = 0;  // white, lit
        return s;
    }
    std::vector<uint8_t> draw(Scene3D& s, int32_t t = 0, const char* png = nullptr) {
        beginSceneFrame(W, H);
        renderScene3D(s, t, t);
        std::vector<uint8_t> frame = testGlReadFrame();
        if (png) testOutputPng(std::string("scene/") + png + ".png", frame, W, H);
        return frame;
    }
    std::array<int, 3> centre(const std::vector<uint8_t>& f) {
        const uint8_t* p = framePixel(f, W, H, W / 2, H / 2 + 4);
        return {p[0], p[1], p[2]};
    }
};

}  // namespace

TEST_F(SceneFrame, LitUnlitAndFog) {
    Scene3D s = cube();
    std::vector<uint8_t> lit = draw(s, 0, "lit");
    EXPECT_EQ(frameStats().objectsDrawn, 1);
    EXPECT_EQ(frameStats().objectPolys, s.objects[0].faceCount + 14);  // and the lamp's flare: 7 quads
    const int litFront = centre(lit)[0];
    EXPECT_GT(litFront, 60);
    EXPECT_LT(litFront, 250);  // shaded, not flat white
    s.lightingOn = 0;
    std::vector<uint8_t> unlit = draw(s, 0, "unlit");
    EXPECT_EQ(centre(unlit)[0], 255);  // unlit: the white texture as it is
    s.lightingOn = 1;
    s.lights.clear();
    s.lightCount = 0;  // lighting on without lights is unlit too
    EXPECT_EQ(centre(draw(s))[1], 255);
    s = cube();
    s.fogOn = 1;
    s.fogColour[0] = 0, s.fogColour[1] = 1, s.fogColour[2] = 0;
    s.fogStart = 2, s.fogEnd = 9;  // the linear fog of the start-up state
    const std::array<int, 3> fogged = centre(draw(s, 0, "fog"));
    EXPECT_GT(fogged[1], fogged[0] + 40);
}

TEST_F(SceneFrame, PulsingLightColour) {
    SceneLight l;
    l.colour[0] = 0.8f, l.colour[1] = 0.2f, l.colour[2] = 0.5f;
    l.pulseAmplitude = 0.5f, l.pulseFrequency = 0.5f, l.pulsePhase = 1;  // sin((1 + 0) × π × 0.5) = 1
    float c[3];
    lightDiffuse(l, 0, c);
    EXPECT_FLOAT_EQ(c[0], 1);
    EXPECT_FLOAT_EQ(c[1], 0.7f);
    EXPECT_FLOAT_EQ(c[2], 1);
    Scene3D s = cube();
    s.ambient[0] = s.ambient[1] = s.ambient[2] = 0;
    s.lights[0].colour[0] = 0.8f, s.lights[0].colour[1] = 0.2f, s.lights[0].colour[2] = 0.5f;
    for (int k = 6; k < 9; k++) s.objects[0].surface[k] = 0;  // diffuse light only
    const std::array<int, 3> steady = centre(draw(s));
    s.lights[0].pulseAmplitude = 0.5f, s.lights[0].pulseFrequency = 0.5f, s.lights[0].pulsePhase = 1;
    std::vector<uint8_t> pulsed = draw(s, 0, "pulse");
    const std::array<int, 3> p = centre(pulsed);
    // Red was near full already; green rises by 0.5 of the light, blue to full.
    EXPECT_GT(p[1], steady[1] + 40);
    EXPECT_GT(p[2], steady[2] + 30);
    EXPECT_NEAR(p[1] * 0.8 / 0.7, steady[0] * 1.0, 12);
    GLfloat diffuse[4];
    glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[1], 0.7f);
}

// Columns of the frame that show the object, counted as runs along the middle row.
int runsAlongMiddle(const std::vector<uint8_t>& f) {
    int runs = 0;
    bool in = false;
    for (int x = 0; x < W; x++) {
        const bool on = framePixel(f, W, H, x, H / 2)[0] > 20;
        runs += on && !in;
        in = on;
    }
    return runs;
}

TEST_F(SceneFrame, CopyGrids) {
    struct Case {
        float count;
        int copies;
    };
    for (Case c : {Case{1, 3}, Case{0.4f, 1}, Case{2.5f, 5}, Case{-0.4f, 1}, Case{-1, 0}, Case{-3, 0}}) {
        Scene3D s = sceneFromDescription("mesh CUBE\n box 0.5 0.5 0.5\ncamera CAM 0 -14 0 0 0 0\n");
        s.lightingOn = 0;
        s.objects[0].copyCount.x = c.count;
        s.objects[0].copySpacing.x = 0.5f;  // cubes of 0.5 one unit apart
        std::vector<uint8_t> f = draw(s, 0, c.copies == 5 ? "copy5" : nullptr);
        EXPECT_EQ(runsAlongMiddle(f), c.copies) << c.count;
        EXPECT_EQ(frameStats().objectsDrawn, c.copies);
    }
}

TEST_F(SceneFrame, CopyGridPastTheListIsDroppedAndCounted) {
    Scene3D s = sceneFromDescription("mesh CUBE\n box 0.01 0.01 0.01\ncamera CAM 0 -14 0 0 0 0\n");
    s.objects[0].copyCount = {100, 100, 100};
    SceneDrawList& list = renderState().drawList;
    SceneView view;
    sceneViewPlaceCamera(s, 0, view);
    buildSceneDrawList(s, view, 0, list);
    EXPECT_EQ(list.count, SCENE_MAX_DRAWS);
    EXPECT_EQ(list.dropped, 201 * 201 * 201 - SCENE_MAX_DRAWS);
}

// Counts at the ends of what a script can write: nothing wraps, nothing overflows.
TEST_F(SceneFrame, HugeAndNegativeCopyCounts) {
    Scene3D s = sceneFromDescription("mesh CUBE\n box 0.01 0.01 0.01\ncamera CAM 0 -14 0 0 0 0\n");
    SceneDrawList& list = renderState().drawList;
    SceneView view;
    sceneViewPlaceCamera(s, 0, view);
    s.objects[0].copyCount = {-2147483648.0f, 0, 0};
    buildSceneDrawList(s, view, 0, list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.dropped, 0);
    s.objects[0].copyCount = {2, -5, 1};  // one negative count empties the whole grid
    buildSceneDrawList(s, view, 0, list);
    EXPECT_EQ(list.count, 0);
    s.objects[0].copyCount = {40000, 0, 0};
    buildSceneDrawList(s, view, 0, list);
    ASSERT_EQ(list.count, SCENE_MAX_DRAWS);
    EXPECT_EQ(list.draws[0].ix, -40000);
    EXPECT_EQ(list.draws[SCENE_MAX_DRAWS - 1].ix, -40000 + SCENE_MAX_DRAWS - 1);
    s.objects[0].copyCount = {2147483647.0f, 2147483647.0f, 2147483647.0f};
    buildSceneDrawList(s, view, 0, list);
    EXPECT_EQ(list.dropped, INT32_MAX);
    // Frames of a huge grid, drawn without the counters being cleared, keep the dropped count at
    // its ceiling.
    s.objects[0].copyCount = {1e9f, 0, 0};
    frameStats() = FrameStats{};
    for (int frame = 0; frame < 3; frame++) renderScene3D(s, frame, frame);
    EXPECT_EQ(frameStats().dropped, INT32_MAX);
    EXPECT_EQ(frameStats().objectsDrawn, 3 * SCENE_MAX_DRAWS);
}

TEST_F(SceneFrame, ObjectOffScreenIsNotDrawn) {
    Scene3D s = cube();
    s.objects[0].cullEnabled = 1;
    s.cameras[0].targetTrack.keys[0].value[0] = 40;  // look far to the right: the cube is left of the view
    s.cameras[0].eyeTrack.keys[0].value[0] = 30;
    std::vector<uint8_t> f = draw(s);
    EXPECT_EQ(frameStats().objectsDrawn, 0);
    EXPECT_EQ(litPixels(f), 0);
    EXPECT_LT(s.objects[0].screenBounds[0].x, -W / 2);
    s.objects[0].cullEnabled = 0;  // without culling it is sent anyway
    draw(s);
    EXPECT_EQ(frameStats().objectsDrawn, 1);
}

TEST_F(SceneFrame, CameraIndexOutsideTheListLeavesTheView) {
    Scene3D s = cube();
    s.cameraIndex = 3;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SceneView view;
    sceneViewPlaceCamera(s, 0, view);
    EXPECT_FALSE(view.hasCamera);
    sceneViewApply(view);
    EXPECT_EQ(view.matrices.modelview[12], 0);
    EXPECT_EQ(view.matrices.modelview[0], 1);
    // A camera whose eye stays on its target is retried a bounded number of ticks, then kept.
    s.cameraIndex = 0;
    s.cameras[0].targetTrack = s.cameras[0].eyeTrack;
    s.cameras[0].target = s.cameras[0].eye;
    sceneViewPlaceCamera(s, 0, view);
    EXPECT_TRUE(view.hasCamera);
    EXPECT_FALSE(view.placed);
    sceneViewApply(view);
    EXPECT_EQ(view.matrices.modelview[0], 1);
}

// Without keyframer tracks the camera is where the camera chunk put it; with tracks, the tracks
// win, and the time used is the one after the retries over a degenerate stretch.
TEST(SceneCamera, TracklessCameraIsAsWrittenAndRetriesGiveTheTimeUsed) {
    Scene3D s;
    SceneCamera c;
    c.eye = {0, -10, 2};
    c.target = {0, 0, 0};
    c.roll = 15;
    s.cameras = {c};
    s.cameraCount = 1;
    SceneView view;
    sceneViewPlaceCamera(s, 40, view);
    ASSERT_TRUE(view.placed);
    EXPECT_EQ(view.eye.y, -10);
    EXPECT_EQ(view.target.z, 0);
    EXPECT_EQ(view.roll, 15);
    EXPECT_EQ(view.time, 40);
    Vector3 sight, side, up;
    ASSERT_TRUE(sceneViewBasis(view, sight, side, up));
    EXPECT_NEAR(vec3Dot(sight, side), 0, 1e-6);
    EXPECT_NEAR(vec3Dot(sight, up), 0, 1e-6);

    // The eye starts on the target and moves away along -y by one unit a tick.
    SceneCamera& k = s.cameras[0];
    keyListInit(k.eyeTrack, 2);
    keyListAppend(k.eyeTrack, 0, 0, 0, 0, 0);
    keyListAppend(k.eyeTrack, 10, 0, 0, -10, 0);
    keyListInit(k.targetTrack, 1);
    keyListAppend(k.targetTrack, 0, 0, 0, 0, 0);
    sceneViewPlaceCamera(s, 0, view);
    ASSERT_TRUE(view.placed);
    EXPECT_EQ(view.time, 1);
    EXPECT_FLOAT_EQ(view.eye.y, -1);
    EXPECT_EQ(s.cameras[0].eye.y, view.eye.y);  // the record holds where the camera is
}

TEST(SurfacePreparation, MorphBlendsFramesByTime) {
    SceneObject o;
    o.vertexCount = 1;
    o.positions = {{0, 0, 0}};
    o.frames[0] = {{0, 0, 0}};
    o.frames[1] = {{10, 0, 0}};
    o.frames[2] = {{20, 0, 0}};
    o.frameCount = 3;
    o.morphPeriod = 1000;
    morphStep(o, 2500);  // halfway from frame 2 back to frame 0
    EXPECT_FLOAT_EQ(o.positions[0].x, 10);
    morphStep(o, 3000);
    EXPECT_FLOAT_EQ(o.positions[0].x, 0);
    morphStep(o, 1250);
    EXPECT_FLOAT_EQ(o.positions[0].x, 12.5f);
}

TEST(SurfacePreparation, LightSumsAndShiftedAverages) {
    SceneObject o;
    o.vertexCount = 1;
    o.positions = {{0, 0, 0}};
    o.normals = {{0, 0, 1}};
    const Vector3 behind[2] = {{0, 0, -3}, {1, 0, -1}};
    const Vector3 l = bumpLightSum(o, 0, 2, behind);
    EXPECT_EQ(l.x + l.y + l.z, 0);
    const Vector3 above[2] = {{0, 0, 3}, {0, 0, 5}};
    EXPECT_NEAR(bumpLightSum(o, 0, 2, above).z, 1, 1e-5);
    const uint32_t a[4] = {0x02040608, 0x00FFFFFF, 0, 0x10101010}, b[4] = {0x04040404, 0x00FFFFFF, 0, 0x30303031};
    uint32_t out[4];
    averageShifted(a, b, out, 2, 2, 0, 0, 0, 0);
    EXPECT_EQ(out[0], 0x03040506u);
    EXPECT_EQ(out[1], 0x00FEFEFFu);  // colour bytes lose their low bit, the lowest byte is exact
    averageShifted(a, a, out, 2, 2, 1, 1, -1, -1);  // both shifts wrap to pixel 3 first
    EXPECT_EQ(out[0], 0x10101010u);
}

TEST(SurfacePreparation, RefractionTextureSizes) {
    int32_t w, h;
    refractionTextureSize(1024, 768, 4096, w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1024);
    refractionTextureSize(640, 480, 4096, w, h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 512);
    refractionTextureSize(640, 480, 256, w, h);
    EXPECT_EQ(w, 256);
}

// The animated bump height goes into the bump texture whatever its size: a texture uploaded at a
// reduced quality (here half the picture) takes every second pixel of the picture.
TEST_F(SceneFrame, BumpPictureFillsATextureSmallerThanThePicture) {
    constexpr int P = 64;
    for (int size : {P, P / 2, P / 4}) {
        SCOPED_TRACE(size);
        SceneObject o;
        o.bumpMapped = 1;
        o.bumpImageWidth = o.bumpImageHeight = P;
        for (int y = 0; y < P; y++)
            for (int x = 0; x < P; x++) o.bumpImage.push_back(0xFF000000u | uint32_t(y * 4) << 8 | uint32_t(x * 4));
        GLuint textures[2];
        glGenTextures(2, textures);
        const std::vector<uint8_t> zeros(size_t(size) * size * 4, 0);
        for (GLuint t : textures) {
            glBindTexture(GL_TEXTURE_2D, t);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
        }
        o.bumpTexture1 = int32_t(textures[0]);
        o.bumpTexture2 = int32_t(textures[1]);
        while (glGetError() != GL_NO_ERROR) {
        }
        animateBumpHeight(o, 0);  // at time 0 the shifted averages are the picture itself
        uploadBumpFrame(o, bumpUsesDot3());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        std::vector<uint8_t> got(zeros.size());
        glBindTexture(GL_TEXTURE_2D, textures[0]);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
        const int step = P / size;
        int wrong = 0;
        for (int y = 0; y < size; y++)
            for (int x = 0; x < size; x++) {
                const uint8_t* t = &got[(size_t(y) * size + x) * 4];
                wrong += t[0] != x * step * 4 || t[1] != y * step * 4;
            }
        EXPECT_EQ(wrong, 0);
        glDeleteTextures(2, textures);
        renderReset();  // the names may come back with another size
    }
}

// A refracting object reaching far past the screen on all sides and a strength of 1e30 copy the whole window
// into the refraction texture (and nothing overflows on the way).
TEST_F(SceneFrame, RefractionOfHugeObjectsAndStrengths) {
    if (!bumpUsesDot3()) GTEST_SKIP() << "the refraction coordinates belong to the dot3 bump stage";
    // Straight on, so that x alone moves a point across the screen and its depth stays exact.
    Scene3D s = sceneFromDescription("mesh CUBE\n box 2 2 2\ncamera CAM 0 -8 0 0 0 0\n");
    renderScene3D(s, 0, 0);  // the camera in place
    struct Case {
        float halfWidth, strength;
    };
    for (Case c : {Case{1e30f, 0.02f}, Case{1, 1e30f}, Case{1e30f, -1e30f}}) {
        SCOPED_TRACE(c.strength);
        glClearColor(0.2f, 0.6f, 0.4f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        SceneObject o = s.objects[0];
        o.refractive = 1;
        o.visible = 1;
        o.refractStrength = c.strength;
        const Vector3 lo{-c.halfWidth, -1, -c.halfWidth}, hi{c.halfWidth, 1, c.halfWidth};
        for (int k = 0; k < 8; k++)
            o.bounds.corner[k] = {(k & 2) ? hi.x : lo.x, (k & 4) ? hi.y : lo.y, (k & 1) ? hi.z : lo.z};
        GLuint t;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        const std::vector<uint8_t> black(256 * 128 * 4, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
        o.refractTexture = int32_t(t);
        const SceneView& view = renderState().view;
        prepareRefraction(o, view.matrices, view);
        copyRefractionScreen(o);
        std::vector<uint8_t> got(black.size());
        glBindTexture(GL_TEXTURE_2D, t);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, got.data());
        const uint8_t* inside = &got[(size_t(H - 1) * 256 + (W - 1)) * 4];  // the window's far corner
        if (c.strength >= 0) {
            EXPECT_EQ(inside[1], 153);
            EXPECT_EQ(got[1], 153);
        }
        EXPECT_EQ(got[(size_t(H) * 256 + W) * 4 + 1], 0);  // beyond the window nothing is copied
        glDeleteTextures(1, &t);
    }
}

// The assimp-written fixtures, placed by their keyframer data and seen through a camera (animated
// between the two ticks), cover the pixels a projection of their triangles computed here covers.
TEST_F(SceneFrame, OutsideFilesLandWhereTheProjectionSays) {
    for (const char* file : {"assimp_cube.3ds", "assimp_hierarchy.3ds"}) {
        std::ifstream in(std::string(TOVEXA_TEST_DATA) + "/3ds/" + file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(bytes.empty()) << file;
        Scene3D s;
        load3dsSceneFromBytes(bytes, file, s);
        s.lightingOn = 0;
        SceneCamera cam;
        keyListInit(cam.eyeTrack, 2);
        keyListAppend(cam.eyeTrack, 0, 0.5f, 0, -9, 3);
        keyListAppend(cam.eyeTrack, 100, 0.5f, 7, -6, 5);
        keyListTangents(cam.eyeTrack);
        keyListInit(cam.targetTrack, 1);
        keyListAppend(cam.targetTrack, 0, 0.5f, 0, 0, 0.5f);
        s.cameras = {cam};
        s.cameraCount = 1;
        for (int32_t t : {0, 80}) {
            SCOPED_TRACE(std::string(file) + " at " + std::to_string(t));
            std::vector<uint8_t> frame = draw(s, t, t ? "assimp_80" : "assimp_0");
            // The expected silhouette: every triangle projected with the same matrices, filled.
            std::vector<uint8_t> expect(size_t(W) * H, 0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            SceneView camera;
            sceneViewPlaceCamera(s, t, camera);
            sceneViewApply(camera);
            for (size_t i = 0; i < s.objects.size(); i++) {
                const SceneObject& o = s.objects[i];
                if (o.dummy) continue;
                Matrix4 m = camera.camera;
                placeObject(m, s, int32_t(i), t, true, false);
                const ViewMatrices view = viewWithModelview(camera, m);
                for (const Triangle& tri : o.triangles) {
                    double x[3], y[3], z;
                    for (int k = 0; k < 3; k++) projectPoint(view, o.positions[size_t(tri[k])], x[k], y[k], z);
                    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
                    for (int py = 0; py < H; py++)
                        for (int px = 0; px < W; px++) {
                            const double cx = px + 0.5, cy = py + 0.5;
                            double e[3];
                            for (int k = 0; k < 3; k++) {
                                const int n = (k + 1) % 3;
                                e[k] = ((x[n] - x[k]) * (cy - y[k]) - (cx - x[k]) * (y[n] - y[k])) * (area < 0 ? -1 : 1);
                            }
                            if (e[0] >= 0 && e[1] >= 0 && e[2] >= 0) expect[size_t(py) * W + px] = 1;
                        }
                }
            }
            int both = 0, either = 0, expected = 0;
            for (int py = 0; py < H; py++)
                for (int px = 0; px < W; px++) {
                    const bool drawn = framePixel(frame, W, H, px, py)[0] + framePixel(frame, W, H, px, py)[2] > 30;
                    const bool e = expect[size_t(py) * W + px];
                    both += drawn && e;
                    either += drawn || e;
                    expected += e;
                }
            EXPECT_GT(expected, 100);
            EXPECT_GT(double(both) / either, 0.9);
        }
    }
}

// Objects of one pass that share a material and objects that do not: each shows its own colour,
// whether or not the pass sent its material again; after the pass the memory is off, so a lone
// drawObject sends its material.
TEST_F(SceneFrame, EachObjectShowsItsOwnMaterial) {
    Scene3D s = sceneFromDescription(R"(
ambient 0.3 0.3 0.3
mesh LEFT
  origin -3 0 0
  box 1.6 1.6 1.6
mesh MIDDLE
  box 1.6 1.6 1.6
mesh RIGHT
  origin 3 0 0
  box 1.6 1.6 1.6
light LAMP 0 -8 2 1 1 1
camera CAM 0 -12 0 0 0 0 180
)");
    ASSERT_EQ(s.objects.size(), 3u);
    s.lights[0].flareSize = 0;  // no flare over the boxes
    const float red[10] = {1, 0, 0, 1, 0, 0, 0, 0, 0, 0.1f}, green[10] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0.1f};
    for (size_t i = 0; i < 3; i++) {
        SceneObject& o = s.objects[i];
        o.textured = 1;
        o.textureMap = 0;
        std::copy(i < 2 ? red : green, (i < 2 ? red : green) + 10, o.surface);
    }
    std::vector<uint8_t> f = draw(s, 0, "materials");
    // The boxes' centres on screen: a quarter, a half and three quarters of the width.
    for (int i = 0; i < 3; i++) {
        const uint8_t* p = framePixel(f, W, H, W * (i + 1) / 4, H / 2);
        if (i < 2) {
            EXPECT_GT(p[0], 60) << "box " << i;
            EXPECT_LT(p[1], 20) << "box " << i;
        } else {
            EXPECT_GT(p[1], 60);
            EXPECT_LT(p[0], 20);
        }
    }
    EXPECT_FALSE(glCache().material.active);
    // Outside a pass: the material of a lone object reaches the GL even if it equals the last sent.
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, std::array<GLfloat, 4>{0, 0, 1, 1}.data());
    glPushMatrix();
    drawObject(s, 2, renderState().view, currentModelview(), 0, nullptr);
    glPopMatrix();
    GLfloat diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[1], 1);
    EXPECT_FLOAT_EQ(diffuse[2], 0);
}
