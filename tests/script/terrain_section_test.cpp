// The LODTERRAIN section through the scene loader on a real GL context: refused sizes and
// clamped detail levels reported with their line, generated and named materials, texture modes,
// scattered objects from a 3DS file with their tracks reset, heights from a generator program.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "model3ds/writer3ds.h"
#include "pack/pack.h"
#include "pack/report.h"
#include "proctex/proctex.h"
#include "script/material.h"
#include "script/scene_sections.h"
#include "render/terrain.h"  // TERRAIN_MAX_DETAIL
#include "script/terrain_section.h"
#include "support/gl_context.h"

namespace fs = std::filesystem;

namespace {

// Script lines end in CR LF. Loose files in a scratch working directory, and clean record lists around each test.
class TerrainSection : public testing::Test {
protected:
    // Taken when the fixture is constructed, before SetUp changes the folder, so TearDown has a
    // place to return to even when SetUp skips the test.
    fs::path old = fs::current_path(), dir;
    void SetUp() override {
        // A skip leaves SetUp at once and the test body does not run, but TearDown still does, so
        // it must cope with dir being empty.
        if (!testGlContext(64, 64)) GTEST_SKIP() << "no X display";
        // A folder per test: the tests of one program run side by side in their own processes.
        dir = fs::path(TOVEXA_TEST_OUTPUT) / "terrain_section" /
              testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run left, so a stale file cannot satisfy a test that expects to
        // load its own.
        fs::remove_all(dir);
        fs::create_directories(dir / "models");
        // The scripts name their files relative to the working directory, so this is what lets
        // them find what write() puts there.
        fs::current_path(dir);
        packReset();
        reset();
    }
    void TearDown() override {
        fs::current_path(old);
        packReset();
        reset();
    }
    // Terrains refer to scenes and objects by index, so the lists are emptied together. An index
    // left over from one test would point into the scenes of the next.
    static void reset() {
        sceneListReset();
        terrainListReset();
        materialList().items.clear();
        sceneSectionsReset();
        reportReset();
        reportState().toStandardError = false;
    }
    void write(const std::string& path, const std::vector<uint8_t>& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before the script is loaded. Only the models folder is created beforehand, and
        // any other subfolder has to be made first.
        std::ofstream(dir / path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    static void load(const std::string& script) {
        loadScenesFromText(std::span(reinterpret_cast<const uint8_t*>(script.data()), script.size()), "T.INI");
    }
    // Joins all entries of any level in the order they were made, both for exact comparison and to
    // show them when a check fails.
    static std::string warnings() {
        std::string all;
        for (const ReportEntry& e : reportState().entries) all += reportFormat(e) + "\n";
        return all;
    }
};

TEST_F(TerrainSection, SizesThatAreNotPowersOfTwoAreRefusedNamingTheLine) {
    // Only 300 and -4 break the rule in the test's name in the plain sense. Line C has two powers
    // of two, 8192 x 8192, and line B pairs 256 with 1, yet both are refused as well.
    load("[LODTERRAIN]\r\n"
         "PARAM=A,300,256,1.5,0.5,0.6,0.2,0,2,1,40,40,4,0\r\n"
         "PARAM=B,256,1,1.5,0.5,0.6,0.2,0,2,1,40,40,4,0\r\n"
         "PARAM=C,8192,8192,1.5,0.5,0.6,0.2,0,2,1,40,40,4,0\r\n"
         "PARAM=D,0,-4,1.5,0.5,0.6,0.2,0,2,1,40,40,4,0\r\n");
    // A refused line must leave nothing behind, neither a terrain nor the scene that would have
    // been made for it.
    EXPECT_TRUE(terrainList().empty());
    EXPECT_TRUE(sceneList().empty());
    ASSERT_EQ(reportState().entries.size(), 4u) << warnings();
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(reportState().entries[i].line, i + 2);
        EXPECT_NE(reportState().entries[i].text.find("refused"), std::string::npos);
    }
    EXPECT_NE(warnings().find("T.INI:2: warning: terrain \"A\": size 300 x 256 refused"), std::string::npos)
        << warnings();
}

TEST_F(TerrainSection, GeneratedTextureAndClampedDetail) {
    load("[LODTERRAIN]\r\n"
         "PARAM=HILLS,64,32,1.5,0.5,0.6,0.2,0.3,7,0.5,40,20,4,0\r\n"
         "PARAM=FLAT,32,32,1.5,0.5,0.6,0.2,0,-2,1,40,40,4,0\r\n"
         "PARAM=SHORT,32,32,1.5,0.5,0.6,0.2,0,2,1,40,40\r\n");  // 13 values: ignored
    ASSERT_EQ(terrainList().size(), 2u);
    const LodTerrain& hills = terrainList()[0];
    // The ninth value is the detail level. It is moved to the nearest end of the range 0 to 4, so
    // 7 becomes 4 here and the -2 of FLAT becomes 0, and both terrains are still made.
    EXPECT_EQ(hills.detailLevel, TERRAIN_MAX_DETAIL);
    EXPECT_EQ(terrainList()[1].detailLevel, 0);
    // One message for each moved level. The short line adds none, as it is passed over without a
    // word.
    ASSERT_EQ(reportState().entries.size(), 2u) << warnings();
    EXPECT_EQ(reportState().entries[0].line, 2);
    EXPECT_NE(reportState().entries[0].text.find("detail level 7 is outside 0 to 4; using 4"), std::string::npos);

    EXPECT_EQ(hills.width, 64);
    EXPECT_EQ(hills.height, 32);
    EXPECT_FLOAT_EQ(hills.sizeY, 20);
    EXPECT_EQ(hills.heights.size(), 64u * 32u);
    const auto [lo, hi] = std::minmax_element(hills.heights.begin(), hills.heights.end());
    // The heights are bytes, but the sum is worked out as an int, so adding 20 cannot wrap round.
    EXPECT_LT(*lo + 20, *hi) << "the recipe makes hills";
    // The starting value 0 is an int, so the bytes are summed as int and do not overflow.
    EXPECT_GT(std::accumulate(hills.lodMap.begin(), hills.lodMap.end(), 0), 0);
    // The line names no object file, so nothing may be scattered.
    EXPECT_EQ(std::accumulate(hills.scatterMap.begin(), hills.scatterMap.end(), 0), 0);

    // Each terrain has a scene of its own named after it, holding only the terrain's object.
    ASSERT_EQ(sceneList().size(), 2u);
    const Scene3D& scene = sceneList()[size_t(hills.sceneIndex)];
    EXPECT_EQ(scene.name, "HILLS");
    ASSERT_EQ(scene.objectCount, 1);
    EXPECT_EQ(hills.objectIndex, 0);
    const SceneObject& ground = scene.objects[0];
    EXPECT_EQ(ground.name, "HILLS");
    EXPECT_EQ(ground.parentNode, NO_PARENT_NODE);
    EXPECT_EQ(ground.parentIndex, -1);
    // The arrays have their full size straight after loading, although the ground is filled in
    // anew for each frame. The last normal is checked below because it shows that the whole array
    // was set.
    EXPECT_EQ(ground.positions.size(), 7500u);
    EXPECT_EQ(ground.triangles.size(), 5000u);
    EXPECT_FLOAT_EQ(ground.normals[7499].z, 1);

    // Opacity 0.5: a translucent material named after the terrain; 1 gives an opaque one.
    ASSERT_EQ(materialList().items.size(), 2u);
    EXPECT_EQ(materialList().items[0].name, "HILLS");
    EXPECT_EQ(materialList().items[0].translucent, 1);
    EXPECT_EQ(materialList().items[1].translucent, 0);
    // Checked before the comparison, because two textures that were both left at 0 would also be
    // equal.
    EXPECT_NE(ground.textureMap, 0);
    EXPECT_EQ(ground.textureMap, materialList().items[0].texture);
    EXPECT_EQ(ground.blended, 1);
    EXPECT_EQ(ground.textureEnvMode, GL_MODULATE);
    EXPECT_TRUE(glIsTexture(GLuint(ground.textureMap)));
}

TEST_F(TerrainSection, NamedMaterialAndReplaceMode) {
    // The second field marks ROCK as translucent, which is where blended = 1 comes from below.
    // GRASS has to be the last entry for the fallback to be seen.
    materialList().items.push_back(Material{"ROCK", 1, 77, 8, 8});
    materialList().items.push_back(Material{"GRASS", 0, 78, 8, 8});
    load("[LODTERRAIN]\r\n"
         "PARAM=A,32,32,1.5,0.5,0.6,0.2,0,2,ROCK,40,40,4,0,REPLACE\r\n"
         "PARAM=B,32,32,1.5,0.5,0.6,0.2,0,2,NOSUCH,40,40,4,0,MODULATE\r\n");
    ASSERT_EQ(terrainList().size(), 2u);
    // The tenth value decides: a number makes a new material with that opacity, while a name looks
    // one up and leaves the list as it was.
    EXPECT_EQ(materialList().items.size(), 2u) << "no texture is built";
    const SceneObject& a = sceneList()[0].objects[0];
    EXPECT_EQ(a.textureMap, 77);
    EXPECT_EQ(a.blended, 1);
    EXPECT_EQ(a.textureEnvMode, GL_REPLACE);
    const SceneObject& b = sceneList()[1].objects[0];
    EXPECT_EQ(b.textureMap, 78) << "a name matching nothing falls back to the last material";
    EXPECT_EQ(b.textureEnvMode, GL_MODULATE);
    const LodTerrain& t = terrainList()[0];
    EXPECT_EQ(std::accumulate(t.scatterMap.begin(), t.scatterMap.end(), 0), 0);
}

TEST_F(TerrainSection, ScatteredObjectsFromA3dsFileStandAtRest) {
    std::vector<std::string> errors;
    // ROCK gets an origin away from zero, a second position key and a turn of 90 degrees, so that
    // the checks below can tell a reset track from one that was at rest already.
    write("models/rocks.3ds", compile3dsDescription("mesh ROCK\n origin 5 5 0\n box 1 1 1\n"
                                                    "mesh TREE\n sphere 1 8 6\n"
                                                    "node ROCK\n pos 0 5 5 0\n pos 50 9 9 9\n rot 50 90 0 0 1\n",
                                                    "rocks", errors));
    ASSERT_TRUE(errors.empty());
    load("[LODTERRAIN]\r\n"
         "PARAM=FIELD,128,128,3.0,0.5,0.6,0.2,0,2,1,40,40,6,0,MODULATE,MODELS\\ROCKS.3DS\r\n"
         "[LODTERRAIN]\r\n"
         "PARAM=PLAIN,64,64,1.5,0.5,0.6,0.2,0,2,1,40,40,6,0,MODELS\\ROCKS.3DS\r\n");
    ASSERT_EQ(terrainList().size(), 2u);
    const LodTerrain& t = terrainList()[0];
    const Scene3D& scene = sceneList()[size_t(t.sceneIndex)];
    EXPECT_EQ(scene.name, "FIELD");
    // ROCK and TREE from the file plus the ground itself.
    ASSERT_EQ(scene.objectCount, 3);
    EXPECT_EQ(t.objectIndex, 2) << "the terrain's object comes after the scattered ones";
    const SceneObject& rock = scene.objects[0];
    EXPECT_EQ(rock.name, "ROCK");
    // The file's two position keys are replaced by a single one at zero. The rotation likewise
    // keeps one key with w = 1, which is no turn at all.
    ASSERT_EQ(rock.positionTrack.count, 1u);
    EXPECT_FLOAT_EQ(rock.positionTrack.keys[0].value[0], 0);
    EXPECT_FLOAT_EQ(rock.scaleTrack.keys[0].value[2], 1);
    ASSERT_EQ(rock.rotationTrack.count, 1);
    EXPECT_FLOAT_EQ(rock.rotationTrack.keys[0].value.w, 1);
    // Element 12 is the x of the translation in a GL matrix. The 5 of the mesh's origin must be
    // gone, or each placed copy would stand off its spot.
    EXPECT_FLOAT_EQ(rock.localMatrix[12], 0);
    EXPECT_EQ(rock.cullEnabled, 1) << "the scattered objects get the deferred set-up";

    int placed = 0;
    for (uint8_t k : t.scatterMap) {
        // Zero means that nothing stands there. The file has two meshes, so no entry may be above
        // 2.
        EXPECT_LE(k, 2);
        placed += k > 0;
    }
    EXPECT_GT(placed, 0) << "rough ground with threshold 0 gets objects";
    EXPECT_EQ(sceneList()[1].objectCount, 3) << "value 15 as the file name works too";
}

TEST_F(TerrainSection, HeightsFromAGeneratorProgram) {
    // One operation: fill buffer 4 with (90, 120, 150), whose grey is 120.
    std::vector<uint8_t> program(GEN_PROGRAM_BYTES, 0);
    const int32_t count = 1, code = 4;
    const float params[4] = {4, 90, 120, 150};
    // The first number picks the buffer and the other three are the colour. The grey is their
    // mean: (90 + 120 + 150) / 3 = 120.
    std::memcpy(program.data(), &count, 4);
    std::memcpy(program.data() + 4, &code, 4);
    // In the program's layout the operation count is at byte 0, the first code at byte 4 and the
    // first operation's parameters at byte 404.
    std::memcpy(program.data() + 404, params, sizeof params);
    write("ground.tex", program);
    // The fourth value is a file name here where the other tests have a number, and that selects
    // the program over the built-in recipe.
    load("[LODTERRAIN]\r\nPARAM=G,16,16,GROUND.TEX,1,1,1,0,2,1,40,40,4,0\r\n");
    ASSERT_EQ(terrainList().size(), 1u);
    // An assert, so a wrong height stops the test at once and does not print a failure for each of
    // the 256 samples.
    for (uint8_t h : terrainList()[0].heights) ASSERT_EQ(h, 120);
    // Level ground needs no extra detail, so the map stays at zero, unlike that of HILLS.
    EXPECT_EQ(std::accumulate(terrainList()[0].lodMap.begin(), terrainList()[0].lodMap.end(), 0), 0);
}

}  // namespace

// All terrains together have a budget of samples: the line that would pass it is refused, named
// with its line, and the terrains before it stay.
TEST_F(TerrainSection, AllTerrainsTogetherKeepWithinTheirBudget) {
    // Set after SetUp has reset the state, and put back by the reset in TearDown. The sum is 4096
    // + 1024 = 5120.
    sceneSectionsState().terrainSampleBudget = 64 * 64 + 32 * 32;
    load("[LODTERRAIN]\r\n"
         "PARAM=BIG,64,64,1.5,0.5,0.6,0.2,0,2,1,40,40,4,0\r\n"
         "PARAM=SMALL,32,32,1.5,0.5,0.6,0.2,0,2,1,40,40,4,0\r\n"
         "PARAM=ONEMORE,2,2,1.5,0.5,0.6,0.2,0,2,1,40,40,4,0\r\n");
    // SMALL brings the total to exactly 5120 and is kept, so the budget itself is still allowed.
    // The next 2 x 2 = 4 samples would make 5124.
    ASSERT_EQ(terrainList().size(), 2u);
    EXPECT_EQ(sceneList().size(), 2u);
    ASSERT_EQ(reportState().entries.size(), 1u) << warnings();
    EXPECT_EQ(reportFormat(reportState().entries[0]),
              "T.INI:4: warning: terrain \"ONEMORE\": its 2 x 2 samples take all terrains to 5124, more than the 5120 "
              "they may have together; the line is refused");
}

// The ground is remade every frame from the heights: SHADOW and FLEX on it say so instead of
// building an edge list of the empty mesh.
TEST_F(TerrainSection, ShadowAndFlexOnTheGroundSaySoAtTheirLine) {
    load("[LODTERRAIN]\r\n"
         "PARAM=VALLEY,32,32,1.5,0.5,0.6,0.2,0,2,1,40,40,4,0\r\n"
         "[OBJS]\r\n"
         "CURRENTOBJ=VALLEY\r\n"
         "SHADOW=1\r\n"
         "FLEX=2000,4,0.9,1,1,0,0,-0.25,0.08,1,5\r\n");
    ASSERT_EQ(terrainList().size(), 1u);
    // The terrain has a scene of its own, so the OBJS section that follows works on the ground
    // object just as on a mesh from a file.
    const SceneObject& ground = sceneList()[0].objects[size_t(terrainList()[0].objectIndex)];
    EXPECT_EQ(ground.castsShadow, 0);
    EXPECT_EQ(ground.flexible, 0);
    EXPECT_EQ(warnings(),
              "T.INI:6: warning: mesh VALLEY is the ground of a terrain, remade every frame from its heights: SHADOW "
              "and FLEX do not apply to it\n");
}
