// The scene frame's front end on the CPU alone, with no GL context: the view, the draw list's
// placed instances with their lights, visibility, surface preparation and stage plans.
#include <gtest/gtest.h>

#include "geometry/geometry.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"
#include "render/front/scene_list.h"
#include "render/front/surface_prep.h"
#include "render/placement.h"

namespace {

Scene3D scene() {
    std::vector<std::string> errors;
    const std::vector<uint8_t> bytes = compile3dsDescription(
        "light KEY 1 -6 2.5 1 1 1\ncamera CAM 0 -10 2 0 0 0\n"
        "mesh NEAR\n box 1 1 1\nnode NEAR\n pos 0 0.5 0 0\n rot 0 30 0 0 1\n"
        "mesh BEHIND\n origin 0 -20 0\n box 1 1 1\n",
        "FRONT.3DS", errors);
    EXPECT_TRUE(errors.empty());
    Scene3D s;
    load3dsSceneFromBytes(bytes, "FRONT.3DS", s);
    for (SceneObject& o : s.objects) o.cullEnabled = 1;
    return s;
}

SceneView view(Scene3D& s) {
    SceneView v;
    sceneViewPlaceCamera(s, 0, v);
    EXPECT_TRUE(matPerspective(45, 1.3333, 1, 50, v.matrices.projection));
    v.matrices.viewport[2] = 160;
    v.matrices.viewport[3] = 120;
    v.windowWidth = 160;
    v.windowHeight = 120;
    return v;
}

}  // namespace

TEST(FrontEnd, DrawListPlacesTestsAndPreparesWithoutAContext) {
    Scene3D s = scene();
    ASSERT_EQ(s.objects.size(), 2u);
    SceneObject& near = s.objects[0];
    near.toon = 1;
    near.textured = 0;
    SceneObject& behind = s.objects[1];
    behind.castsShadow = 1;
    const SceneView v = view(s);
    ASSERT_TRUE(v.placed);
    placeLights(s, v, 0);
    EXPECT_TRUE(s.lights[0].onScreen);

    SceneDrawList list;
    buildSceneDrawList(s, v, 0, list);
    ASSERT_EQ(list.count, 2);
    const SceneDraw &d0 = list.draws[0], &d1 = list.draws[1];
    EXPECT_TRUE(d0.visible);
    EXPECT_FALSE(d1.visible);  // behind the camera
    // The instance's matrix is the camera's with the object's placement on it.
    Matrix4 expect = v.camera;
    placeObject(expect, s, 0, 0, true, false);
    for (int i = 0; i < 16; i++) EXPECT_EQ(d0.modelview[i], expect[i]) << i;
    // Its light in its own space: the placement takes it back to where the light is.
    const Vector3 back = matTransformPoint(d0.lights[0], matTranspose(expect));
    const Vector3 seen = matTransformPoint(s.lights[0].position, matTranspose(v.camera));
    EXPECT_NEAR(back.x, seen.x, 1e-4);
    EXPECT_NEAR(back.z, seen.z, 1e-4);
    // Prepared: the toon ramp coordinates, the stage plan, screen bounds for the shadows.
    float lit = 0;
    for (const TexCoord2& t : near.texCoords) lit = std::max(lit, t.u);
    EXPECT_GT(lit, 0.5f);
    EXPECT_EQ(d0.stages, uint8_t(1u << int(MaterialStageId::Toon)));
    EXPECT_NE(behind.screenBounds[0].x, 0);
}

// The bump light data of both forms, one after the other as the viewer's switches change the
// form between frames: the dot3 colours never land in the tangent frames the emboss form reads,
// so the emboss offsets after dot3 frames are those of a first emboss frame.
TEST(FrontEnd, BumpFormsKeepTheirOwnArrays) {
    Scene3D s = scene();
    SceneObject& o = s.objects[0];
    o.bumpMapped = 1;
    prepareBumpArrays(o, true);
    const std::vector<Vector3> tangents = o.tangents;
    const Vector3 light{3, -4, 5};
    prepareBump(o, 1, &light, false);
    const std::vector<TexCoord2> firstEmboss = o.texCoords2;
    prepareBump(o, 1, &light, true);  // a dot3 frame
    EXPECT_EQ(o.tangents.size(), tangents.size());
    for (size_t v = 0; v < tangents.size(); v++) EXPECT_EQ(o.tangents[v].x, tangents[v].x) << v;
    float colour = 0;
    for (const Vector3& c : o.bumpLightColours) colour = std::max(colour, c.z);
    EXPECT_GT(colour, 0.5f);
    prepareBump(o, 1, &light, false);  // emboss again
    int moved = 0;
    for (size_t v = 0; v < firstEmboss.size(); v++) {
        EXPECT_EQ(o.texCoords2[v].u, firstEmboss[v].u) << v;
        moved += o.texCoords2[v].u != o.texCoords[v].u;
    }
    EXPECT_GT(moved, 0);  // the offsets are not flat
}
