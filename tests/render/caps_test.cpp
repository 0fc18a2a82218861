// The renderer's caps: each counts what it dropped on its own, into the frame's dropped count
// too, and says once which cap was hit.
#include <gtest/gtest.h>

#include "render/caps.h"
#include "render/frame_stats.h"
#include "render/back/scene_passes.h"  // renderState
#include "render/particles.h"
#include "render/render.h"
#include "render/scene_test_util.h"

TEST(RenderCaps, EachCapCountsItsOwnDropsAndSaysItOnce) {
    renderReset();
    frameStats() = FrameStats{};
    testing::internal::CaptureStderr();
    // A COPY grid of 201^3 instances against the draw list, twice.
    Scene3D s = sceneFromDescription("mesh CUBE\n box 0.01 0.01 0.01\ncamera CAM 0 -14 0 0 0 0\n");
    s.objects[0].copyCount = {100, 100, 100};
    SceneView view;
    sceneViewPlaceCamera(s, 0, view);
    for (int frame = 0; frame < 2; frame++) {
        buildSceneDrawList(s, view, 0, renderState().drawList);
        renderCapDropped(RenderCap::DrawInstances, renderState().drawList.dropped);
    }
    // A seek of 5000 ticks against the particle steps.
    ParticleSystem p;
    createParticleSystem(p, 1, 1, 1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 4, 50, 0, 1, 0, 0);
    updateParticles(p, 5000);
    const std::string said = testing::internal::GetCapturedStderr();

    const int64_t grid = 201 * 201 * 201 - SCENE_MAX_DRAWS;
    EXPECT_EQ(renderCapState().dropped[size_t(RenderCap::DrawInstances)], 2 * grid);
    EXPECT_EQ(renderCapState().dropped[size_t(RenderCap::ParticleSteps)], 5000 - PARTICLE_MAX_STEPS);
    EXPECT_EQ(renderCapState().dropped[size_t(RenderCap::ShadowStrips)], 0);
    EXPECT_EQ(frameStats().dropped, 2 * grid + 5000 - PARTICLE_MAX_STEPS);
    const std::string instances = "object instances of a scene frame are limited to 4096";
    ASSERT_NE(said.find(instances), std::string::npos) << said;
    EXPECT_EQ(said.find(instances, said.find(instances) + 1), std::string::npos) << "said twice: " << said;
    EXPECT_NE(said.find("particle steps of a frame are limited to 1200"), std::string::npos) << said;
    // A reload says them again.
    renderReset();
    EXPECT_EQ(renderCapState().dropped[size_t(RenderCap::DrawInstances)], 0);
    EXPECT_EQ(renderCapState().reported, 0u);
}
