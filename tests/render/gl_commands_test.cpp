// GL commands on real pixels and read-back GL state: clearing, blending, viewports, stencil
// masks, the stipple, full-screen colour layers and grabs into textures.
#include "render/gl_state_cache.h"
#include "sequence/sequence_test_util.h"

#include "render/commands.h"
#include "render/commands/commands_internal.h"  // screenLayerLeavesFrame
#include "render/gl_context.h"                 // renderFullScreenQuad
#include "render/glcaps.h"
#include "script/material.h"
#include "support/gl_context.h"
#include "support/golden.h"
#include "texture/texture_settings.h"

#include <GL/gl.h>

namespace {

// Runs one GL command through its row of the command table, in the given pass.
void runGlCommand(const CommandRun& run, CommandPass& pass) {
    const SequenceAction* a = sequenceFindAction("GL", run.command.action);
    ASSERT_TRUE(a && a->runInPass);
    a->runInPass(run, pass);
}

// Wraps commands into a timeline of one event on layer 0, active for ticks 0 ... 600.
std::string oneEvent(const std::string& commands) {
    return "end 100\nevent\n  layer 0\n  start 0\n  length 10\n" + commands;
}

struct GlCommands : ::testing::Test {
    void SetUp() override {
        sequenceReset();
        materialList().items.clear();
        textureSettings().maxTextureSize = 1024;
    }
    void TearDown() override {
        materialList().items.clear();
        glDisable(GL_POLYGON_STIPPLE);
        glBlendFunc(GL_ONE, GL_ZERO);
    }
    void run(Sequence& s, int32_t now = 10) { runSequence(s, {now, now}); }
    void runText(const std::string& text, int32_t now = 10) {
        Sequence s = sequenceFromText(text);
        run(s, now);
    }
    static std::array<uint8_t, 4> pixel(int x, int y) {  // window coordinates, bottom row 0
        std::array<uint8_t, 4> p{};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    // A material with a w x h RGBA texture filled with one colour.
    static uint32_t makeTarget(const char* name, int w, int h, uint8_t fill) {
        GLuint tex;
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        std::vector<uint8_t> data(size_t(w) * h * 4, fill);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        materialList().items.push_back(Material{name, 0, int32_t(tex), w, h});
        return tex;
    }
    static std::vector<uint8_t> texturePixels(uint32_t tex, int w, int h) {
        std::vector<uint8_t> data(size_t(w) * h * 4);
        glBindTexture(GL_TEXTURE_2D, tex);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        return data;
    }
};

#define EXPECT_RGB(p, r, g, b) EXPECT_TRUE((p)[0] == (r) && (p)[1] == (g) && (p)[2] == (b)) \
    << int((p)[0]) << "," << int((p)[1]) << "," << int((p)[2])

// VALUE 5 clears colour and stencil but not depth; VALUE 0 clears nothing.
TEST_F(GlCommands, ClearBitsSelectTheBuffers) {
    TEST_GL_CONTEXT(256, 256);
    struct Case { int value; bool colour, depth, stencil; };
    const Case cases[] = {{5, true, false, true}, {0, false, false, false}, {7, true, true, true}, {2, false, true, false}};
    for (const Case& c : cases) {
        // Fill every buffer with something the clear values differ from.
        glClearColor(0, 1, 0, 1);
        glClearDepth(0.25);
        glClearStencil(3);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glClearDepth(1.0);
        glClearStencil(0);
        runText(oneEvent("  GL CLEARCOLOR R=1 G=0 B=0 A=1\n  GL STATE NAME=\"CLEAR\" VALUE=" + std::to_string(c.value) + "\n"));
        auto p = pixel(10, 10);
        GLfloat depth;
        GLubyte stencil;
        glReadPixels(10, 10, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
        glReadPixels(10, 10, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
        EXPECT_EQ(p[0] == 255, c.colour) << c.value;
        EXPECT_NEAR(depth, c.depth ? 1.0 : 0.25, 1e-3) << c.value;
        EXPECT_EQ(stencil, c.stencil ? 0 : 3) << c.value;
    }
}

TEST_F(GlCommands, BlendFuncRoundsHalvesToEven) {
    TEST_GL_CONTEXT(256, 256);
    struct Case { float value; GLint src, dst; };
    const Case cases[] = {
        {0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {1, GL_SRC_ALPHA, GL_ONE}, {2.4f, GL_ONE, GL_ONE},
        {2.5f, GL_ONE, GL_ONE}, {3, GL_DST_COLOR, GL_SRC_COLOR}, {3.5f, GL_SRC_ALPHA, GL_SRC_COLOR},
    };
    for (const Case& c : cases) {
        glBlendFunc(GL_ZERO, GL_ZERO);
        runText(oneEvent("  GL STATE NAME=\"BLENDFUNC\" VALUE=" + std::to_string(c.value) + "\n"));
        GLint src, dst;
        glGetIntegerv(GL_BLEND_SRC, &src);
        glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, c.src) << c.value;
        EXPECT_EQ(dst, c.dst) << c.value;
    }
    // Another value leaves the function as it was.
    runText(oneEvent("  GL STATE NAME=\"BLENDFUNC\" VALUE=5\n"));
    GLint src;
    glGetIntegerv(GL_BLEND_SRC, &src);
    EXPECT_EQ(src, GL_SRC_ALPHA);
}

// Additive blending over the clear colour: the full-screen layer adds its colour.
TEST_F(GlCommands, FullScreenPolyBlendsOverTheFrame) {
    TEST_GL_CONTEXT(256, 256);
    glColor4f(0.1f, 0.2f, 0.3f, 0.4f);
    runText(oneEvent(R"(  GL CLEARCOLOR R=0.2 G=0.4 B=0 A=1
  GL STATE NAME="CLEAR" VALUE=7
  GL STATE NAME="BLEND" VALUE=1
  GL STATE NAME="BLENDFUNC" VALUE=2
  GL FULLSCREENPOLY R=0.4 G=0 B=0.6 A=1
  GL STATE NAME="ALPHA" VALUE=0.25
)"));
    auto p = pixel(0, 0), q = pixel(255, 255);
    EXPECT_NEAR(p[0], 153, 1);
    EXPECT_NEAR(p[1], 102, 1);
    EXPECT_NEAR(p[2], 153, 1);
    EXPECT_EQ(p, q);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);  // the finishing step's colour
}

TEST_F(GlCommands, FullScreenPolyKeepsTheCurrentColour) {
    TEST_GL_CONTEXT(256, 256);
    Sequence s = sequenceFromText(oneEvent("  GL STATE NAME=\"ALPHA\" VALUE=0.25\n  GL FULLSCREENPOLY R=1 G=0 B=0 A=1\n"));
    const SequenceEvent& e = s.events[0];
    CommandRun alpha{e, e.commands[0], 0, 0, 0, 0}, poly{e, e.commands[1], 0, 0, 0, 0};
    CommandPass pass{s, s.events[0].commands[1], true};
    runGlCommand(alpha, pass);
    runGlCommand(poly, pass);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1);
    EXPECT_FLOAT_EQ(colour[3], 0.25f);
}

// A layer that adds nothing under its blending is not drawn. Each case runs over a picture of
// many byte values: a case said to change nothing leaves it exactly as a quad drawn for certain in
// the same state does; the others are drawn and change it.
TEST_F(GlCommands, FullScreenPolyThatAddsNothingIsNotDrawn) {
    TEST_GL_CONTEXT(64, 64);
    GLint alphaBits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    glCaps().frameAlpha = alphaBits > 0;
    std::vector<uint8_t> picture(64 * 64 * 4);
    for (size_t i = 0; i < picture.size(); i++) picture[i] = uint8_t(i * 7 + i / 256);
    auto paint = [&] {
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_DEPTH_TEST);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glRasterPos2f(-1, -1);
        glDrawPixels(64, 64, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        glCacheReadBack();
        return testGlReadPixels(0, 0, 64, 64);
    };
    struct Case { int func; float colour[4]; bool unchanged; bool stencil = false; };
    const Case cases[] = {
        {1, {1, 0.85f, 0.7f, 0}, true},        // added with no alpha
        {1, {1, 0.85f, 0.7f, -0.3f}, true},    // alpha clamped to 0
        {0, {0.3f, 0.2f, 0.1f, 0}, true},      // mixed in with no alpha
        {1, {1, 1, 1, 0.004f}, false},         // a little alpha adds a little
        {0, {0.3f, 0.2f, 0.1f, 1}, false},
        {2, {0, 0, 0.01f, 0}, false},
        {3, {0.5f, 0.5f, 0.5f, 0.5f}, false},  // modulated: each pixel scaled
        {4, {1, 1, 1, 0.5f}, false},
        {1, {1, 1, 1, 0}, false, true},        // marks the stencil
    };
    for (const Case& c : cases) {
        char colour[128];
        std::snprintf(colour, sizeof colour, "  GL FULLSCREENPOLY R=%g G=%g B=%g A=%g\n", c.colour[0], c.colour[1],
                      c.colour[2], c.colour[3]);
        const std::string state = std::string(c.stencil ? "  GL STATE NAME=\"STENCIL\" VALUE=0\n" : "") +
                                  "  GL STATE NAME=\"BLEND\" VALUE=1\n  GL STATE NAME=\"BLENDFUNC\" VALUE=" +
                                  std::to_string(c.func) + "\n";
        const std::vector<uint8_t> painted = paint();
        runText(oneEvent(state + colour));
        const std::vector<uint8_t> layered = testGlReadPixels(0, 0, 64, 64);

        // The same state set by hand, and the quad drawn in it for certain.
        static const GLenum kFuncs[5][2] = {{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, {GL_SRC_ALPHA, GL_ONE},
                                            {GL_ONE, GL_ONE}, {GL_DST_COLOR, GL_SRC_COLOR},
                                            {GL_SRC_ALPHA, GL_SRC_COLOR}};
        paint();
        glCacheEnable(GL_BLEND);
        glCacheBlendFunc(kFuncs[c.func][0], kFuncs[c.func][1]);
        glCacheSetEnabled(GL_STENCIL_TEST, c.stencil);
        glCacheStencilFunc(GL_ALWAYS, 1, ~0u);
        glCacheStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        EXPECT_EQ(screenLayerLeavesFrame(glCache(), c.colour, glCaps().frameAlpha), c.unchanged) << colour;
        if (c.unchanged) {
            glCacheColour(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
            renderFullScreenQuad();
            EXPECT_EQ(testGlReadPixels(0, 0, 64, 64), painted) << colour;
            EXPECT_EQ(layered, painted) << colour;
        } else if (!c.stencil) {
            EXPECT_NE(layered, painted) << colour;
        }
        glCacheDisable(GL_STENCIL_TEST);
        glCacheStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        runText(oneEvent("  GL STATE NAME=\"STENCIL\" VALUE=-1\n"));
    }
    glCapsReset();
}

// Runs VIEWPORT commands of one event directly, as one main pass would, and reads the viewport.
std::array<GLint, 4> viewportAfter(const std::string& commands) {
    Sequence s = sequenceFromText(oneEvent(commands));
    SequenceEvent& e = s.events[0];
    for (SequenceCommand& c : e.commands) {
        CommandRun run{e, c, 0, 0, 0, 0};
        CommandPass pass{s, c, true};
        runGlCommand(run, pass);
    }
    std::array<GLint, 4> v;
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

TEST_F(GlCommands, ViewportIsClampedToTextureAndWindowSize) {
    TEST_GL_CONTEXT(1024, 768);
    EXPECT_EQ(viewportAfter("  GL VIEWPORT X=10 Y=10 DX=4000 DY=4000\n"), (std::array<GLint, 4>{10, 10, 1014, 758}));
    glViewport(0, 0, 1024, 768);
    sequenceState().viewportChanged = false;
    textureSettings().maxTextureSize = 256;
    EXPECT_EQ(viewportAfter("  GL VIEWPORT X=10 Y=10 DX=4000 DY=300\n"), (std::array<GLint, 4>{10, 10, 256, 256}));
}

TEST_F(GlCommands, ASecondViewportIsIgnoredUnlessItRestores) {
    TEST_GL_CONTEXT(1024, 768);
    EXPECT_EQ(viewportAfter("  GL VIEWPORT X=10 Y=20 DX=100 DY=50\n  GL VIEWPORT X=1 Y=1 DX=5 DY=5\n"),
              (std::array<GLint, 4>{10, 20, 100, 50}));
    sequenceState().viewportChanged = false;
    glCacheViewport(0, 0, 1024, 768);
    EXPECT_EQ(viewportAfter("  GL VIEWPORT X=10 Y=20 DX=100 DY=50\n  GL VIEWPORT X=1 Y=1 DX=0 DY=5\n"),
              (std::array<GLint, 4>{0, 0, 1024, 768}));
    EXPECT_FALSE(sequenceState().viewportChanged);
}

// A viewport limits the full-screen layer; the pass ends with the full viewport again.
TEST_F(GlCommands, ViewportLimitsDrawingUntilTheFrameEnds) {
    TEST_GL_CONTEXT(256, 256);
    runText(oneEvent(R"(  GL CLEARCOLOR R=0 G=0 B=1 A=1
  GL STATE NAME="CLEAR" VALUE=7
  GL VIEWPORT X=32 Y=16 DX=64 DY=32
  GL FULLSCREENPOLY R=1 G=1 B=0 A=1
)"));
    testOutputPng("sequence/viewport.png", testGlReadFrame(), testGlWidth(), testGlHeight());
    EXPECT_RGB(pixel(32, 16), 255, 255, 0);
    EXPECT_RGB(pixel(95, 47), 255, 255, 0);
    EXPECT_RGB(pixel(31, 16), 0, 0, 255);
    EXPECT_RGB(pixel(255, 255), 0, 0, 255);
    EXPECT_RGB(pixel(96, 47), 0, 0, 255);
    EXPECT_RGB(pixel(32, 48), 0, 0, 255);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], 256);
    EXPECT_EQ(v[3], 256);
}

// A stencil mask drawn through a viewport limits the later layer to that rectangle; the mask
// layer itself draws no colour.
TEST_F(GlCommands, StencilMaskLimitsALaterFullScreenPoly) {
    TEST_GL_CONTEXT(256, 256);
    runText(R"(
end 100
event
  layer 0
  start 0
  length 10
  GL CLEARCOLOR R=0 G=0 B=0 A=1
  GL STATE NAME="CLEAR" VALUE=7
  GL STATE NAME="STENCIL" VALUE=0
  GL VIEWPORT X=16 Y=32 DX=48 DY=16
  GL FULLSCREENPOLY R=1 G=1 B=1 A=1
  GL VIEWPORT X=0 Y=0 DX=0 DY=0
event
  layer 1
  start 0
  length 10
  GL STATE NAME="STENCIL" VALUE=1
  GL FULLSCREENPOLY R=1 G=0 B=0 A=1
  GL STATE NAME="STENCIL" VALUE=-1
)");
    EXPECT_RGB(pixel(16, 32), 255, 0, 0);
    EXPECT_RGB(pixel(63, 47), 255, 0, 0);
    EXPECT_RGB(pixel(15, 32), 0, 0, 0);
    EXPECT_RGB(pixel(64, 40), 0, 0, 0);
    EXPECT_RGB(pixel(20, 48), 0, 0, 0);
    EXPECT_RGB(pixel(100, 100), 0, 0, 0);
    EXPECT_RGB(pixel(250, 250), 0, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    GLboolean mask[4];
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_TRUE(mask[0] && mask[1] && mask[2] && mask[3]);
}

bool stippleBit(const uint8_t* pattern, int x, int y) {
    return (pattern[(y % 32) * 4 + (x % 32) / 8] >> (7 - x % 8)) & 1;
}

// STIPPLE 1 draws the insect figure; STIPPLE -1 draws a new random pattern that stays.
TEST_F(GlCommands, StippleDrawsThePatternAndRandomPatternsStay) {
    TEST_GL_CONTEXT(256, 256);
    const char* draw = R"(  GL CLEARCOLOR R=0 G=0 B=0 A=1
  GL STATE NAME="CLEAR" VALUE=1
  GL STATE NAME="STIPPLE" VALUE=%d
  GL FULLSCREENPOLY R=1 G=1 B=1 A=1
  GL STATE NAME="STIPPLE" VALUE=0
)";
    char buf[512];
    for (int value : {1, -1}) {
        std::snprintf(buf, sizeof buf, draw, value);
        runText(oneEvent(buf));
        const uint8_t* pattern = sequenceState().stipple;
        std::vector<uint8_t> frame = testGlReadPixels(0, 0, 64, 64);
        testOutputPng("sequence/stipple" + std::to_string(value) + ".png", frame, 64, 64);
        int wrong = 0, set = 0;
        for (int y = 0; y < 64; y++)
            for (int x = 0; x < 64; x++) {
                bool lit = frame[(size_t(63 - y) * 64 + x) * 4] == 255;
                wrong += lit != stippleBit(pattern, x, y);
                set += lit;
            }
        EXPECT_EQ(wrong, 0) << value;
        EXPECT_GT(set, 200) << value;
        EXPECT_LT(set, 64 * 64 - 200) << value;
        EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
    }
    EXPECT_NE(sequenceState().stipple[8], 0x03);  // the insect figure is gone for good
    uint8_t random[128];
    std::memcpy(random, sequenceState().stipple, 128);
    runText(oneEvent("  GL STATE NAME=\"STIPPLE\" VALUE=1\n"));
    EXPECT_EQ(std::memcmp(random, sequenceState().stipple, 128), 0);
}

// A grab after a viewport copies the viewport's corner and gives the rest of the pass the full
// viewport back.
TEST_F(GlCommands, GrabCopiesAViewportCornerIntoTheTexture) {
    TEST_GL_CONTEXT(256, 256);
    uint32_t tex = makeTarget("TARGET", 64, 64, 0);
    runText(R"(
end 100
event
  layer 0
  start 0
  length 10
  GL CLEARCOLOR R=0 G=0 B=1 A=1
  GL STATE NAME="CLEAR" VALUE=7
  GL VIEWPORT X=0 Y=0 DX=32 DY=16
  GL FULLSCREENPOLY R=0 G=1 B=0 A=1
  GL GRAB NAME="target" X=48 Y=24 TIMEPOS=-1
event
  layer 1
  start 0
  length 10
  GL STATE NAME="BLEND" VALUE=1
  GL STATE NAME="BLENDFUNC" VALUE=2
  GL FULLSCREENPOLY R=1 G=0 B=0 A=1
)");
    std::vector<uint8_t> t = texturePixels(tex, 64, 64);
    auto texel = [&](int x, int y) { return &t[(size_t(y) * 64 + x) * 4]; };
    EXPECT_RGB(texel(0, 0), 0, 255, 0);
    EXPECT_RGB(texel(31, 15), 0, 255, 0);
    EXPECT_RGB(texel(32, 15), 0, 0, 255);  // grabbed beyond the viewport: the clear colour
    EXPECT_RGB(texel(47, 23), 0, 0, 255);
    EXPECT_RGB(texel(48, 0), 0, 0, 0);     // beyond the grab: untouched
    EXPECT_RGB(texel(0, 24), 0, 0, 0);
    // The later layer covered the whole window, so the viewport was restored by the grab.
    testOutputPng("sequence/grab.png", testGlReadFrame(), testGlWidth(), testGlHeight());
    EXPECT_RGB(pixel(200, 200), 255, 0, 255);
    EXPECT_RGB(pixel(10, 10), 255, 255, 0);
}

TEST_F(GlCommands, GrabOfAnUnknownMaterialDoesNothing) {
    TEST_GL_CONTEXT(256, 256);
    uint32_t tex = makeTarget("TARGET", 16, 16, 7);
    runText(oneEvent("  GL CLEARCOLOR R=1 G=1 B=1 A=1\n  GL STATE NAME=\"CLEAR\" VALUE=1\n"
                     "  GL GRAB NAME=\"TARGE\" X=16 Y=16 TIMEPOS=-1\n"));
    EXPECT_EQ(texturePixels(tex, 16, 16), std::vector<uint8_t>(16 * 16 * 4, 7));
}

// A time grab renders layer 5 as at 12 s into the texture on the first frame only.
TEST_F(GlCommands, TimeGrabRendersOtherLayersOnce) {
    TEST_GL_CONTEXT(256, 256);
    uint32_t tex = makeTarget("GRABBED", 32, 32, 0);
    Sequence s = sequenceFromText(R"(
end 100
event
  layer 0
  start 0
  length 20
  GL CLEARCOLOR R=0 G=0 B=0 A=1
  GL STATE NAME="CLEAR" VALUE=7
  GL GRAB NAME="GRABBED" X=32 Y=32 TIMEPOS=12 RANGE1=5 RANGE2=5
event
  layer 5
  start 12
  length 0
  GL FULLSCREENPOLY R=1 G=0 B=1 A=1
event
  layer 6
  start 12
  length 0
  GL FULLSCREENPOLY R=0 G=1 B=0 A=1
)");
    run(s, 10);
    std::vector<uint8_t> t = texturePixels(tex, 32, 32);
    EXPECT_RGB(&t[0], 255, 0, 255);
    EXPECT_RGB(&t[(32 * 32 - 1) * 4], 255, 0, 255);  // layer 6 is outside the range
    const SequenceParam& timePos = s.events[0].commands[2].params[3];
    ASSERT_EQ(timePos.name, "TIMEPOS");
    EXPECT_EQ(timePos.constant, 0);
    GLint v[4];
    glGetIntegerv(GL_VIEWPORT, v);
    EXPECT_EQ(v[2], 256);
    EXPECT_FALSE(sequenceState().viewportChanged);
    // Later frames grab nothing.
    glBindTexture(GL_TEXTURE_2D, tex);
    std::vector<uint8_t> black(32 * 32 * 4, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 32, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
    run(s, 11);
    EXPECT_EQ(texturePixels(tex, 32, 32), black);
}

// Past the sequence's end the time grab renders at the current tick and grabs every frame.
TEST_F(GlCommands, TimeGrabBeyondTheEndUsesTheCurrentTick) {
    TEST_GL_CONTEXT(256, 256);
    makeTarget("GRABBED", 16, 16, 0);
    Sequence s = sequenceFromText(R"(
end 100
event
  layer 0
  start 0
  length 20
  GL GRAB NAME="GRABBED" X=16 Y=16 TIMEPOS=500 RANGE1=1 RANGE2=1
)");
    run(s, 10);
    EXPECT_FLOAT_EQ(s.events[0].commands[0].params[3].constant, 500);
}

TEST_F(GlCommands, CopyToTextureLimitsTheSizeToTheLargestTexture) {
    TEST_GL_CONTEXT(256, 256);
    uint32_t tex = makeTarget("T", 16, 16, 0);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    textureSettings().maxTextureSize = 8;
    copyToTexture(0, 0, 64, 64, tex);
    std::vector<uint8_t> t = texturePixels(tex, 16, 16);
    EXPECT_RGB(&t[(7 * 16 + 7) * 4], 255, 0, 0);
    EXPECT_RGB(&t[(8 * 16 + 8) * 4], 0, 0, 0);
    while (glGetError() != GL_NO_ERROR) {}
    copyToTexture(0, 0, -5, 4, tex);  // negative sizes count as huge and are cut to the limit
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
