// The outline stage leaves out the back faces its object's front faces hide: on real pixels the
// frames are the same bit for bit with and without it, and faces really are left out; on the CPU
// alone, a face is left out only where that is certain.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/vecmath.h"
#include "render/back/scene_passes.h"
#include "render/front/outline_cull.h"
#include "render/render.h"
#include "render/scene_test_util.h"
#include "support/golden.h"

namespace {

constexpr int W = 320, H = 240;

// An open tube, standing on its axis, seen from above at a slant: its inside (back faces) shows.
std::string tubeMesh(const char* name, float x, float y) {
    std::string out = std::string("mesh ") + name + "\n  smooth 1\n";
    const int n = 24;
    for (int i = 0; i < n; i++) {
        const float a = float(i) * 2 * PI_F / n;
        for (float z : {-0.8f, 0.8f})
            out += "  vertex " + std::to_string(x + std::cos(a)) + " " + std::to_string(y + std::sin(a)) + " " +
                   std::to_string(z) + " " + std::to_string(float(i) / n) + " " + std::to_string(z > 0) + "\n";
    }
    for (int i = 0; i < n; i++) {
        const int a = 2 * i, b = 2 * ((i + 1) % n);
        out += "  face " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(b + 1) + "\n";
        out += "  face " + std::to_string(a) + " " + std::to_string(b + 1) + " " + std::to_string(a + 1) + "\n";
    }
    return out;
}

struct CullScene {
    const char* name;
    std::string description;
};

const std::string kLights = "ambient 0.2 0.2 0.25\nlight KEY 4 -6 5 1 0.85 0.7\n";

const CullScene kScenes[] = {
    // A knot crossing itself, and the tube: both textured, the knot's outline smooth.
    {"knot_and_tube", kLights + "mesh KNOT\n  smooth 1\n  knot 3 2 1.6 0.6 0.4 120 12\n" + tubeMesh("TUBE", 3.2f, 0) +
                          "camera CAM 1 -6 3 1 0 0\n"},
    // So close that the near plane cuts the knot: faces with a corner before it are sent.
    {"knot_cut_by_the_near_plane", kLights + "mesh KNOT\n  smooth 1\n  knot 3 2 1.6 0.6 0.4 120 12\n" +
                                       tubeMesh("TUBE", 3.2f, 0) + "camera CAM 0.5 -2.6 0.6 0 0 0\n"},
};

// One frame of the scene, the objects textured and outlined (the knot smooth, the tube wider and
// not), with the outline's culling on or off.
std::vector<uint8_t> drawScene(const CullScene& c, bool culling, int32_t texture, FrameStats& stats) {
    renderSetOutlineCulling(culling);
    beginSceneFrame(W, H, 0.1f, 0.1f, 0.2f);
    Scene3D s = sceneFromDescription(c.description);
    for (SceneObject& o : s.objects) {
        o.textured = 1;
        o.textureMap = texture;
        const bool knot = o.name == "KNOT";
        o.silhouetteWidth = knot ? 2 : 3;
        o.silhouetteSmooth = knot;
    }
    renderScene3D(s, 10, 9);
    stats = frameStats();
    renderSetOutlineCulling(true);
    return testGlReadFrame();
}

}  // namespace

TEST(OutlineCull, FramesAreTheSameWithAndWithoutItAndHiddenFacesAreLeftOut) {
    TEST_GL_CONTEXT(W, H);
    beginSceneFrame(W, H);
    const uint8_t light[4] = {230, 220, 200, 255}, dark[4] = {120, 90, 160, 255};
    const int32_t texture = checkerTexture(64, 64, 8, light, dark);
    for (const CullScene& c : kScenes) {
        SCOPED_TRACE(c.name);
        FrameStats on, off;
        const std::vector<uint8_t> culled = drawScene(c, true, texture, on);
        const std::vector<uint8_t> whole = drawScene(c, false, texture, off);
        testOutputPng(std::string("scene/outline_") + c.name + ".png", culled, W, H);
        EXPECT_GT(litPixels(culled), W * H / 4);
        size_t differ = 0;
        for (size_t i = 0; i < culled.size(); i++) differ += culled[i] != whole[i];
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(off.outlineFacesHidden, 0);
        EXPECT_GT(on.outlineFacesHidden, 100);
        EXPECT_LT(on.outlineFacesSent, off.outlineFacesSent / 2);
    }
}

// An object drawn only by its outline has written no depths of its own: nothing is left out.
TEST(OutlineCull, AnOutlineOnlyObjectSendsEveryFace) {
    TEST_GL_CONTEXT(W, H);
    beginSceneFrame(W, H, 0.5f, 0.5f, 0.5f);
    Scene3D s = sceneFromDescription(kLights + "mesh KNOT\n  knot 3 2 1.6 0.6 0.4 60 8\ncamera CAM 1 -8 4 1 0 0\n");
    s.objects[0].textured = 0;
    s.objects[0].silhouetteWidth = 2;
    renderScene3D(s, 10, 9);
    EXPECT_EQ(frameStats().outlineFacesHidden, 0);
    EXPECT_EQ(frameStats().outlineFacesSent, s.objects[0].faceCount);
    const uint8_t grey[3] = {128, 128, 128};
    EXPECT_GT(litPixels(testGlReadFrame(), grey), 200);
}

namespace {

// The CPU side on its own: a square of two front faces at distance 5 before the eye, and small
// faces turned away from it (as back faces are) placed round it.
struct Layout {
    std::vector<Vector3> positions;
    std::vector<Triangle> triangles;
    void add(Vector3 a, Vector3 b, Vector3 c) {
        const int32_t n = int32_t(positions.size());
        positions.insert(positions.end(), {a, b, c});
        triangles.push_back({n, n + 1, n + 2});
    }
    // The square from (-s, -s) to (s, s) at z, its halves sharing the diagonal's two corners (or
    // with the second half nudged off them, leaving a crack).
    void square(float s, float z, bool crack) {
        const int32_t n = int32_t(positions.size());
        const float e = crack ? 1e-3f : 0;
        positions.insert(positions.end(), {{-s, -s, z}, {s, -s, z}, {s, s, z}, {-s, -s + e, z}, {s - e, s, z}, {-s, s, z}});
        triangles.push_back({n, n + 1, n + 2});
        triangles.push_back({n + 3, n + 4, n + 5});
    }
    // A face turned away from the eye round (x, y) at z, reaching r each way.
    void back(float x, float y, float z, float r) { add({x - r, y - r, z}, {x, y + r, z}, {x + r, y - r, z}); }
};

struct FrontEndCase {
    const char* name;
    float x, y, z, r;  // the back face
    bool crack;        // the square's halves do not share their diagonal
    bool hidden;
};

const FrontEndCase kFrontEndCases[] = {
    {"behind the middle", 0, 0, -6, 0.3f, false, true},
    {"behind the diagonal", 0.2f, 0.2f, -6, 0.3f, false, true},
    {"behind the diagonal's crack", 0.2f, 0.2f, -6, 0.3f, true, false},
    {"before the square", 0, 0, -4.5f, 0.3f, false, false},
    {"just behind it, within the margin", 0, 0, -5.00001f, 0.3f, false, false},
    {"near the square's edge, inside", 0.9f, 0, -6, 0.06f, false, true},
    {"its lines reach past the square's edge", 1.1f, 0, -6, 0.06f, false, false},
    {"beyond the square", 3, 0, -6, 0.3f, false, false},
    {"a corner behind the eye", 0, 0, -6, 0.3f, false, false},  // moved behind the eye below
};

}  // namespace

TEST(OutlineCull, TheFrontEndLeavesOutOnlyFacesSurelyHidden) {
    double projection[16];
    ASSERT_TRUE(matPerspective(45, 1, 1, 50, projection));
    for (double& v : projection) v = double(float(v));  // as the GL holds it
    const Matrix4 identity;
    for (const FrontEndCase& c : kFrontEndCases) {
        SCOPED_TRACE(c.name);
        Layout l;
        l.square(1, -5, c.crack);
        l.back(c.x, c.y, c.z, c.r);
        if (std::string(c.name) == "a corner behind the eye") l.positions.back().z = 2;
        OutlineCullInput in;
        in.positions = l.positions.data();
        in.vertexCount = int32_t(l.positions.size());
        in.triangles = l.triangles.data();
        in.faceCount = int32_t(l.triangles.size());
        in.modelview = identity.m;
        in.projection = projection;
        in.viewport[2] = 256, in.viewport[3] = 256;
        in.lineWidth = 2;
        in.smooth = true;
        in.depthBits = 24;
        OutlineCullScratch scratch;
        OutlineCullResult result;
        ASSERT_TRUE(outlineCullFaces(in, scratch, result));
        EXPECT_EQ(result.front, 2);  // the square's halves: the culling drops them
        EXPECT_EQ(result.hidden, c.hidden ? 1 : 0);
        ASSERT_EQ(scratch.faces.size(), c.hidden ? 0u : 1u);
        if (!c.hidden) {
            EXPECT_EQ(scratch.faces[0].a, 6);  // the back face, as it was
        }
        // Without a depth buffer nothing can be left out.
        in.depthBits = 0;
        EXPECT_FALSE(outlineCullFaces(in, scratch, result));
    }
}
