// Light flares on a real GL context: the fade while an object hides the light, the glow that
// stays, a light behind the camera, the streaks' pulse, no flares without a camera.
#include <gtest/gtest.h>

#include <cmath>

#include "effects_fixture.h"
#include "render/flares.h"
#include "render/gl_state_cache.h"
#include "support/golden.h"  // testOutputPng
#include "texture/texture.h"  // textureNoteWrite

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


// A side x side picture lit (alpha 255) inside a disc of radius r (texture units) around the
// centre; outside, colour 255 with alpha 0, which the additive blend weighs by nothing.
std::vector<uint8_t> discTexels(int side, double r) {
    std::vector<uint8_t> t(size_t(side) * side * 4, 255);
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++)
            if (std::hypot((i + 0.5) / side - 0.5, (j + 0.5) / side - 0.5) > r) t[(size_t(j) * side + i) * 4 + 3] = 0;
    return t;
}

TEST(FlareReachTest, DiscPicturesReachTheirDiscAndAnyEdgeTexelReachesEverywhere) {
    const std::vector<uint8_t> disc = discTexels(32, 0.3);
    const FlareReach nearest = flareReach(disc.data(), 32, 32, false), linear = flareReach(disc.data(), 32, 32, true);
    ASSERT_TRUE(nearest.usable);
    EXPECT_GT(nearest.radius, 0.3f);
    EXPECT_LT(nearest.radius, 0.37f);
    EXPECT_GT(linear.radius, nearest.radius);  // the wider footprint reaches further
    struct Case {
        const char* what;
        int i, j;
    };
    for (const Case c : {Case{"corner", 0, 0}, {"edge", 31, 16}, {"top row", 10, 31}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> t = disc;
        t[(size_t(c.j) * 32 + c.i) * 4 + 3] = 1;
        EXPECT_FALSE(flareReach(t.data(), 32, 32, false).usable);
    }
    std::vector<uint8_t> opaque(32 * 32 * 4, 0);
    for (size_t i = 3; i < opaque.size(); i += 4) opaque[i] = 255;
    EXPECT_FALSE(flareReach(opaque.data(), 32, 32, true).usable);
    EXPECT_FALSE(flareReach(disc.data(), 2, 2, true).usable);
}

// The streaks and the glow of a picture that is empty beyond a disc are drawn under a scissor
// box around the disc, much smaller than the quads, and every pixel (alpha too, fog on) comes out
// as with the whole quads. A write into the texture is seen: the filled picture draws whole.
TEST_F(FlareTest, QuadsUnderTheDiscBoxChangeThePixelsTheWholeQuadsChange) {
    GLuint disc;
    glGenTextures(1, &disc);
    glBindTexture(GL_TEXTURE_2D, disc);
    const std::vector<uint8_t> texels = discTexels(32, 0.2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    textureNoteWrite(disc);
    glCacheReadBack();
    const GLfloat fog[4] = {0.2f, 0.9f, 0.4f, 1};
    // With a scissor box of the viewport already set, the flares draw whole quads.
    const auto drawn = [&](Scene3D& s, uint32_t time, bool whole, GLint* box) {
        glFogfv(GL_FOG_COLOR, fog);
        glFogi(GL_FOG_MODE, GL_LINEAR);
        glFogf(GL_FOG_START, 0);
        glFogf(GL_FOG_END, 30);
        glCacheEnable(GL_FOG);
        glCacheEnable(GL_TEXTURE_2D);
        if (whole) glCacheEnable(GL_SCISSOR_TEST), glScissor(0, 0, W, H);
        std::vector<uint8_t> f = frame(s, time, 0, false);
        if (box) glGetIntegerv(GL_SCISSOR_BOX, box);
        glCacheDisable(GL_SCISSOR_TEST);
        glCacheDisable(GL_FOG);
        return f;
    };
    for (uint32_t time : {0u, 37u, 90u}) {
        SCOPED_TRACE(time);
        Scene3D boxed = scene(kZero, disc, disc, 1.2f), whole = scene(kZero, disc, disc, 1.2f);
        GLint box[4] = {};
        const std::vector<uint8_t> a = drawn(boxed, time, false, box);
        const std::vector<uint8_t> b = drawn(whole, time, true, nullptr);
        EXPECT_EQ(a, b);
        EXPECT_GT(litWidthAtCentre(a), 10);
        // The last box is streak 6's: under 0.8 of its quad's side (the quad's own box is at
        // least its side, at any turn).
        const double side = flareLayout(boxed.lights[0], kEye, time).streaks[5].scale * 1.2 * pxPerUnit();
        EXPECT_LT(box[2], 0.8 * side);
        EXPECT_LT(box[3], 0.8 * side);
        EXPECT_GT(box[2], 0.4 * side);
    }
    std::vector<uint8_t> filled(32 * 32 * 4, 255);
    glBindTexture(GL_TEXTURE_2D, disc);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, filled.data());
    textureNoteWrite(disc);
    glCacheReadBack();
    Scene3D boxed = scene(kZero, disc, disc, 1.2f), whole = scene(kZero, disc, disc, 1.2f);
    EXPECT_EQ(drawn(boxed, 37, false, nullptr), drawn(whole, 37, true, nullptr));
    glDeleteTextures(1, &disc);
}

}  // namespace
