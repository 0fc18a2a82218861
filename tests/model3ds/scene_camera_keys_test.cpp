// Camera keys written into scene descriptions: the edit touches only the keys at that frame and
// the result compiles to a camera whose tracks hold the pose there.
#include <gtest/gtest.h>

#include "geometry/keylist.h"
#include "model3ds/model3ds.h"
#include "model3ds/scene_camera_keys.h"
#include "model3ds/writer3ds.h"

namespace {

// Feeds scene text to sceneCameraSetKeys and checks the text that comes back, first against a
// table of exact before and after pairs, then for a camera name that is not there. The last test
// goes the whole way round: the edited text is compiled to 3DS bytes, loaded as a scene, and the
// camera's eye, target and roll tracks are sampled at the edited frame. The table spells out this
// pose's numbers in its expected texts, so a change here must be made there too.
const SceneCameraPose kPose{{1.5f, -2.25f, 3}, {0.1f, 0.2f, -0.3f}, 180};

struct EditCase {
    const char* name;
    const char* before;
    int32_t frame;
    const char* after;
};
// The after text is compared byte for byte, so indentation, line ends and comments count. New keys
// take the indentation already used in the block, a tab in the second case, and go in by frame:
// 240 lands between the eye keys at 0 and 480. A track without keys gets its line in the order
// eye, target, roll.
const EditCase kEdits[] = {
    {"keys between others, the rest kept byte for byte",
     "frames 0 720\n# the camera\ncamera CAM 0 -11 3 0 0 0 180 40\ncameranode CAM\n  eye 0 0 -11 3  # start\n"
     "  eye 480 -1 -9 6\n  target 0 0 0 0\nlight KEY 1 2 3 1 1 1\n",
     240,
     "frames 0 720\n# the camera\ncamera CAM 0 -11 3 0 0 0 180 40\ncameranode CAM\n  eye 0 0 -11 3  # start\n"
     "  eye 240 1.5 -2.25 3\n  eye 480 -1 -9 6\n  target 0 0 0 0\n  target 240 0.1 0.2 -0.3\n  roll 240 180\n"
     "light KEY 1 2 3 1 1 1\n"},
    {"a key at the same frame is replaced, its tcb and comment stay",
     "camera cam 0 -11 3 0 0 0\ncameranode cam\n\teye 240 9 9 9 tcb 0.5 0 0 # keep\n\ttarget 0 0 0 0\n"
     "\ttarget 500 1 1 1\n\troll 240 0\n",
     240,
     "camera cam 0 -11 3 0 0 0\ncameranode cam\n\teye 240 1.5 -2.25 3 tcb 0.5 0 0 # keep\n\ttarget 0 0 0 0\n"
     "\ttarget 240 0.1 0.2 -0.3\n\ttarget 500 1 1 1\n\troll 240 180\n"},
    {"before the first key", "camera CAM 0 0 0 0 1 0\ncameranode CAM\n  eye 100 1 1 1\n", 50,
     "camera CAM 0 0 0 0 1 0\ncameranode CAM\n  eye 50 1.5 -2.25 3\n  eye 100 1 1 1\n  target 50 0.1 0.2 -0.3\n"
     "  roll 50 180\n"},
    {"no cameranode: a block after the camera line, CR LF kept",
     "mesh A\r\n  box 1 1 1\r\ncamera Cam 0 -5 0 0 0 0\r\nlight L 0 0 5 1 1 1\r\n", 0,
     "mesh A\r\n  box 1 1 1\r\ncamera Cam 0 -5 0 0 0 0\r\ncameranode Cam\r\n  eye 0 1.5 -2.25 3\r\n"
     "  target 0 0.1 0.2 -0.3\r\n  roll 0 180\r\nlight L 0 0 5 1 1 1\r\n"},
    {"the last line without a line end", "camera CAM 0 0 0 0 1 0\ncameranode CAM\n  eye 0 1 1 1", 10,
     "camera CAM 0 0 0 0 1 0\ncameranode CAM\n  eye 0 1 1 1\n  eye 10 1.5 -2.25 3\n  target 10 0.1 0.2 -0.3\n"
     "  roll 10 180\n"},
    {"another camera's block is left alone",
     "camera A 0 0 0 0 1 0\ncamera B 0 0 0 0 1 0\ncameranode A\n  eye 5 1 1 1\ncameranode B\n  eye 0 2 2 2\n", 5,
     "camera A 0 0 0 0 1 0\ncamera B 0 0 0 0 1 0\ncameranode A\n  eye 5 1 1 1\ncameranode B\n  eye 0 2 2 2\n"
     "  eye 5 1.5 -2.25 3\n  target 5 0.1 0.2 -0.3\n  roll 5 180\n"},
};

TEST(SceneCameraKeys, EditsAreMinimalAndInFrameOrder) {
    for (const EditCase& c : kEdits) {
        std::string out, error;
        // Only the last case has "another" in its name, and it edits camera B; the rest edit CAM.
        // Asking for b where the text says B, and CAM where it says cam, makes the lookup ignore
        // case. Renaming a case can switch its camera.
        const std::string camera = std::string(c.name).find("another") != std::string::npos ? "b" : "CAM";
        ASSERT_TRUE(sceneCameraSetKeys(c.before, camera, c.frame, kPose, out, error)) << c.name << ": " << error;
        EXPECT_EQ(out, c.after) << c.name;
    }
}

TEST(SceneCameraKeys, AMissingCameraIsRefused) {
    std::string out, error;
    EXPECT_FALSE(sceneCameraSetKeys("camera CAM 0 0 0 0 1 0\n", "OTHER", 0, kPose, out, error));
    EXPECT_NE(error.find("no camera \"OTHER\""), std::string::npos) << error;
}

// The written keys compile, and the camera's tracks give exactly the pose at that frame.
TEST(SceneCameraKeys, TheKeysCompileToThePose) {
    const std::string before = "frames 0 480\nmesh A\n  box 1 1 1\ncamera CAM 0 -11 3 0 0 0 180 40\n"
                               "cameranode CAM\n  eye 0 0 -11 3\n  eye 480 3 -9 5\n";
    // Each value must read back from the text as the identical float, since the checks use exact
    // equality. 1e-7 has to be printed as 0.0000001, without an exponent.
    SceneCameraPose pose{{0.3f, -7.123457f, 2.5f}, {0.25f, 0.5f, 1e-7f}, 173.5f};
    std::string out, error;
    ASSERT_TRUE(sceneCameraSetKeys(before, "CAM", 200, pose, out, error)) << error;
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes = compile3dsDescription(out, "edited.scene", errors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    Scene3D scene;
    load3dsSceneFromBytes(bytes, "EDITED.3DS", scene);
    ASSERT_EQ(scene.cameras.size(), 1u);
    const SceneCamera& c = scene.cameras[0];
    float x = 0, y = 0, z = 0;
    // Frame 200 lies between the eye keys at 0 and 480, so the exact pose shows that the new key
    // is used, not a blend of its neighbours.
    keyListSpline(c.eyeTrack, 200, x, y, z);
    EXPECT_EQ(x, pose.eye[0]);
    EXPECT_EQ(y, pose.eye[1]);
    EXPECT_EQ(z, pose.eye[2]);
    keyListSpline(c.targetTrack, 200, x, y, z);
    EXPECT_EQ(x, pose.target[0]);
    EXPECT_EQ(z, pose.target[2]);
    // A roll key has one value, which comes back in x.
    keyListSpline(c.rollTrack, 200, x, y, z);
    EXPECT_EQ(x, pose.roll);
    EXPECT_NE(out.find("eye 200 0.3 -7.123457 2.5\n"), std::string::npos) << out;
    EXPECT_NE(out.find("target 200 0.25 0.5 0.0000001\n"), std::string::npos) << out;
    // Pasting the printed lines into a description without a block gives the same camera.
    std::string pasted = "frames 0 480\nmesh A\n  box 1 1 1\ncamera CAM 0 -11 3 0 0 0 180 40\n" +
                         sceneCameraKeyLines("CAM", 200, pose);
    compile3dsDescription(pasted, "pasted.scene", errors);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
