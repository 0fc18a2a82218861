// The camera tracks of scene descriptions and the moves of their keys.
#include <gtest/gtest.h>

#include "studio/studio_cameras.h"

namespace {

const std::string kScene =
    "frames 0 600\n"
    "camera VIEW 0 -8 4 0 0 0 180 40\n"
    "cameranode VIEW\n"
    "  eye 0 0 -8 4\n"
    "  target 0 0 0 0\n"
    "  eye 120 6 -6 3      # the pose of frame 120\n"
    "  target 120 0 0 1\n"
    "  roll 200 180\n"
    "  eye 360 0 -8 4\n"
    "# eye 400 1 1 1 is a comment\n"
    "node BOX\n"
    "  pos 120 0 0 0\n"
    "cameranode SIDE\n"
    "\teye\t30 1 2 3\n";

TEST(StudioCameras, TracksByCameraAndFrame) {
    std::vector<StudioCameraTrack> tracks = studioCameraTracks(kScene);
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].camera, "VIEW");
    ASSERT_EQ(tracks[0].keys.size(), 4u);
    EXPECT_EQ(tracks[0].keys[1].frame, 120);
    EXPECT_EQ(tracks[0].keys[1].kinds, (std::vector<std::string>{"eye", "target"}));
    EXPECT_EQ(tracks[0].keys[2].frame, 200);
    EXPECT_EQ(tracks[1].camera, "SIDE");
    EXPECT_EQ(tracks[1].keys[0].frame, 30);  // after a tab
}

TEST(StudioCameras, AMoveRewritesTheFrameOfEveryLineAtIt) {
    std::vector<StudioReplacement> reps;
    std::string error, text = kScene;
    ASSERT_TRUE(studioPlanCameraMove(kScene, "VIEW", 120, 180, reps, error)) << error;
    ASSERT_TRUE(studioApply(text, reps, error)) << error;
    std::string expected = kScene;
    expected.replace(expected.find("eye 120"), 7, "eye 180");
    expected.replace(expected.find("target 120"), 10, "target 180");
    EXPECT_EQ(text, expected);
    // Each kind keeps its own order: the roll at 200 does not hold the eye back, the eye at 360 does.
    ASSERT_TRUE(studioPlanCameraMove(kScene, "VIEW", 120, 300, reps, error)) << error;
    EXPECT_FALSE(studioPlanCameraMove(kScene, "VIEW", 120, 360, reps, error));
    EXPECT_NE(error.find("increasing frames"), std::string::npos) << error;
    EXPECT_FALSE(studioPlanCameraMove(kScene, "VIEW", 120, 0, reps, error));
    EXPECT_FALSE(studioPlanCameraMove(kScene, "VIEW", 121, 130, reps, error));
    EXPECT_NE(error.find("no key at frame 121"), std::string::npos) << error;
    EXPECT_FALSE(studioPlanCameraMove(kScene, "BOX", 120, 130, reps, error));  // an object, not a camera
}

}  // namespace
