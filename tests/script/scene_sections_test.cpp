// The scene sections of the scene script: the "3DS" keys, the deferred object set-up, and the
// OBJS and LIGHTS settings, on scenes made in memory from make3ds descriptions.
#include <gtest/gtest.h>

#include <map>

#include "geometry/scene3d.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"
#include "pack/report.h"
#include "render/particles.h"
#include "script/material.h"
#include "script/scene_sections.h"
#include "script/script.h"
#include "script/script_sections.h"
#include "support/flex_scene.h"
#include "support/gl_context.h"

namespace {

// The descriptions are compiled to 3DS bytes in memory, so these tests need no model files. The
// names are picked for partial matching: FIRE finds FIRE1 and FIRE2 but not ICE, C finds CUBE and
// CONE but not TUBE, and L finds all three lights of ROW. Renaming a mesh or light changes what
// the script lines below select.
const std::map<std::string, std::string> kModels = {
    {"ONE.3DS", "mesh BALL\n sphere 1 8 6\nlight LAMP 0 0 5 0.8 0.2 0.5\n"},
    {"THREE.3DS", "mesh SHAPEA\n box 1 1 1\nmesh SHAPEB\n origin 1 0 0\n box 1 1 1\nmesh SHAPEC\n box 2 2 2\n"
                  "light FIRE1 1 0 0 1 0.5 0\nlight FIRE2 -1 0 0 0 0.5 1\nlight ICE 0 3 0 0 0 1\n"},
    {"ROW.3DS", "mesh CUBE\n box 1 1 1\nmesh CONE\n box 1 1 2\nmesh TUBE\n box 1 2 1\n"
                "light LA 0 0 1 1 1 1\nlight LB 0 0 2 1 1 1\nlight LC 0 0 3 1 1 1\n"},
    {"STAGE.3DS", "mesh FLOOR\n box 4 4 0.1\nlight KEY 0 0 5 1 1 1\nlight RIM 3 0 2 1 1 1\nlight FILL -3 0 2 1 1 1\n"
                  "light HIDDEN 0 3 2 1 1 1\ncamera CAM 0 -8 3 0 0 0\n"},
};

// Stands in for reading from disk. A name that is not in kModels reaches the 3DS loader as an
// empty byte vector, so the scene code still sees a load attempt for it.
void loadModel(const std::string& file, Scene3D& scene) {
    auto it = kModels.find(file);
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes;
    if (it != kModels.end()) bytes = compile3dsDescription(it->second, file, errors);
    load3dsSceneFromBytes(bytes, file, scene);
}

class SceneScript : public testing::Test {
protected:
    // The lists and states are shared by the whole process, so each test has to start by emptying
    // them. ObjectSettings also calls this by hand between its cases, so it must work on top of a
    // scene that is already loaded.
    void SetUp() override {
        sceneListReset();
        terrainListReset();
        sceneSectionsReset();
        reportReset();
        reportState().toStandardError = false;
        // Put in after sceneSectionsReset, because the loader is part of the state that call
        // resets.
        sceneSectionsState().meshLoader = loadModel;
        // The fields used here are name, translucent flag and texture number. The numbers 11, 12
        // and 13 are not real GL textures, just distinct values the tests can recognise. LAST has
        // to stay at the end, since an unknown PARSYS material falls back to the last entry.
        materialList().items = {{"STONE", 0, 11, 64, 64}, {"GLASS", 1, 12, 64, 64}, {"LAST", 0, 13, 64, 64}};
    }
    void TearDown() override {
        reportState().toStandardError = true;
        sceneSectionsReset();
        materialList().items.clear();
    }
    // Script lines end in CR LF.
    void load(const std::string& lines) {
        std::string text;
        // Tests write plain \n and each one becomes CR LF here, so the line numbers in the
        // expectations are found by counting the \n in the script text.
        for (char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        loadScenesFromText(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           "SCRIPT.INI");
    }
    Scene3D& scene(size_t i = 0) { return sceneList()[i]; }
    SceneObject& object(const std::string& name, size_t sceneIndex = 0) {
        for (SceneObject& o : scene(sceneIndex).objects)
            if (o.name == name) return o;
        // The function returns a reference, so after recording the failure it hands back the first
        // object and the test goes on. That needs a scene with at least one object.
        ADD_FAILURE() << name;
        return scene(sceneIndex).objects[0];
    }
};

}  // namespace

TEST_F(SceneScript, SceneKeys) {
    load("[3DS]\nAMBIENT = 1, 1, 1\nFOG = 1, 0, 0, 0.2, 3, 30\n"  // before any scene: nothing
         "SCENENAME = ONE.3DS\nAMBIENT = 0.5, 0.5\nFOG = 1, 2, 3, 4, 5\nSHADOW = 1\nSHADOWSTRENGTH = 0.7\n"
         "[3DS]\nSCENENAME = THREE.3DS\nAMBIENT\nFOG = 0.1, 0.2, 0.3, 0.4, 5, 40\nADDSHADOW = 1\n");
    // An assert and not an expect, because the lines below index both scenes.
    ASSERT_EQ(sceneCount(), 2);
    EXPECT_EQ(scene(0).name, "ONE.3DS");
    EXPECT_EQ(scene(0).ambient[0], 0);  // the file's ambient; the two-value line was ignored
    EXPECT_EQ(scene(0).lightingOn, 1);
    // FOG needs six values. The line with five is passed over whole, so fog stays off instead of
    // being half set.
    EXPECT_EQ(scene(0).fogOn, 0);
    EXPECT_EQ(scene(0).shadowsOn, 1);
    EXPECT_FLOAT_EQ(scene(0).shadowStrength, 0.7f);
    // AMBIENT with no values at all is a valid line of its own and turns the lighting off, unlike
    // the two-value line of the first scene, which left lightingOn at 1.
    EXPECT_EQ(scene(1).lightingOn, 0);
    EXPECT_EQ(scene(1).fogOn, 1);
    // In the six values 0.1, 0.2, 0.3, 0.4, 5, 40 the fourth is the density and the sixth the end
    // of the fog.
    EXPECT_FLOAT_EQ(scene(1).fogDensity, 0.4f);
    EXPECT_FLOAT_EQ(scene(1).fogEnd, 40);
    EXPECT_EQ(scene(1).shadowPerLight, 1);
}

TEST_F(SceneScript, MorphWithOneAndThreeObjects) {
    load("[3DS]\nSCENENAME = ONE.3DS\nMORPH = 100\n[3DS]\nSCENENAME = THREE.3DS\nMORPH = 250, 2, 2, 2\n");
    EXPECT_EQ(scene(0).objects.size(), 1u);
    // A scene with a single mesh has nothing to morph to, so MORPH = 100 leaves the period at 0
    // and makes no frames.
    EXPECT_EQ(scene(0).objects[0].morphPeriod, 0);
    EXPECT_EQ(scene(0).objects[0].frameCount, 0);
    // The three meshes are folded into one object with three frames, so the object list shrinks
    // from three to one.
    ASSERT_EQ(scene(1).objects.size(), 1u);
    const SceneObject& m = scene(1).objects[0];
    EXPECT_EQ(scene(1).objectCount, 1);
    EXPECT_EQ(m.morphPeriod, 250);
    ASSERT_EQ(m.frameCount, 3);
    // The third shape is twice the first, all scaled by two; the bounds hold all three.
    EXPECT_FLOAT_EQ(m.frames[2][0].x, 2 * m.frames[0][0].x);
    // The largest box has size 2, so it reaches 1 from its middle, and the scale of two makes that
    // 2.0.
    EXPECT_FLOAT_EQ(m.bounds.corner[7].x, 2.0f);
    // A morph pairs vertices by index, so each frame needs exactly as many as the object has.
    EXPECT_EQ(m.frames[2].size(), size_t(m.vertexCount));
}

TEST_F(SceneScript, ParticleSystemsOnLightsAndFree) {
    // These 17 values follow the first five, which makes the 22 a PARSYS line takes. They begin
    // with the emitter position 1, 2, 3. The particle count is 50, the life 30, the random life 10
    // and the size 0.2, and the last value is the fade mode.
    const std::string rest = ", 1, 2, 3, 0, 0, 1, 0, 0, -0.1, 50, 30, 10, 0.2, 0.1, 0.05, 0, 1";
    load("[3DS]\nSCENENAME = THREE.3DS\nPARSYS = FIRE, STONE, ?, 0.5, ?" + rest + "\nPARSYS = SMOKE, NOSUCH, 1, 1, 1" +
         rest + "\n");
    Scene3D& s = scene();
    // FIRE matches two lights and gives one system for each, and SMOKE matches none and gives one
    // free system, so 2 + 1 = 3.
    ASSERT_EQ(s.particleSystemCount, 3);
    EXPECT_EQ(s.particleSystems[0].name, "FIRE1");
    EXPECT_EQ(s.particleSystems[1].name, "FIRE2");
    EXPECT_FLOAT_EQ(s.particleSystems[0].colour[0], 1.0f);  // "?" is the light's red
    EXPECT_FLOAT_EQ(s.particleSystems[1].colour[2], 1.0f);
    // A system on a light takes the position of that light, here x = -1 for FIRE2. The 1, 2, 3 of
    // the line counts only for a free system, as the check on SMOKE shows.
    EXPECT_FLOAT_EQ(s.particleSystems[1].emitterPos.x, -1.0f);
    EXPECT_EQ(s.particleSystems[0].texture, 11);
    EXPECT_EQ(s.particleSystems[0].particleCount, 50);
    EXPECT_EQ(s.particleSystems[0].fadeMode, 1);
    EXPECT_EQ(s.particleSystems[2].name, "SMOKE");  // free: no light is called SMOKE
    EXPECT_FLOAT_EQ(s.particleSystems[2].emitterPos.x, 1.0f);
    EXPECT_EQ(s.particleSystems[2].texture, 13);  // unknown material: the last one
    EXPECT_EQ(reportState().errors, 1);  // the material; a free system without "?" is meant as one
    EXPECT_EQ(reportState().warnings, 0);
}

// "?" takes a light's colour; a free system's colours are numbers, so "?" there ends loading as
// any invalid number does, after the line says that no light matched. No system is added.
TEST_F(SceneScript, FreeParticleSystemWithAQuestionMarkColourIsAnInvalidNumber) {
    const std::string rest = ", 1, 2, 3, 0, 0, 1, 0, 0, -0.1, 50, 30, 10, 0.2, 0.1, 0.05, 0, 1";
    try {
        load("[3DS]\nSCENENAME = THREE.3DS\nPARSYS = SPARK, STONE, 1, ?, 1" + rest + "\n");
        // Reached only when load throws nothing. Without this line the test would pass in that
        // case too.
        ADD_FAILURE() << "loading went on";
    } catch (const ScriptNumberError& e) {
        EXPECT_STREQ(e.what(), "\"?\" is an invalid float");
        EXPECT_EQ(e.lineNumber, 3);
    }
    // The message is recorded before the number is read, so it is still there after the exception
    // has ended the load.
    ASSERT_EQ(reportState().entries.size(), 1u);
    EXPECT_EQ(reportState().entries[0].text,
              "PARSYS: no light of scene THREE.3DS has \"SPARK\" in its name, so the line makes one free system, "
              "whose colours are numbers (\"?\" takes the colour of a light)");
    EXPECT_EQ(scene().particleSystemCount, 0);
    EXPECT_TRUE(scene().particleSystems.empty());
}

// A light without flare textures draws its flare as untextured squares: said once per light,
// after loading, for the scenes that draw flares (a camera, not a terrain's) and flares that show.
TEST_F(SceneScript, LightsWhoseFlaresWouldDrawUntexturedAreWarnedOnce) {
    // KEY gets both textures and HIDDEN has size 0, so neither is warned about. RIM gets only its
    // first texture, which leaves the glow bare, and FILL has no TEXTUREMAP line, which leaves
    // both streaks and glow bare. THREE.3DS has no camera, so its three lights stay out of the
    // list.
    load("[3DS]\nSCENENAME = STAGE.3DS\n[LIGHTS]\nCURRENTLIGHT = KEY\nTEXTUREMAP = STONE, GLASS\n"
         "CURRENTLIGHT = RIM\nTEXTUREMAP = STONE, NOSUCH\nCURRENTLIGHT = HIDDEN\nSIZE = 0\nCURRENTLIGHT = FILL\nSIZE = 2\n"
         "PULSATE = 1, 2, 0.5\n[3DS]\nSCENENAME = THREE.3DS\n");
    std::vector<std::string> warnings;
    // The unknown material NOSUCH is in the same list as an error, so the entries are filtered by
    // level before the comparison.
    for (const ReportEntry& e : reportState().entries)
        if (e.level == ReportLevel::Warning) warnings.push_back(std::to_string(e.line) + " " + e.text);
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "2 light RIM of scene STAGE.3DS: no TEXTUREMAP line of a LIGHTS section gives its flare's "
                            "glow a texture, so it draws as an untextured square (SIZE = 0 hides the flare)",
                            "2 light FILL of scene STAGE.3DS: no TEXTUREMAP line of a LIGHTS section gives its flare's "
                            "streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)"}));
    EXPECT_EQ(reportState().errors, 1);  // the missing material
}

// A pool or a life past what the player holds is cut, and the line says so.
TEST_F(SceneScript, ParticleSystemsBeyondTheCapsAreReported) {
    load("[3DS]\nSCENENAME = ONE.3DS\nPARSYS = SMOKE, STONE, 1, 1, 1, 0, 0, 1, 0, 0, -0.1, 0, 0, 0, 70000, 999999, "
         "5, 0.2, 0.1, 0.05, 0, 1\n");
    ASSERT_EQ(scene().particleSystemCount, 1);
    // Only the pool is cut and the system is still made: 70000 asked for, 65536 kept.
    EXPECT_EQ(scene().particleSystems[0].particleCount, PARTICLE_MAX_POOL);
    ASSERT_EQ(reportState().entries.size(), 2u);
    // The life is judged by its sum with the random part: 999999 + 5 = 1000004, which is over
    // 1000000 although 999999 alone is not.
    EXPECT_EQ(reportState().entries[0].text, "PARSYS: particle count 70000 is more than 65536; using 65536");
    EXPECT_EQ(reportState().entries[1].text,
              "PARSYS: life 999999 and random life 5 add up to more than 1000000 steps; the lives are held at 1000000");
}

TEST_F(SceneScript, SetUpRunsWhenTheNextSceneStartsAndForEveryScene) {
    // Whether the set-up had run in time can only be seen in the middle of loading, so the loader
    // notes it here at the moment THREE.3DS is asked for. After load the answer would be yes in
    // either order.
    bool firstWasSetUp = false;
    sceneSectionsState().meshLoader = [&](const std::string& file, Scene3D& s) {
        // The deferred set-up leaves cullEnabled at 1, which makes it a handy mark that the set-up
        // has run on an object.
        if (file == "THREE.3DS") firstWasSetUp = sceneList()[0].objects[0].cullEnabled == 1;
        loadModel(file, s);
    };
    // The empty [3DS] section in the middle must neither add a scene nor upset the set-up of the
    // first one. ROW.3DS is the last scene, so no later scene starts its set-up and the end of
    // loading has to do it.
    load("[3DS]\nSCENENAME = ONE.3DS\n[OBJS]\nCURRENTOBJ = BALL\nSHADOW = 1\n[3DS]\n[3DS]\nSCENENAME = THREE.3DS\n"
         "SCENENAME = ROW.3DS\n[OBJS]\nCURRENTOBJ = CU\nBUMPMAP = STONE, GLASS\n");
    EXPECT_TRUE(firstWasSetUp);
    // The edge list comes from SHADOW = 1. It is built in the set-up, so it is there only if the
    // OBJS settings were known before the set-up ran.
    EXPECT_GT(object("BALL").edgeCount, 0);
    // Two scenes in one section: the earlier one is set up too.
    EXPECT_EQ(scene(1).objects[0].cullEnabled, 1);
    const SceneObject& cube = object("CUBE", 2);
    EXPECT_EQ(cube.cullEnabled, 1);
    // BUMPMAP needs a second set of texture coordinates and a tangent for each vertex.
    EXPECT_EQ(cube.texCoords2.size(), size_t(cube.vertexCount));
    EXPECT_EQ(cube.tangents.size(), size_t(cube.vertexCount));
}

// One OBJS line after "CURRENTOBJ = C" on scene ROW (CUBE, CONE, TUBE) and what it leaves.
struct ObjectCase {
    const char* lines;
    // Called once with CUBE and once with CONE, so a check must hold for either mesh and may not
    // depend on a vertex count of its own.
    std::function<void(const SceneObject&)> check;
};

TEST_F(SceneScript, ObjectSettings) {
    TEST_GL_CONTEXT(64, 64);  // TOON makes a ramp texture
    const ObjectCase cases[] = {
        {"COPY = 2, 0.5, 3", [](const SceneObject& o) {
             EXPECT_EQ(o.copyCount.x, 2);
             EXPECT_EQ(o.copySpacing.x, 0.5f);
             // The values go in pairs of count and spacing for each axis. The 3 has no spacing
             // after it, so no copies are made along y.
             EXPECT_EQ(o.copyCount.y, 0);
             EXPECT_EQ(o.copyTextureSpread, 0);
         }},
        {"COPY = 1, 1, 2, 2, 3, 3, 1", [](const SceneObject& o) {
             EXPECT_EQ(o.copyCount.z, 3);
             EXPECT_EQ(o.copyTextureSpread, 1);
         }},
        {"TEXTUREMAP = GLASS\nTOON = 1, 0.5, 0", [](const SceneObject& o) {
             EXPECT_EQ(o.toon, 1);
             // TOON and TEXTUREMAP share the texture coordinates, so the later line wins. Here
             // TOON comes last, turns plain texturing off and sets v to 0 throughout. The next
             // case has the opposite order.
             EXPECT_EQ(o.textured, 0);
             EXPECT_NE(o.toonTexture, 0);
             EXPECT_EQ(o.blended, 1);  // GLASS is translucent
             for (const TexCoord2& t : o.texCoords) EXPECT_EQ(t.v, 0);
         }},
        {"TOON = 1, 0.5, 0, ONE, SRCC\nTEXTUREMAP = STONE, REPLACE", [](const SceneObject& o) {
             EXPECT_EQ(o.toon, 0);
             EXPECT_EQ(o.textured, 1);
             EXPECT_EQ(o.textureMap, 11);
             EXPECT_EQ(o.textureEnvMode, GL_REPLACE);
             // TEXTUREMAP switches toon off but leaves the blend factors of the earlier TOON line
             // in place.
             EXPECT_EQ(o.toonBlendSrc, GL_ONE);
             EXPECT_EQ(o.toonBlendDst, GL_SRC_COLOR);
         }},
        {"FLEX = BBOX", [](const SceneObject& o) {
             // FLEX has two forms. With the single word BBOX it sets the box mode and does not
             // make the object flexible, which takes the form with eleven numbers.
             EXPECT_EQ(o.flexible, 0);
             EXPECT_EQ(o.flexBoxMode, 1);
         }},
        {"FLEX = 1, 2, 3, 4, 5, 0, 0, -1, 0.2, 0.5, 3", [](const SceneObject& o) {
             EXPECT_EQ(o.flexible, 1);
             EXPECT_EQ(o.flexValues[7], -1);
             EXPECT_EQ(o.flexValues[10], 3);
         }},
        {"REFRACTMAP = GLASS, 0.02\nGLOSSMAP = STONE", [](const SceneObject& o) {
             EXPECT_EQ(o.refractive, 1);
             EXPECT_EQ(o.refractTexture, 12);
             // With no mode named, a refraction map gets GL_REPLACE and a gloss map GL_MODULATE.
             EXPECT_EQ(o.refractEnvMode, GL_REPLACE);
             EXPECT_FLOAT_EQ(o.refractStrength, 0.02f);
             EXPECT_EQ(o.glossMapped, 1);
             EXPECT_EQ(o.glossEnvMode, GL_MODULATE);
         }},
        {"ENVMAP = LAST, LINEAR, 1, 0, 0, 0, 1", [](const SceneObject& o) {
             EXPECT_EQ(o.envMapped, 1);
             EXPECT_EQ(o.envTexture, 13);
             EXPECT_EQ(o.envLinear, 0);  // seven values: the planes are not read
         }},
        {"ENVMAP = LAST, LINEAR, 1, 0, 0, 0, 1, 0", [](const SceneObject& o) {
             EXPECT_EQ(o.envLinear, 1);
             // The six numbers after LINEAR are two planes of three, 1, 0, 0 and 0, 1, 0, so the
             // middle value of the second is 1.
             EXPECT_EQ(o.envPlaneT[1], 1);
         }},
        {"BLENDFUNC = DSTC, ONEM\nSILHOUETTE = 3, 1\nSURFACE = 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.25",
         [](const SceneObject& o) {
             EXPECT_EQ(o.blended, 1);
             EXPECT_EQ(o.blendSrc, GL_DST_COLOR);
             EXPECT_EQ(o.blendDst, GL_ONE_MINUS_SRC_ALPHA);
             EXPECT_EQ(o.silhouetteWidth, 3);
             EXPECT_EQ(o.silhouetteSmooth, 1);
             EXPECT_FLOAT_EQ(o.surface[9], 0.25f);
         }},
        {"VERTEXFX = 60", [](const SceneObject& o) {
             EXPECT_EQ(o.frameCount, MAX_MORPH_FRAMES);  // stops at the limit
             EXPECT_EQ(o.frames[49].size(), size_t(o.vertexCount));
         }},
    };
    for (const ObjectCase& c : cases) {
        // The fixture prepares once per test and not once per case. Without this call the scenes
        // would pile up and object() would go on looking in the scene of the first case.
        SetUp();
        load(std::string("[3DS]\nSCENENAME = ROW.3DS\n[OBJS]\nCURRENTOBJ = C\n") + c.lines + "\n");
        SCOPED_TRACE(c.lines);
        c.check(object("CUBE"));
        c.check(object("CONE"));
        // The sum is 0 only if none of the three settings reached TUBE, whose name does not match
        // C.
        EXPECT_EQ(object("TUBE").toon + object("TUBE").refractive + object("TUBE").envMapped, 0);
    }
}

TEST_F(SceneScript, LightSettingsAndPulsePhases) {
    load("[3DS]\nSCENENAME = ROW.3DS\n[LIGHTS]\nCURRENTLIGHT = L\nPULSATE = 0.5, 10, 0.3\nSIZE = 2\n"
         "TEXTUREMAP = STONE, NOSUCH\n[LIGHTS]\nCURRENTLIGHT = LA\nPULSATE = 1, 10, 0.1\n");
    Scene3D& s = scene();
    // Without the fresh start, LA would be the fourth light counted and get 4 x 10 = 40.
    EXPECT_FLOAT_EQ(s.lights[0].pulsePhase, 10);  // LA again: the counter started over
    EXPECT_FLOAT_EQ(s.lights[1].pulsePhase, 20);
    EXPECT_FLOAT_EQ(s.lights[2].pulsePhase, 30);
    EXPECT_FLOAT_EQ(s.lights[2].flareSize, 2);
    EXPECT_EQ(s.lights[1].flareTexture1, 11);
    EXPECT_EQ(s.lights[1].flareTexture2, 0);  // no such material: unchanged
    // There is no reset before this load, so the new scene is added behind the first and is found
    // as scene(1).
    load("[3DS]\nSCENENAME = ROW.3DS\n[LIGHTS]\nCURRENTLIGHT = L\nPULSATE = 1, 2, 0.5\nPULSATE = 1, 2, 0.5\n");
    // With a step of 2 the first line gives 2, 4, 6 and the second 8, 10, 12. Repeating PULSATE
    // under one CURRENTLIGHT therefore moves the phases on.
    EXPECT_FLOAT_EQ(scene(1).lights[0].pulsePhase, 8);  // the second line goes on with 4p, 5p, 6p
    EXPECT_FLOAT_EQ(scene(1).lights[2].pulsePhase, 12);
}

TEST_F(SceneScript, NamesThatMatchNothingAreReportedWithTheirLine) {
    load("[3DS]\nSCENENAME = ROW.3DS\nLODTERRAIN = NOWHERE\n[OBJS]\nCURRENTOBJ = SPHERE\nTEXTUREMAP = STONE\n"
         "CURRENTOBJ = TUBE\nTEXTUREMAP = WOOD\nSHADOW = 1\n[LIGHTS]\nCURRENTLIGHT = SUN\n");
    ASSERT_EQ(reportState().entries.size(), 4u);
    EXPECT_EQ(reportState().entries[0].line, 3);
    EXPECT_EQ(reportState().entries[1].line, 5);
    EXPECT_EQ(reportState().entries[2].line, 8);
    EXPECT_NE(reportState().entries[2].text.find("WOOD"), std::string::npos);
    EXPECT_EQ(reportState().entries[3].line, 11);
    EXPECT_EQ(object("TUBE").castsShadow, 1);  // the rest still loads
    EXPECT_EQ(scene().terrainIndex, -1);
}

// Values beyond what can show are held there with a message at their line, as are soft bodies
// of more control points than the simulation keeps at rest.
TEST_F(SceneScript, ValuesBeyondWhatCanShowAreHeldWithAMessage) {
    sceneSectionsState().meshLoader = [](const std::string& file, Scene3D& scene) {
        // BIG is a sphere with far more points than a soft body may have. SMALL stays within the
        // limit, so its FLEX line gets as far as the check on points per edge.
        const std::string text = file == "BIG.3DS" ? std::string("mesh BIG\n sphere 1 64 48\n")
                                                   : flexIcosphereMesh("SMALL", 1, {0, 0, 0});
        std::vector<std::string> errors;
        load3dsSceneFromBytes(compile3dsDescription(text, file, errors), file, scene);
    };
    // Holds the first ten of the eleven values. Each use adds the last one, the points per edge.
    const std::string flex = "FLEX = 2000, 4, 0.9, 1, 1, 0, 0, -0.25, 0.08, 1, ";
    load("[3DS]\nSCENENAME = BIG.3DS\n"
         "PARSYS = SMOKE, STONE, 1, 1, 1, 0, 0, 1, 0, 0, -0.1, 0, 0, 0, 50, 30, 10, 1E30, 0.1, 0.05, 0, 1\n"
         "[OBJS]\nCURRENTOBJ = BIG\nSILHOUETTE = 2147483647\n" + flex + "5\n"
         "[3DS]\nSCENENAME = SMALL.3DS\n[OBJS]\nCURRENTOBJ = SMALL\n" + flex + "2147483647\n");
    ASSERT_EQ(sceneList().size(), 2u);
    ASSERT_EQ(scene(0).particleSystemCount, 1);
    EXPECT_EQ(scene(0).particleSystems[0].size, SCENE_MAX_PARTICLE_SIZE);
    const SceneObject& big = object("BIG");
    EXPECT_EQ(big.silhouetteWidth, SCENE_MAX_SILHOUETTE_WIDTH);
    // Too many control points cannot be cut down like a width or a size, so the object is left
    // rigid and the FLEX line has no other effect.
    EXPECT_EQ(big.flexible, 0);
    EXPECT_GT(big.vertexCount, FLEX_STABLE_MAX_POINTS);
    const SceneObject& small = object("SMALL", 1);
    EXPECT_EQ(small.flexible, 1);
    EXPECT_EQ(small.flex[0].pointsPerEdge, FLEX_MAX_POINTS_PER_EDGE);
    std::vector<std::string> said;
    for (const ReportEntry& e : reportState().entries) said.push_back(std::to_string(e.line) + ": " + e.text);
    // The number 2147483647 appears as written for SILHOUETTE but as 2.14748e+09 for FLEX, whose
    // values are floats. The vertex count is taken from the loaded mesh, so the expected text
    // follows the mesh.
    EXPECT_EQ(said, (std::vector<std::string>{
                        "3: PARSYS: particle size 1E30 is outside -100..100 and is held there (a particle that large "
                        "fills the view)",
                        "6: SILHOUETTE: width 2147483647 is more than 16 pixels; using 16",
                        "7: FLEX object BIG is not made flexible: its " + std::to_string(big.vertexCount) +
                            " control points are more than the 162 a soft body may have (bodies of 42 to 162 points "
                            "come to rest); it stays rigid",
                        "12: FLEX object SMALL: 2.14748e+09 points per edge is more than 63; using 63",
                    }));
}

// The key check (player and tovexa-check) takes exactly the lines a row of the loaders applies:
// both read the same rows.
TEST(SceneKeyRows, TheKeyCheckTakesExactlyTheLinesARowApplies) {
    auto agree = [](const char* section, auto rows) {
        // Every key is tried with 0 to 22 values, 22 being the most a statement keeps. Both sides
        // must agree on refusals as well as on accepted lines, so a changed minimum in a row
        // cannot part them.
        for (const auto& row : rows)
            for (size_t n = 0; n <= 22; n++)
                EXPECT_EQ(scriptKeyAccepts(section, row.key, n), sceneFindKeyRow(rows, row.key, n) != nullptr)
                    << section << " " << row.key << " with " << n << " values";
        EXPECT_FALSE(scriptKeyAccepts(section, "NOSUCHKEY", 3));
    };
    agree("3DS", sceneKeyRows());
    agree("LIGHTS", lightKeyRows());
    agree("OBJS", objectKeyRows());
    // Two rows of one key: the first the line has values for.
    EXPECT_EQ(sceneFindKeyRow(objectKeyRows(), "FLEX", 11)->minValues, 11);
    // Ten values are too few for the row that needs eleven, so the search goes on to the row that
    // needs one. The order of the two rows matters, as eleven values would satisfy both.
    EXPECT_EQ(sceneFindKeyRow(objectKeyRows(), "FLEX", 10)->minValues, 1);
    EXPECT_TRUE(sceneFindKeyRow(objectKeyRows(), "TEXTUREMAP", 0)->bare);
    // Two values are neither the bare form nor enough for the full one, so no row fits.
    EXPECT_EQ(sceneFindKeyRow(sceneKeyRows(), "AMBIENT", 2), nullptr);
}
