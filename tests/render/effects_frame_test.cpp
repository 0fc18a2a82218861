// Shadows, particles and flares through the scene frame: a scene read from a scene script with
// SHADOW, PARSYS and LIGHTS keys, drawn by renderScene3D on a real context.
#include <gtest/gtest.h>

#include <map>

#include "geometry/scene3d.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"
#include "pack/report.h"
#include "render/effects_state.h"
#include "render/frame_stats.h"
#include "render/render.h"
#include "render/scene_test_util.h"
#include "script/material.h"
#include "script/scene_sections.h"
#include "support/gl_context.h"
#include "support/golden.h"

namespace {

constexpr int W = 160, H = 120;

const char* kPlay = R"(
mesh FLOOR
  box 12 12 0.2
mesh BLOCK
  origin 0 0 1.6
  box 1.2 1.2 1.2
light LAMP 0.6 0.4 5 1 1 1
camera CAM 0 -7 6 0 0 0.5
)";

void loadModel(const std::string& file, Scene3D& scene) {
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes = file == "PLAY.3DS" ? compile3dsDescription(kPlay, file, errors) : std::vector<uint8_t>{};
    load3dsSceneFromBytes(bytes, file, scene);
}

class EffectsFrame : public testing::Test {
protected:
    void SetUp() override {
        if (!testGlContext(W, H)) GTEST_SKIP() << "no X display";
        sceneListReset();
        sceneSectionsReset();
        reportReset();
        effectsReset();
        sceneSectionsState().meshLoader = loadModel;
        const uint8_t white[4] = {255, 255, 255, 255};
        dot = checkerTexture(4, 4, 1, white, white);
        materialList().items = {{"DOT", 0, dot, 4, 4}};
    }
    void TearDown() override {
        sceneSectionsReset();
        materialList().items.clear();
        GLuint t = GLuint(dot);
        glDeleteTextures(1, &t);
    }
    Scene3D& load(const std::string& shadowKey) {
        effectsReset();  // the same particles every time
        std::string text = "[3DS]\nSCENENAME = PLAY.3DS\n" + shadowKey +
                           "PARSYS = SPARK, DOT, 1, 0.5, 0, -2, 0, 0.5, 0, 0, 0.05, 0, 0, 0, 300, 40, 20, 0.3, 0.4, "
                           "0.02, 1, 1\n[OBJS]\nCURRENTOBJ = BLOCK\nSHADOW = 1\n[LIGHTS]\nCURRENTLIGHT = LAMP\n"
                           "TEXTUREMAP = DOT, DOT\nSIZE = 0.2\n";
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        loadScenesFromText(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(crlf.data()), crlf.size()),
                           "SCRIPT.INI");
        return sceneList().back();
    }
    std::vector<uint8_t> draw(Scene3D& s, int32_t time, int32_t previous) {
        beginSceneFrame(W, H);
        renderScene3D(s, time, previous);
        return testGlReadFrame();
    }
    int32_t dot = 0;
};

// With SHADOW the floor beside the block darkens by half; without it the same pixels keep their
// light. The particles and the lamp's flare are drawn and counted either way.
TEST_F(EffectsFrame, ShadowParticlesAndFlareThroughTheSceneFrame) {
    Scene3D& shadowed = load("SHADOW = 1\nSHADOWSTRENGTH = 0.5\n");
    ASSERT_EQ(shadowed.particleSystemCount, 1);
    ASSERT_GT(shadowed.objects[1].edgeCount, 0);  // the set-up built the caster's edge list
    std::vector<uint8_t> with = draw(shadowed, 20, 19);
    const FrameStats withStats = frameStats();
    std::vector<uint8_t> st(size_t(W) * H);
    glReadPixels(0, 0, W, H, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, st.data());

    Scene3D& plain = load("SHADOW = 0\n");
    std::vector<uint8_t> without = draw(plain, 20, 19);
    testOutputPng("render/effects_frame_plain.png", without, W, H);

    int darkened = 0, otherwise = 0, inStencil = 0;
    for (int i = 0; i < W * H; i++) {
        const int a = with[size_t(i) * 4], b = without[size_t(i) * 4];
        const bool shadow = st[size_t((H - 1 - i / W) * W + i % W)] != 0;
        inStencil += shadow;
        if (shadow && b > 40)
            darkened += std::abs(a - b * 0.5) <= 3;
        else if (!shadow)
            otherwise += std::abs(a - b) > 3;
    }
    EXPECT_GT(inStencil, 100);
    EXPECT_GT(darkened, inStencil / 2);
    EXPECT_EQ(otherwise, 0);
    EXPECT_EQ(withStats.particleSystems, 1);
    // Two objects, 300 particles and the flare's glow and six streaks.
    EXPECT_EQ(withStats.objectPolys, shadowed.objects[0].faceCount + shadowed.objects[1].faceCount + 600 + 14);
}

// The frame step comes from the two times: a step of 0 or a time that ran backwards moves no
// particle and fades no flare, and both are still drawn.
TEST_F(EffectsFrame, NoStepNoUpdate) {
    Scene3D& s = load("");
    draw(s, 30, 29);
    const std::vector<Particle> before = s.particleSystems[0].particles;
    s.lights[0].flareIntensity = 0.5f;
    for (int32_t previous : {30, 45}) {
        draw(s, 30, previous);
        EXPECT_EQ(frameStats().particleSystems, 1);
        EXPECT_FLOAT_EQ(s.lights[0].flareIntensity, 0.5f);
        for (size_t i = 0; i < before.size(); i++) ASSERT_EQ(s.particleSystems[0].particles[i].age, before[i].age);
    }
}

}  // namespace
