// The scene frame asks the GL nothing once it runs: every state it needs is in the state cache,
// every matrix is worked out on the CPU. The GL's query entry points are wrapped for this test
// program and count their calls; a frame with lights, fog, flares, particles, a COPY grid, a
// blended object and stencil shadows is drawn a few times and the later frames must make none
// (the flares' one depth pixel per light is a read of the depth buffer, not a query).
#include <gtest/gtest.h>

#include "render/particles.h"
#include "render/render.h"
#include "render/scene_test_util.h"
#include "support/gl_query_count.h"
#include "support/golden.h"

namespace {

constexpr int W = 200, H = 150;

TEST(GlQueries, SteadySceneFramesAskTheGlNothing) {
    TEST_GL_CONTEXT(W, H);
    beginSceneFrame(W, H);
    const uint8_t light[4] = {230, 200, 120, 255}, dark[4] = {60, 40, 90, 255};
    const int32_t texture = checkerTexture(16, 16, 4, light, dark);
    Scene3D s = sceneFromDescription(
        "ambient 0.2 0.2 0.2\nlight KEY 3 -6 5 1 1 1\nlight FILL -4 -3 2 0.4 0.5 0.9\n"
        "camera CAM 0 -9 3 0 0 0\n"
        "mesh BALL\n origin -1.5 0 0.5\n sphere 0.8 16 12\n"
        "mesh GLASS\n origin 1.5 0 0.5\n box 0.7 0.7 0.7\n"
        "mesh FLOOR\n box 4 4 0.1\n");
    SceneObject& ball = s.objects[0];
    ball.textured = 1;
    ball.textureMap = texture;
    ball.castsShadow = 1;
    ball.cullEnabled = 1;
    ball.copyCount = {1, 0, 0};
    ball.copySpacing = {0.5f, 0, 0};
    SceneObject& glass = s.objects[1];
    glass.blended = 1;
    glass.blendSrc = GL_SRC_ALPHA;
    glass.blendDst = GL_ONE;
    s.shadowsOn = 1;
    s.fogOn = 1;
    for (SceneLight& l : s.lights) {
        l.flareTexture1 = l.flareTexture2 = texture;
        l.flareEnvMode1 = l.flareEnvMode2 = GL_MODULATE;
    }
    ParticleSystem p;
    createParticleSystem(p, 0.8f, 0.6f, 0.2f, {0, 0, 2}, {0, 0, 0.01f}, {0, 0, 0}, 40, 50, 10, 0.3f, 0.5f, 0.02f);
    p.texture = texture;
    s.particleSystems = {p};
    s.particleSystemCount = 1;

    renderScene3D(s, 1, 0);  // the first frame may learn texture sizes
    const int64_t before = glQueryCount();
    for (int32_t t = 2; t < 6; t++) {
        beginSceneFrame(W, H);  // the test's own set-up reads the GL back: not counted below
        const int64_t start = glQueryCount();
        renderScene3D(s, t, t - 1);
        EXPECT_EQ(glQueryCount() - start, 0) << "frame " << t;
    }
    EXPECT_GT(glQueryCount(), before);  // the wrapper does count: the set-up's read-backs went through it
    const std::vector<uint8_t> frame = testGlReadFrame();
    testOutputPng("render/gl_queries_frame.png", frame, W, H);
    EXPECT_GT(litPixels(frame), 2000);
    EXPECT_GT(frameStats().objectsDrawn, 3);
    EXPECT_EQ(frameStats().particleSystems, 1);
}

}  // namespace
