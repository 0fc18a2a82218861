// The material stages on real pixels: each combination of switches drawn once and compared with
// its golden image, with the GL state after drawObject checked against the state before it.
#include <gtest/gtest.h>

#include <functional>

#include "render/back/object_draw.h"
#include "render/render.h"
#include "render/back/scene_passes.h"
#include "render/scene_test_util.h"
#include "support/golden.h"
#include "texture/texture.h"

namespace {

// Compares the object drawing's pixels with golden images and the GL state it leaves with the
// state it found. Each table row supplies a function that switches material features on for a
// freshly loaded ball, plus the two capability switches to draw it under. The main test renders a
// whole scene frame first, because the direct drawObject call that follows uses the view this
// frame leaves in renderState(). The other tests cover an object with no stage at all and one
// whose reflection is the first thing it draws.
constexpr int W = 96, H = 72;

const char* kBall = R"(
ambient 0.15 0.15 0.15
mesh BALL
  sphere 1.6 24 16
light KEY 4 -5 4 1 0.9 0.8
camera CAM 0 -6 0.5 0 0 0
)";

// The state drawObject promises to give back, and what the stages touch besides.
struct GlSnapshot {
    // Slots 0 to 9 follow the order of the capability list in snapshot(), 10 is the depth write
    // mask and 11 is 2D texturing on unit 1. A new capability in that list shifts the last two and
    // needs larger arrays and loop bounds here.
    GLboolean flags[12];
    GLint ints[10];
    GLfloat colour[4], lineWidth;
    // Floats are compared exactly: both snapshots read back stored state, so a value that was
    // given back has no rounding to allow for.
    bool operator==(const GlSnapshot& o) const {
        for (int i = 0; i < 12; i++)
            if (flags[i] != o.flags[i]) return false;
        for (int i = 0; i < 10; i++)
            if (ints[i] != o.ints[i]) return false;
        for (int i = 0; i < 4; i++)
            if (colour[i] != o.colour[i]) return false;
        return lineWidth == o.lineWidth;
    }
};

GlSnapshot snapshot() {
    // Nothing is initialised here, so every slot must be filled below (10 + 1 + 1 flags, 5 + 2 + 1
    // + 1 + 1 ints), or the comparison would read garbage.
    GlSnapshot s;
    const GLenum caps[] = {GL_LIGHTING, GL_TEXTURE_2D, GL_TEXTURE_1D, GL_BLEND, GL_FOG, GL_TEXTURE_GEN_S,
                           GL_TEXTURE_GEN_T, GL_COLOR_ARRAY, GL_LINE_SMOOTH, GL_CULL_FACE};
    for (int i = 0; i < 10; i++) s.flags[i] = glIsEnabled(caps[i]);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &s.flags[10]);
    // Texture enables belong to the active unit, so unit 1 has to be selected for its own flag.
    // Going back to unit 0 makes the environment mode read further down unit 0's.
    selectUnit(1);
    s.flags[11] = glIsEnabled(GL_TEXTURE_2D);
    selectUnit(0);
    const GLenum ints[] = {GL_BLEND_SRC, GL_BLEND_DST, GL_CULL_FACE_MODE, GL_ACTIVE_TEXTURE, GL_CLIENT_ACTIVE_TEXTURE};
    for (int i = 0; i < 5; i++) glGetIntegerv(ints[i], &s.ints[i]);
    // This query returns two values, front and back, so it can't go through the loop above, which
    // has one slot for each name.
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    s.ints[5] = modes[0], s.ints[6] = modes[1];
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &s.ints[7]);
    // The texture coordinate array is enabled per client unit, a selector separate from the one
    // for texture enables.
    selectClientUnit(1);
    s.ints[8] = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    selectClientUnit(0);
    s.ints[9] = glIsEnabled(GL_TEXTURE_COORD_ARRAY);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
    return s;
}

struct Textures {
    int32_t base, env, gloss, bump1, bump2, toon;
};

Textures makeTextures() {
    const uint8_t white[4] = {255, 255, 255, 255}, red[4] = {210, 50, 40, 255}, sky[4] = {90, 160, 255, 255},
                  gold[4] = {255, 200, 60, 255}, shiny[4] = {255, 255, 255, 40}, dull[4] = {60, 200, 90, 230},
                  hi[4] = {200, 200, 200, 255}, lo[4] = {60, 60, 60, 255};
    Textures t;
    t.base = checkerTexture(64, 64, 16, white, red);
    t.env = checkerTexture(64, 64, 8, sky, gold);
    // The two colours differ in alpha as well, 40 against 230, so the pattern also shows where
    // only the gloss map's alpha is used.
    t.gloss = checkerTexture(64, 64, 32, shiny, dull);
    // The second bump map is the first with its two greys swapped.
    t.bump1 = checkerTexture(64, 64, 4, hi, lo);
    t.bump2 = checkerTexture(64, 64, 4, lo, hi);
    t.toon = makeToonRamp(0.9f, 0.4f, 0.2f);
    return t;
}

struct StageCase {
    // Also the end of the golden image's name, so renaming a case means renaming its golden.
    const char* name;
    std::function<void(SceneObject&, const Textures&)> set;
    // Rows that leave these out run with both capabilities on.
    bool dot3 = true, multitexture = true;
};

void texturedOn(SceneObject& o, const Textures& t) {
    o.textured = 1;
    o.textureMap = t.base;
}
void envOn(SceneObject& o, const Textures& t) {
    o.envMapped = 1;
    o.envTexture = t.env;
    o.envEnvMode = GL_REPLACE;
}
void bumpOn(SceneObject& o, const Textures& t) {
    o.bumpMapped = 1;
    o.bumpTexture1 = t.bump1;
    o.bumpTexture2 = t.bump2;
    o.bump1EnvMode = o.bump2EnvMode = GL_REPLACE;
    // The per-vertex arrays are sized by hand, since bump mapping is switched on only after the
    // mesh was loaded. The second coordinates start as a copy of the first, that is, with no
    // offset.
    o.texCoords2 = o.texCoords;
    o.tangents.assign(size_t(o.vertexCount), Vector3{1, 0, 0});
    o.binormals.assign(size_t(o.vertexCount), Vector3{0, 1, 0});
    o.bumpLightColours.assign(size_t(o.vertexCount), Vector3{});
}
void toonOn(SceneObject& o, const Textures& t) {
    o.toon = 1;
    o.textured = 0;
    o.toonTexture = t.toon;
    o.toonEnvMode = GL_MODULATE;
    // Only u runs along the ramp, so v is held at 0 for every vertex.
    for (TexCoord2& c : o.texCoords) c.v = 0;
}
void glossOn(SceneObject& o, const Textures& t) {
    o.glossMapped = 1;
    o.glossTexture = t.gloss;
    o.glossEnvMode = GL_MODULATE;
}

// Rows with the same setter and different switches draw one material by different routes:
// bump_dot3, bump_emboss and bump_two_pass differ only in the two flags at the end.
const StageCase kStageCases[] = {
    {"base", texturedOn},
    {"base_env", [](SceneObject& o, const Textures& t) { texturedOn(o, t), envOn(o, t); }},
    {"base_env_two_pass", [](SceneObject& o, const Textures& t) { texturedOn(o, t), envOn(o, t); }, true, false},
    {"env", [](SceneObject& o, const Textures& t) { o.textured = 0, envOn(o, t); }},
    {"env_linear", [](SceneObject& o, const Textures& t) {
         o.textured = 0, envOn(o, t);
         o.envLinear = 1;
         o.envPlaneS[0] = 0.5f, o.envPlaneT[2] = 0.5f;
     }},
    {"gloss_env", [](SceneObject& o, const Textures& t) { o.textured = 0, envOn(o, t), glossOn(o, t); }},
    {"gloss_env_blended", [](SceneObject& o, const Textures& t) { o.textured = 0, envOn(o, t), glossOn(o, t); }, true,
     false},
    {"bump_dot3", [](SceneObject& o, const Textures& t) { texturedOn(o, t), bumpOn(o, t); }},
    {"bump_emboss", [](SceneObject& o, const Textures& t) { texturedOn(o, t), bumpOn(o, t); }, false, true},
    {"bump_two_pass", [](SceneObject& o, const Textures& t) { texturedOn(o, t), bumpOn(o, t); }, false, false},
    {"bump_env", [](SceneObject& o, const Textures& t) { o.textured = 0, bumpOn(o, t), envOn(o, t); }},
    {"toon", toonOn},
    {"toon_env", [](SceneObject& o, const Textures& t) { toonOn(o, t), envOn(o, t); }},
    {"outline", [](SceneObject& o, const Textures&) { o.textured = 0, o.silhouetteWidth = 3; }},
    {"textured_outline", [](SceneObject& o, const Textures& t) {
         texturedOn(o, t);
         o.silhouetteWidth = 2, o.silhouetteSmooth = 1;
     }},
};

}  // namespace

TEST(MaterialStages, EachCombinationAgainstItsGoldenWithTheStateGivenBack) {
    TEST_GL_CONTEXT(W, H);
    beginSceneFrame(W, H);
    const Textures textures = makeTextures();
    // The same colour as the clear colour below, so that litPixels leaves the background out of
    // its count.
    const uint8_t grey[3] = {40, 40, 60};
    for (const StageCase& c : kStageCases) {
        SCOPED_TRACE(c.name);
        beginSceneFrame(W, H, 40 / 255.0f, 40 / 255.0f, 60 / 255.0f);
        // Both switches are set for every case, so none inherits those of the row before.
        glCapsSetDot3(c.dot3);
        glCapsSetMultitexture(c.multitexture);
        Scene3D s = sceneFromDescription(kBall);
        SceneObject& o = s.objects[0];
        c.set(o, textures);
        renderScene3D(s, 10, 9);
        EXPECT_EQ(cacheDisagreement(), "");  // after a whole scene frame too
        // Again straight through drawObject, over the same place, between two state snapshots.
        Vector3 lights[MAX_SCENE_LIGHTS];
        objectLightPositions(s, 0, 10, {}, lights);
        glPushMatrix();
        // An unusual colour, so that a stage leaving plain white behind shows up as a difference.
        // It is set through the cache to keep the cache in step with the GL.
        glCacheColour(0.3f, 0.6f, 0.9f, 1);
        const GlSnapshot before = snapshot();
        drawObject(s, 0, renderState().view, currentModelview(), 10, lights);
        const GlSnapshot after = snapshot();
        EXPECT_EQ(cacheDisagreement(), "");  // the cache followed every change the stages made
        // This goes past the cache, so it has to come after the disagreement check.
        glColor4f(1, 1, 1, 1);
        glPopMatrix();
        EXPECT_TRUE(before == after);
        // The frame holds both drawings, the scene's and the direct one over it, and so does the
        // golden.
        std::vector<uint8_t> frame = testGlReadFrame();
        EXPECT_GT(litPixels(frame, grey), 600);
        EXPECT_EQ(goldenCompare(std::string("scene_stage_") + c.name, frame, W, H, 3, 6), "");
    }
    // The switches outlive this test; setting them here keeps later tests independent of which row
    // comes last.
    glCapsSetDot3(true);
    glCapsSetMultitexture(true);
}

TEST(MaterialStages, AnObjectWithNoStageDrawsNothing) {
    TEST_GL_CONTEXT(W, H);
    beginSceneFrame(W, H);
    Scene3D s = sceneFromDescription(kBall);
    s.objects[0].textured = 0;
    renderScene3D(s, 0, 0);
    EXPECT_EQ(litPixels(testGlReadFrame()), 0);
    EXPECT_EQ(frameStats().objectsDrawn, 1);  // it was in view and counted
}

// A textured object with a gloss map and a reflection has no base stage, so its reflection is
// the first thing it draws: it must send its own arrays, not draw with those of the object
// before it (here one of 24 vertices, behind the camera, before a ball of 425).
TEST(MaterialStages, TexturedGlossReflectionDrawsWithItsOwnArrays) {
    TEST_GL_CONTEXT(W, H);
    beginSceneFrame(W, H);
    const Textures textures = makeTextures();
    auto draw = [&](bool chipFirst, const char* png) {
        Scene3D s = sceneFromDescription(std::string("mesh CHIP\n  box 0.2 0.2 0.2\n") + kBall);
        SceneObject& chip = s.objects[0];
        // The camera stands at y = -6 and looks towards the origin, so a chip moved to about y =
        // -20 is behind it.
        for (Vector3& p : chip.positions) p.y -= 20;
        chip.cullEnabled = 0;  // sent to the GL though nothing of it shows
        chip.textured = 1;
        SceneObject& ball = s.objects[1];
        // The ball has 25 x 17 = 425 vertices against the chip's 24, so drawing it with the chip's
        // arrays could not pass for the right picture.
        EXPECT_GT(ball.vertexCount, 10 * chip.vertexCount);
        ball.textured = 1;  // as an object without a bare TEXTUREMAP line keeps it
        envOn(ball, textures);
        glossOn(ball, textures);
        // The chip stays in the scene and is only marked as a dummy, so the ball keeps index 1 and
        // both runs load the same description.
        if (!chipFirst) chip.dummy = 1;
        beginSceneFrame(W, H);
        renderScene3D(s, 10, 9);
        std::vector<uint8_t> frame = testGlReadFrame();
        testOutputPng(std::string("scene/") + png + ".png", frame, W, H);
        return frame;
    };
    const std::vector<uint8_t> alone = draw(false, "gloss_textured_alone");
    const std::vector<uint8_t> after = draw(true, "gloss_textured_after_chip");
    // Without this, two equally empty frames would pass the comparison below.
    EXPECT_GT(litPixels(alone), 1500);  // the reflection of the ball
    int differ = 0;
    // Counts bytes, not pixels; differences of up to 2 are let through as rounding.
    for (size_t i = 0; i < alone.size(); i++) differ += std::abs(alone[i] - after[i]) > 2;
    EXPECT_EQ(differ, 0);
}
