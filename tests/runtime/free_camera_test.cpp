// The free camera: a flown pose drawn through the scene's own camera set-up, recorded as keys that
// give the same frame, and written into the scene description only when it is as it was read.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "model3ds/scene_camera_keys.h"
#include "render/render.h"
#include "render/scene_test_util.h"
#include "render/scene_view.h"
#include "runtime/free_camera.h"
#include "support/golden.h"  // testOutputPng

namespace fs = std::filesystem;

namespace {

constexpr int W = 160, H = 120;

const std::string kPlay = R"(frames 0 100
mesh FLOOR
  box 12 12 0.2
mesh BLOCK
  origin 0 0 1.6
  box 1.2 1.2 1.2
mesh POST
  origin 3 2 1
  box 0.5 0.5 2
light LAMP 0.6 0.4 5 1 1 1
# Roll 180: the scene's +z is up on screen.
camera CAM 0 -7 6 0 0 0.5 180
cameranode CAM
  eye 0 0 -7 6
  eye 100 5 -5 4
  target 0 0 0 0.5
)";

std::vector<uint8_t> draw(Scene3D& scene, int32_t time, const char* png) {
    freeCameraBeginFrame();
    beginSceneFrame(W, H);
    glColor4f(1, 1, 1, 1);
    renderScene3D(scene, time, time);
    std::vector<uint8_t> frame = testGlReadFrame();
    testOutputPng(std::string("runtime/free_camera/") + png, frame, W, H);
    return frame;
}

int differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

class FreeCameraFrame : public ::testing::Test {
protected:
    void SetUp() override {
        TEST_GL_CONTEXT(W, H);
        freeCameraReset();
        renderReset();
    }
    void TearDown() override {
        freeCameraReset();
        renderReset();
    }
};

// Flown away from the scene's camera the frame changes; recorded as keys at that frame, the
// scene's own camera draws exactly the flown frame.
TEST_F(FreeCameraFrame, AFlownPoseRecordedAsKeysDrawsTheSameFrame) {
    Scene3D scene = sceneFromDescription(kPlay, "MODELS\\PLAY.3DS");
    const std::vector<uint8_t> sceneCamera = draw(scene, 40, "scene_camera.png");
    ASSERT_GT(litPixels(sceneCamera), W * H / 4) << "the floor and the block are in view";

    ASSERT_TRUE(freeCameraKey('g'));  // detached where the scene's camera is
    FreeCameraState& c = freeCameraState();
    ASSERT_TRUE(c.flying);
    EXPECT_EQ(c.camera, "CAM");
    EXPECT_EQ(draw(scene, 40, "detached.png"), sceneCamera) << "detaching alone moves nothing";
    for (unsigned char key : {'i', 'i', 'L', 'o'}) EXPECT_TRUE(freeCameraKey(key));
    freeCameraTurn(c, -25, 12);
    const std::vector<uint8_t> flown = draw(scene, 40, "flown.png");
    EXPECT_GT(differing(flown, sceneCamera), W * H / 10);

    std::string message;
    const SceneCameraPose pose{{c.eye.x, c.eye.y, c.eye.z}, {c.target.x, c.target.y, c.target.z}, c.roll};
    ASSERT_TRUE(freeCameraRecordAt(40, message));  // no watch: printed
    EXPECT_NE(message.find(sceneCameraKeyLines("CAM", 40, pose)), std::string::npos) << message;

    std::string recorded, error;
    ASSERT_TRUE(sceneCameraSetKeys(kPlay, "CAM", 40, pose, recorded, error)) << error;
    Scene3D again = sceneFromDescription(recorded, "MODELS\\PLAY.3DS");
    ASSERT_TRUE(freeCameraKey('x'));
    EXPECT_FALSE(c.flying);
    const std::vector<uint8_t> keyed = draw(again, 40, "recorded.png");
    EXPECT_EQ(differing(keyed, flown), 0);
    EXPECT_GT(differing(draw(again, 70, "recorded_later.png"), flown), 0) << "the keys hold at their frame only";
}

TEST(FreeCamera, MovesFollowTheScreenAndKeepTheDistance) {
    FreeCameraState c;
    c.eye = {0, -10, 0}, c.target = {0, 0, 0}, c.roll = 180;  // +z up on screen, +x to the right
    freeCameraMove(c, 1, 0, 0);
    EXPECT_NEAR(c.eye.y, -9.5f, 1e-5f);
    EXPECT_NEAR(c.target.y, 0.5f, 1e-5f);
    freeCameraMove(c, 0, 2, 1);
    EXPECT_NEAR(c.eye.x, 1.0f, 1e-5f) << "right is +x";
    EXPECT_NEAR(c.eye.z, 0.5f, 1e-5f) << "up is +z";
    c.roll = 0;  // the same view upside down: right and up turn round
    freeCameraMove(c, 0, 1, 1);
    EXPECT_NEAR(c.eye.x, 0.5f, 1e-5f);
    EXPECT_NEAR(c.eye.z, 0.0f, 1e-5f);
    FreeCameraState t;
    t.eye = {0, -10, 0}, t.target = {0, 0, 0}, t.roll = 180;
    freeCameraTurn(t, 50, 0);  // dragged right: looks right
    EXPECT_GT(t.target.x, 0.5f);
    EXPECT_NEAR(std::hypot(t.target.x, t.target.y + 10, t.target.z), 10.0f, 1e-3f);
    freeCameraTurn(t, 0, -50);  // dragged up: looks up
    EXPECT_GT(t.target.z, 0.5f);
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A source folder of its own holding models/FILE with the play scene's description.
fs::path sourceFolder(const std::string& name, const std::string& file, fs::path& scene) {
    fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "runtime" / name;
    fs::remove_all(dir);
    fs::create_directories(dir / "models");
    scene = dir / "models" / file;
    std::ofstream(scene) << kPlay;
    return dir;
}

TEST(FreeCamera, TheDescriptionIsWrittenOnlyWhenItIsAsItWasRead) {
    fs::path scene;
    fs::path dir = sourceFolder("free_camera_src", "Play.scene", scene);
    EXPECT_EQ(freeCameraSceneSource(dir.string(), "MODELS\\PLAY.3DS"), scene.string());
    EXPECT_EQ(freeCameraSceneSource(dir.string(), "MODELS\\OTHER.3DS"), "");

    std::string error;
    EXPECT_FALSE(freeCameraWriteSource(scene.string(), kPlay + "# the editor saved\n", "new", error));
    EXPECT_NE(error.find("changed on disk since it was read"), std::string::npos) << error;
    EXPECT_EQ(readAll(scene), kPlay) << "refused: the file stays";
    EXPECT_TRUE(freeCameraWriteSource(scene.string(), kPlay, "new", error)) << error;
    EXPECT_EQ(readAll(scene), "new");
    for (const auto& entry : fs::directory_iterator(dir / "models"))
        EXPECT_EQ(entry.path().filename(), "Play.scene") << "no temporary file is left";
}

// Recording under --watch: the keys go into the scene's description; where that cannot be done
// the message gives the lines to paste and nothing is written.
TEST(FreeCamera, RecordingWritesTheKeysIntoTheScenesDescription) {
    fs::path scene;
    fs::path dir = sourceFolder("free_camera_record", "play.scene", scene);
    freeCameraReset();
    FreeCameraState& c = freeCameraState();
    c.flying = true;
    c.scene = "MODELS\\PLAY.3DS", c.camera = "CAM";
    c.eye = {1, -6, 4}, c.target = {0.5f, 0, 1}, c.roll = 180;
    std::string message;
    ASSERT_TRUE(freeCameraRecordInto(dir.string(), 40, message)) << message;
    EXPECT_NE(message.find("recorded camera CAM at frame 40 into"), std::string::npos) << message;
    std::string expected, error;
    ASSERT_TRUE(sceneCameraSetKeys(kPlay, "CAM", 40, {{1, -6, 4}, {0.5f, 0, 1}, 180}, expected, error));
    EXPECT_EQ(readAll(scene), expected);
    ASSERT_TRUE(freeCameraRecordInto(dir.string(), 40, message)) << "again at the same frame: replaced";
    EXPECT_EQ(readAll(scene), expected);

    c.camera = "NOSUCH";
    EXPECT_FALSE(freeCameraRecordInto(dir.string(), 40, message));
    EXPECT_NE(message.find("no camera \"NOSUCH\""), std::string::npos) << message;
    EXPECT_NE(message.find("cameranode NOSUCH\n  eye 40 1 -6 4\n"), std::string::npos) << "the lines to paste";
    EXPECT_EQ(readAll(scene), expected);
    c.scene = "MODELS\\GONE.3DS";
    EXPECT_FALSE(freeCameraRecordInto(dir.string(), 40, message));
    EXPECT_NE(message.find("has no scene description"), std::string::npos) << message;
    freeCameraReset();
}

}  // namespace
