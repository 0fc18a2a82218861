// A terrain drawn by the scene frame on a real context: the ground in view, the scattered
// objects on it, and objects whose effects need lights drawn plainly.
#include <gtest/gtest.h>

#include <cmath>

#include "render/render.h"
#include "render/scene_test_util.h"
#include "render/terrain.h"
#include "script/terrain_section.h"  // addTerrainObject
#include "support/golden.h"

namespace {

const char* kView = R"(
ambient 0.3 0.3 0.3
light SUN 0 -20 30 1 1 1
camera CAM 0 -14 4 0 2 0 180
)";

const char* kRocks = R"(
mesh ROCK
  box 1.2 1.2 2.5
)";

// A rolling 64 x 64 terrain 24 units wide with rocks wherever the scatter map says.
LodTerrain& hillTerrain(int32_t texture) {
    terrainListReset();
    sceneListReset();
    LodTerrain& t = terrainList().emplace_back();
    t.name = "HILLS";
    t.width = t.height = 64;
    t.detailLevel = 2;
    t.sizeX = t.sizeY = 24;
    t.heightScale = 2.5f;
    t.heights.resize(64 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            t.heights[size_t(y * 64 + x)] =
                uint8_t(127 + 120 * std::sin(x * 6.2832f / 64 * 2) * std::cos(y * 6.2832f / 64 * 3));
    t.lodMap.resize(64 * 64);
    t.scatterMap.assign(64 * 64, 0);
    buildTerrainLodMap(t.heights.data(), t.lodMap.data(), 64, 64);
    Scene3D& scene = sceneList().emplace_back(sceneFromDescription(kRocks, "ROCKS.3DS"));
    scene.name = "HILLS";
    t.sceneIndex = 0;
    t.objectIndex = addTerrainObject(scene, "HILLS");
    SceneObject& ground = scene.objects[size_t(t.objectIndex)];
    ground.textureMap = texture;
    ground.positions.resize(7500);
    ground.texCoords.resize(7500);
    ground.normals.assign(7500, Vector3{0, 0, 1});
    ground.triangles.resize(5000);
    return t;
}

class TerrainDraw : public testing::Test {
protected:
    void SetUp() override {
        if (!testGlContext(160, 120)) GTEST_SKIP() << "no X display";
        beginSceneFrame(160, 120, 0.1f, 0.1f, 0.3f);
    }
    void TearDown() override {
        terrainListReset();
        sceneListReset();
    }
};

TEST_F(TerrainDraw, GroundAndScatteredRocksThroughTheSceneFrame) {
    const uint8_t green[4] = {60, 170, 60, 255}, brown[4] = {150, 110, 60, 255};
    LodTerrain& t = hillTerrain(checkerTexture(64, 64, 8, green, brown));
    // Rocks at the root's centre and at one of its children, both refined with the camera near.
    t.scatterMap[32 * 64 + 32] = 1;
    t.scatterMap[48 * 64 + 16] = 1;
    SceneObject& rock = sceneList()[0].objects[0];
    rock.toon = 1, rock.castsShadow = 1;  // effects that need lights: drawn without them

    Scene3D view = sceneFromDescription(kView, "VIEW.3DS");
    view.terrainIndex = 0;
    renderScene3D(view, 0, 0);
    const std::vector<uint8_t> frame = testGlReadFrame();
    testOutputPng("render/terrain_hills.png", frame, 160, 120);

    EXPECT_EQ(t.instanceCount, 2);
    EXPECT_EQ(frameStats().objectsDrawn, 3) << "the ground and two rocks";
    EXPECT_EQ(rock.toon, 1) << "flags are given back after drawing";
    EXPECT_EQ(rock.castsShadow, 1);
    EXPECT_EQ(sceneList()[0].objects[1].cullEnabled, 0);
    const SceneObject& ground = sceneList()[0].objects[1];
    EXPECT_GT(ground.faceCount, 50);
    EXPECT_EQ(frameStats().objectPolys, ground.faceCount + 2 * rock.faceCount + 14);  // and a flare: 7 quads

    // The lower half of the picture is ground: green or brown, not the clear colour.
    int groundPixels = 0;
    for (int y = 0; y < 50; y++)
        for (int x = 0; x < 160; x++) {
            const uint8_t* p = framePixel(frame, 160, 120, x, y);
            groundPixels += p[1] > p[2] + 10;
        }
    EXPECT_GT(groundPixels, 160 * 50 * 9 / 10);
    EXPECT_EQ(goldenCompare("render_terrain_hills", frame, 160, 120, 3, 40), "");
}

TEST_F(TerrainDraw, TranslucentGroundBlendsOverWhatIsThere) {
    const uint8_t white[4] = {255, 255, 255, 255};
    LodTerrain& t = hillTerrain(checkerTexture(8, 8, 4, white, white));
    SceneObject& ground = sceneList()[0].objects[size_t(t.objectIndex)];
    ground.blended = 1;
    ground.blendSrc = GL_ONE, ground.blendDst = GL_ONE;  // added to the clear colour
    Scene3D view = sceneFromDescription(kView, "VIEW.3DS");
    view.lightingOn = 0;
    view.terrainIndex = 0;
    renderScene3D(view, 0, 0);
    const std::vector<uint8_t> frame = testGlReadFrame();
    const uint8_t* p = framePixel(frame, 160, 120, 80, 10);
    EXPECT_GE(p[2], 0.3 * 255 - 2) << "the clear colour is still under the ground";
    EXPECT_GT(p[0], 0.1 * 255 + 20);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_TRUE(depthWrites);
}

}  // namespace
