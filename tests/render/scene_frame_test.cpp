// The scene frame on a real context: camera, lights, fog, pulsing, COPY grids, culling.
#include <gtest/gtest.h>

#include "render/render.h"
#include "render/render_internal.h"
#include "render/scene_test_util.h"
#include "support/golden.h"

namespace {

const char* kCube = R"(
frames 0 100
ambient 0.1 0.1 0.1
mesh CUBE
  box 2 2 2
light LAMP 3 -4 5 1 1 1
camera CAM 0 -8 3 0 0 0
)";

class SceneFrame : public testing::Test {
protected:
    void SetUp() override {
        if (!glTestContext(160, 120)) GTEST_SKIP() << "no X display";
        beginSceneFrame(160, 120);
    }
};

}  // namespace

TEST_F(SceneFrame, SmokeLitCube) {
    Scene3D s = sceneFromDescription(kCube);
    const uint8_t w[4] = {255, 255, 255, 255}, r[4] = {200, 40, 40, 255};
    s.objects[0].textureMap = checkerTexture(64, 64, 16, w, r);
    renderScene3D(s, 0, 0);
    std::vector<uint8_t> frame = glTestReadFrame();
    testOutputPng("scene/smoke.png", frame, 160, 120);
    EXPECT_GT(litPixels(frame), 500);
    EXPECT_EQ(frameStats().objectsDrawn, 1);
}
