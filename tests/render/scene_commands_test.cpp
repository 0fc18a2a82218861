// SCENE3D commands: which scenes RENDER draws, camera and light changes, OBJDISTORT's frame 0.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "geometry/scene3d.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"
#include "render/commands.h"
#include "render/frame_stats.h"
#include "sequence/sequence.h"
#include "support/gl_context.h"

namespace {

// Runs rows of the SCENE3D command table directly and checks what they change in the global scene
// list or count in the frame statistics. Each test builds its scenes with addScene, calls run with
// a hand-made parameter list, then reads the scene, or the objectsDrawn counter it cleared just
// before. The fixture empties the shared scene and terrain lists and registers the commands before
// each test, so scene indices start at 0. Only the tests that issue RENDER ask for a GL context.
SequenceParam text(const std::string& name, const std::string& value) {
    SequenceParam p;
    p.name = name;
    p.text = value;
    return p;
}

SequenceParam number(const std::string& name, float value) {
    SequenceParam p;
    p.name = name;
    p.constant = value;
    p.minimum = -1e30f;  // no clamp
    p.maximum = 1e30f;
    return p;
}

// The ASSERT leaves only this helper when an action has no row, so the calling test carries on
// after the failure. A row without a function is accepted and does nothing. The time defaults to
// tick 30, with 29 as the previous tick.
void run(const std::string& action, std::vector<SequenceParam> params, int32_t t = 30) {
    SequenceEvent event;
    event.length = 600;
    SequenceCommand command{"SCENE3D", action, std::move(params)};
    const SequenceAction* row = sequenceFindAction("SCENE3D", action);
    ASSERT_NE(row, nullptr) << action;
    if (row->run) row->run(CommandRun{event, command, t, t - 1, t, t - 1});
}

// The description fixes the indices the tests rely on: lights RED 0, BLUE 1, GREEN 2 and cameras
// FRONT 0, SIDE 1. With one mesh per scene, objectsDrawn equals the number of scenes drawn. The
// returned reference points into sceneList(), so tests that keep it add no further scene.
Scene3D& addScene(const std::string& name) {
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes = compile3dsDescription(
        "mesh BOX\n box 1 1 1\nlight RED 0 0 4 1 0 0\nlight BLUE 0 0 -4 0 0 1\nlight GREEN 4 0 0 0 1 0\n"
        "camera FRONT 0 -6 0 0 0 0\ncamera SIDE 6 0 0 0 0 0\n",
        name, errors);
    sceneList().emplace_back();
    load3dsSceneFromBytes(bytes, name, sceneList().back());
    sceneList().back().name = name;
    return sceneList().back();
}

class SceneCommands : public testing::Test {
protected:
    void SetUp() override {
        sceneListReset();
        terrainListReset();
        renderRegisterCommands();  // these tests run the SCENE3D rows without a GL context
    }
};

}  // namespace

TEST_F(SceneCommands, RenderDrawsEveryMatchingSceneButNotATerrainModel) {
    TEST_GL_CONTEXT(64, 64);
    addScene("CITY");
    addScene("CITY2");
    addScene("CITYTREES");
    addScene("FOREST");
    terrainList().emplace_back();
    terrainList().back().sceneIndex = 2;  // CITYTREES holds a terrain's objects
    frameStats() = FrameStats{};
    run("RENDER", {text("NAME", "CITY")});
    // CITY matches three names by their beginning, but scene 2 belongs to the terrain, which
    // leaves CITY and CITY2.
    EXPECT_EQ(frameStats().objectsDrawn, 2);
    frameStats() = FrameStats{};
    // Each NAME parameter selects scenes in turn, here one apiece.
    run("RENDER", {text("NAME", "CITY2"), text("NAME", "FOREST")});
    EXPECT_EQ(frameStats().objectsDrawn, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

TEST_F(SceneCommands, CameraAndLights) {
    Scene3D& s = addScene("HALL");
    run("CAM", {text("NAME", "HALL"), text("CNAME", "SIDE"), number("ZSCALE", 2)});
    EXPECT_EQ(s.cameraIndex, 1);
    EXPECT_EQ(s.cameras[1].zScale, 2);
    run("CAM", {text("NAME", "HALL"), text("CNAME", "TOP"), number("ZSCALE", 3)});
    EXPECT_EQ(s.cameraIndex, 1);  // no such camera: unchanged
    run("LIGHT", {text("NAME", "HA"), text("LNAME", "RE"), number("R", 0.25f), number("G", 0.5f), number("B", 0.75f),
                  number("SIZE", 4)});
    // RED and GREEN contain "RE"; BLUE does not.
    EXPECT_EQ(s.lights[0].colour[1], 0.5f);
    // GREEN started with blue 0, so 0.75 can only come from the command; it also shows that a
    // match may lie inside the name, not just at its start.
    EXPECT_EQ(s.lights[2].colour[2], 0.75f);
    EXPECT_EQ(s.lights[2].flareSize, 4);
    EXPECT_EQ(s.lights[1].colour[2], 1);
    run("OBJ", {text("NAME", "HALL"), text("ONAME", "BOX")});  // changes nothing
    EXPECT_EQ(s.objects[0].frameCount, 0);
}

TEST_F(SceneCommands, DistortRestoreStoresFrameZeroFirst) {
    Scene3D& s = addScene("HALL");
    const std::vector<Vector3> before = s.objects[0].positions;
    // No frame is stored yet, so this first restore saves the current positions as frame 0 and
    // leaves the shape as it was.
    run("OBJDISTORT", {text("NAME", "HALL"), text("ONAME", "BO"), number("STYLE", -1)});
    ASSERT_EQ(s.objects[0].frameCount, 1);
    ASSERT_EQ(s.objects[0].frames[0].size(), before.size());
    for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(s.objects[0].positions[i].x, before[i].x);
    s.objects[0].positions[0].x += 5;  // as a distortion would
    run("OBJDISTORT", {text("NAME", "HALL"), text("ONAME", "BO"), number("STYLE", -0.6f)});  // rounds to -1
    // Frame 0 must not be stored again by the second restore, or the shifted vertex would become
    // the saved shape and the 5 would stay.
    EXPECT_EQ(s.objects[0].positions[0].x, before[0].x);
    EXPECT_EQ(s.objects[0].frameCount, 1);
}

// An empty (or missing) NAME, LNAME or ONAME matches nothing, as for sprites and move lists.
TEST_F(SceneCommands, EmptyNamesMatchNothing) {
    TEST_GL_CONTEXT(64, 64);
    Scene3D& s = addScene("HALL");
    frameStats() = FrameStats{};
    run("RENDER", {text("NAME", "")});
    run("RENDER", {});
    EXPECT_EQ(frameStats().objectsDrawn, 0);
    run("RENDER", {text("NAME", ""), text("NAME", "HA")});  // the second NAME still draws
    EXPECT_EQ(frameStats().objectsDrawn, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    run("CAM", {text("NAME", ""), text("CNAME", "SIDE"), number("ZSCALE", 2)});
    run("CAM", {text("CNAME", "SIDE"), number("ZSCALE", 2)});
    EXPECT_EQ(s.cameraIndex, 0);
    // Leaves out a parameter whose name is empty, so the loop below tries each case both with the
    // name missing and with it present but empty.
    const auto light = [](const std::string& scene, const std::string& lights) {
        std::vector<SequenceParam> p = {number("R", 0.25f), number("G", 0.5f), number("B", 0.75f), number("SIZE", 4)};
        if (!scene.empty()) p.push_back(text("NAME", scene));
        if (!lights.empty()) p.push_back(text("LNAME", lights));
        return p;
    };
    for (auto [scene, lights] : {std::pair{"", "RE"}, {"HALL", ""}, {"", ""}}) {
        run("LIGHT", light(scene, lights));
        run("LIGHT", {text("NAME", scene), text("LNAME", lights), number("SIZE", 4)});
    }
    // The lights start with flare size 1, so a 4 would reveal a wrongly matched light.
    for (const SceneLight& l : s.lights) EXPECT_EQ(l.flareSize, 1);
    run("OBJDISTORT", {text("NAME", ""), text("ONAME", "BO"), number("STYLE", -1)});
    run("OBJDISTORT", {text("NAME", "HALL"), text("ONAME", ""), number("STYLE", -1)});
    run("OBJDISTORT", {number("STYLE", -1)});
    // A single wrong match would have stored frame 0 and raised the count to 1.
    EXPECT_EQ(s.objects[0].frameCount, 0);
}

// A MORPH object's frame 0 is its first shape and has no normals: a restore keeps the normals it
// has, so the object is still drawn.
TEST_F(SceneCommands, RestoringAMorphingObjectKeepsItsNormals) {
    TEST_GL_CONTEXT(64, 64);
    Scene3D& s = addScene("HALL");
    SceneObject& o = s.objects[0];
    o.frames[0] = o.positions;
    o.frames[1] = o.positions;
    for (Vector3& p : o.frames[1]) p.z += 1;
    o.frameCount = 2;
    o.morphPeriod = 100;
    // A copy, because o refers to the live object that the command changes.
    const std::vector<Vector3> normals = o.normals;
    run("OBJDISTORT", {text("NAME", "HALL"), text("ONAME", "BOX"), number("STYLE", -1)});
    // Stops the test if the normals were lost, since the next check indexes element 3.
    ASSERT_EQ(o.normals.size(), normals.size());
    EXPECT_EQ(o.normals[3].z, normals[3].z);
    EXPECT_EQ(o.positions[0].z, o.frames[0][0].z);
    frameStats() = FrameStats{};
    run("RENDER", {text("NAME", "HALL")});
    EXPECT_EQ(frameStats().objectsDrawn, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
