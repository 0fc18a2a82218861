// Light flares on a real GL context: the fade while an object hides the light, the glow that
// stays, a light behind the camera, the streaks' pulse, no flares without a camera.
#include <gtest/gtest.h>

#include <cmath>

#include "effects_fixture.h"
#include "render/flares.h"
#include "support/golden.h"  // testOutputPng

namespace {

using namespace fx;

const Vector3 kEye{0, -10, 0};
const Vector3 kZero{0, 0, 0};

class FlareTest : public FlatTextureTest {
protected:
    // A scene with one light at p; glow and streaks drawn with the given textures.
    Scene3D scene(const Vector3& p, GLuint streaks, GLuint glow, float size = 0.5f) {
        Scene3D s;
        s.lights = {light(p, 1, 0, 0)};
        s.lights[0].flareTexture1 = int32_t(streaks);
        s.lights[0].flareTexture2 = int32_t(glow);
        s.lights[0].flareEnvMode1 = s.lights[0].flareEnvMode2 = GL_MODULATE;
        s.lights[0].flareSize = size;
        addCamera(s, kEye, kZero);
        syncCounts(s);
        return s;
    }
    // One frame: clear, an optional small opaque square between camera and origin, the flares.
    std::vector<uint8_t> frame(Scene3D& s, uint32_t time, uint32_t step, bool occluder) {
        beginFrame(kEye, kZero, {0, 0, 1});
        if (occluder) {
            glDisable(GL_TEXTURE_2D);
            glColor4f(0, 0, 0, 1);
            glBegin(GL_QUADS);  // faces the camera at y = -3
            glVertex3f(-0.3f, -3, -0.3f);
            glVertex3f(0.3f, -3, -0.3f);
            glVertex3f(0.3f, -3, 0.3f);
            glVertex3f(-0.3f, -3, 0.3f);
            glEnd();
        }
        glEnable(GL_TEXTURE_2D);
        glPushMatrix();
        drawLightFlares(s, frameView(s, int32_t(time)), time, step);
        glPopMatrix();
        std::vector<uint8_t> rgba(size_t(W) * H * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    static int litWidthAtCentre(const std::vector<uint8_t>& rgba) {
        int n = 0;
        for (int x = 0; x < W; x++) n += rgba[(size_t(H / 2) * W + x) * 4] > 8;
        return n;
    }
    static double pxPerUnit() {
        beginFrame(kEye, kZero, {0, 0, 1});
        double x0, y0, z0, x1, y1, z1;
        project({0, 0, 0}, x0, y0, z0);
        project({1, 0, 0}, x1, y1, z1);
        return x1 - x0;
    }
};

// Hidden behind an object, a light's streaks fade from 1 to 0 in 100 ticks (0.01 a tick) and
// shrink with it; the glow keeps its size and brightness all the while.
TEST_F(FlareTest, HiddenLightFadesOverHundredTicksWhileTheGlowStays) {
    Scene3D streaks = scene(kZero, white, black);
    Scene3D glow = scene(kZero, black, white);
    std::vector<uint8_t> firstGlow;
    const double unit = pxPerUnit();
    for (int k = 1; k <= 10; k++) {
        SCOPED_TRACE(k);
        const float previous = streaks.lights[0].flareIntensity;
        std::vector<uint8_t> s = frame(streaks, uint32_t(k * 10), 10, true);
        EXPECT_NEAR(streaks.lights[0].flareIntensity, 1.0f - 0.1f * float(k), 1e-5f);
        // At time 0 .. 100 the widest streak of the centre row is the faded quad x its scale.
        if (k == 5) testOutputPng("render/flare_fading.png", testGlReadFrame(), W, H);
        if (k == 10) {
            EXPECT_EQ(litWidthAtCentre(s), 0);
        }
        EXPECT_LE(litWidthAtCentre(s), int(previous * 0.5 * 5.5 * unit) + 2);
        std::vector<uint8_t> g = frame(glow, uint32_t(k * 10), 10, true);
        if (firstGlow.empty()) firstGlow = g;
        EXPECT_EQ(g, firstGlow);
    }
    EXPECT_FLOAT_EQ(glow.lights[0].flareIntensity, 0.0f);
    EXPECT_GT(litWidthAtCentre(firstGlow), 6);  // the glow is there, around the occluder
    // Shown again it fades in at 0.04 a tick.
    frame(streaks, 110, 10, false);
    EXPECT_NEAR(streaks.lights[0].flareIntensity, 0.4f, 1e-5f);
}

// A light straight behind the camera projects outside the depth range: not tested, visible.
TEST_F(FlareTest, LightBehindTheCameraCountsAsVisible) {
    Scene3D s = scene({0, -20, 0}, white, black);
    s.lights[0].flareIntensity = 0.5f;
    frame(s, 0, 5, true);
    EXPECT_NEAR(s.lights[0].flareIntensity, 0.7f, 1e-5f);
    frame(s, 5, 20, true);
    EXPECT_FLOAT_EQ(s.lights[0].flareIntensity, 1.0f);
}

// Row 1 of the streaks is scaled by 3.0 at time 0 and by 5.5 at time 100; at time 0 every
// streak lies square on the screen, 3 x flareSize wide.
TEST_F(FlareTest, StreakScaleThreeAtTimeZeroAndFiveAndAHalfAtHundred) {
    SceneLight l = light(kZero);
    EXPECT_FLOAT_EQ(flareLayout(l, kEye, 0).streaks[0].scale, 3.0f);
    EXPECT_FLOAT_EQ(flareLayout(l, kEye, 100).streaks[0].scale, 5.5f);
    EXPECT_NEAR(flareLayout(l, kEye, 100).streaks[0].angle, 100 * PI_F * 0.5f, 1e-3f);
    EXPECT_FLOAT_EQ(flareLayout(l, kEye, 0).glowScale, 3.0f);

    Scene3D s = scene(kZero, white, black);
    std::vector<uint8_t> at0 = frame(s, 0, 0, false);
    const double unit = pxPerUnit();
    EXPECT_NEAR(litWidthAtCentre(at0), 3.0 * 0.5 * unit, 1.5);
    // At time 100 the red streaks (rows 1 and 4; the light is red) reach out to the corner of
    // row 1's square, 5.5 x 0.5 / sqrt(2) from the centre.
    std::vector<uint8_t> at100 = frame(s, 100, 0, false);
    testOutputPng("render/flare_streaks_100.png", testGlReadFrame(), W, H);
    double far = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const uint8_t* p = &at100[(size_t(y) * W + x) * 4];
            if (p[0] > 20 && p[0] > p[1] + 20) far = std::max(far, std::hypot(x + 0.5 - W / 2, y + 0.5 - H / 2));
        }
    EXPECT_NEAR(far, 5.5 * 0.5 / std::sqrt(2.0) * unit, 2.0);
}

// Without a camera there is no view to face: nothing is drawn, nothing fades.
TEST_F(FlareTest, NoFlaresWithoutCameras) {
    Scene3D s = scene(kZero, white, white);
    s.cameras.clear();
    s.cameraCount = 0;
    std::vector<uint8_t> f = frame(s, 10, 10, true);
    for (size_t i = 0; i < f.size(); i += 4) ASSERT_EQ(f[i] | f[i + 1] | f[i + 2], 0) << "pixel " << i / 4;
    EXPECT_FLOAT_EQ(s.lights[0].flareIntensity, 1.0f);
    EXPECT_EQ(frameStats().objectPolys, 0);
}

// A scene time that ran backwards gives a step that is negative as a signed number: no fade
// (rather than one that jumps to 0 or 1 at once). A step of 0 leaves the intensity as it is.
TEST_F(FlareTest, BackwardsTimeAndZeroStepLeaveTheIntensity) {
    Scene3D s = scene(kZero, white, black);
    s.lights[0].flareIntensity = 0.6f;
    frame(s, 50, uint32_t(-30), true);
    EXPECT_FLOAT_EQ(s.lights[0].flareIntensity, 0.6f);
    frame(s, 50, 0, true);
    EXPECT_FLOAT_EQ(s.lights[0].flareIntensity, 0.6f);
    EXPECT_EQ(frameStats().objectPolys, 14);  // glow and six streaks, two polygons each
}

}  // namespace
