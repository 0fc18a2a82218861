// Soft bodies through the scene frame on a real context: a FLEX sphere from a 3D Studio file is
// stepped by renderScene3D, lands on a box, and its rebuilt surface is what is drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/flex.h"
#include "geometry/geometry.h"
#include "render/render.h"
#include "render/scene_test_util.h"
#include "support/flex_scene.h"
#include "support/golden.h"

namespace {

constexpr int W = 160, H = 120;

std::string jellyDescription() {
    return "ambient 0.15 0.15 0.15\nmesh TABLE\n  origin 0 0 -0.5\n  box 4 4 1\n" +
           flexIcosphereMesh("JELLY", 2, {0, 0, 2.2f}) + "light LAMP 3 -4 6 1 1 1\ncamera CAM 0 -9 3 0 0 0.5\n";
}

// The dark rows in the frame's middle column between the first and the last lit row: the gap
// between the table and the jelly (the camera looks with the scene's z axis down the screen).
int gapRows(const std::vector<uint8_t>& frame) {
    int first = -1, last = -1, dark = 0;
    for (int y = 0; y < H; y++) {
        const uint8_t* p = framePixel(frame, W, H, W / 2, y);
        if (p[0] + p[1] + p[2] > 30) {
            if (first < 0) first = y;
            last = y;
        }
    }
    for (int y = first; first >= 0 && y <= last; y++) {
        const uint8_t* p = framePixel(frame, W, H, W / 2, y);
        dark += p[0] + p[1] + p[2] <= 30;
    }
    return dark;
}

TEST(FlexDraw, JellyFallsOntoTheTableAndIsDrawnFromItsSurface) {
    if (!testGlContext(W, H)) GTEST_SKIP() << "no X display";
    flexReset();
    Scene3D scene = sceneFromDescription(jellyDescription());
    ASSERT_EQ(scene.objectCount, 2);
    SceneObject& jelly = scene.objects[1];
    ASSERT_EQ(jelly.name, "JELLY");
    const int32_t loadedVertices = jelly.vertexCount;
    jelly.flexible = 1;
    buildEdgeList(jelly);
    setupFlex(jelly, FLEX_TEST_VALUES);
    ASSERT_EQ(jelly.flexible, 1) << "the 3D Studio sphere must be a closed control mesh";
    EXPECT_EQ(jelly.flex[0].controlVertexCount, loadedVertices);

    beginSceneFrame(W, H);
    renderScene3D(scene, 0, 0);
    const std::vector<uint8_t> first = testGlReadFrame();
    testOutputPng("flex/jelly_start.png", first, W, H);
    const float startLow = flexLowestSurface(jelly);
    for (int32_t t = 4; t <= 240; t += 4) {
        beginSceneFrame(W, H);
        renderScene3D(scene, t, t - 4);
    }
    const std::vector<uint8_t> landed = testGlReadFrame();
    testOutputPng("flex/jelly_landed.png", landed, W, H);
    EXPECT_GT(startLow, 0.5f);
    EXPECT_LE(std::fabs(flexLowestSurface(jelly)), jelly.flex[0].radius * 2);
    // The drawn surface followed the control points down onto the table.
    EXPECT_GT(gapRows(first), 8);
    EXPECT_LE(gapRows(landed), 1);
    EXPECT_GT(frameStats().objectPolys, 0);
}

}  // namespace
