// The scene description compiler, read back by the player's reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "geometry/geometry.h"
#include "model3ds/build3ds.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"

namespace {
// Compile errors fail the test but do not stop it; whatever bytes came out are still read, so
// callers get a scene in either case.
Scene3D compileAndRead(const std::string& text) {
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes = compile3dsDescription(text, "test.scene", errors);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0]);
    Scene3D s;
    load3dsSceneFromBytes(bytes, "TEST.3DS", s);
    return s;
}
}  // namespace

TEST(Make3ds, HierarchyKeysLightsAndCamerasRoundTrip) {
    Scene3D s = compileAndRead(R"(
frames 0 300
ambient 0.1 0.2 0.3
mesh HUB
  box 1 1 1
mesh ARM
  origin 2 0 0
  sphere 0.5 8 4
dummy SPIN
  rot 0 0 0 0 1
  rot 100 90 0 0 1 tcb 0.2 0 0
  rot 200 90 0 0 1
node HUB parent SPIN
node ARM parent HUB
  pos 0 2 0 0 tcb 0.25 0.1 -0.1
  pos 100 3 0 0
light LAMP 1 2 3 1 0.5 0.25
lightnode LAMP
  pos 0 1 2 3
  pos 50 3 2 1
camera CAM 0 -5 2 0 0 0 5 50
cameranode CAM
  eye 0 0 -5 2
  eye 300 5 0 2
)");
    EXPECT_EQ(s.keyframeEnd, 300);
    EXPECT_EQ(s.ambient[1], 0.2f);
    // The two meshes and the dummy, which counts as an object too.
    ASSERT_EQ(s.objectCount, 3);
    const SceneObject* spin = objectNamed(s, "SPIN");
    ASSERT_NE(spin, nullptr);
    EXPECT_EQ(spin->dummy, 1);
    // The description gives angles in degrees, each turning on from the key before.
    EXPECT_EQ(spin->rotationTrack.count, 3);
    EXPECT_NEAR(spin->rotationTrack.keys[2].value.z, 1, 1e-6);  // two quarter turns about z
    EXPECT_EQ(objectNamed(s, "HUB")->parentName, "SPIN");
    const SceneObject* arm = objectNamed(s, "ARM");
    EXPECT_EQ(arm->parentName, "HUB");
    EXPECT_EQ(arm->positionTrack.keys[0].tension, 0.25f);
    // The second pos line has no tcb part, so its tension is the default 0.5.
    EXPECT_EQ(arm->positionTrack.keys[1].tension, 0.5f);
    // The origin line places the pivot at x = 2, and the reader stores it negated.
    EXPECT_EQ(arm->pivot.x, -2);
    // ARM has no scale line, yet its track must hold a key with scale 1.
    EXPECT_EQ(arm->scaleTrack.keys[0].value[0], 1);
    EXPECT_GT(arm->faceCount, 0);
    // Six sides of two triangles each.
    EXPECT_EQ(objectNamed(s, "HUB")->faceCount, 12);
    ASSERT_EQ(s.lightCount, 1);
    EXPECT_EQ(s.lights[0].colour[2], 0.25f);
    EXPECT_EQ(s.lights[0].positionTrack.count, 2u);
    ASSERT_EQ(s.cameraCount, 1);
    EXPECT_EQ(s.cameras[0].roll, 5);
    EXPECT_EQ(s.cameras[0].lens, 50);
    EXPECT_EQ(s.cameras[0].eyeTrack.count, 2u);
    EXPECT_EQ(s.cameras[0].targetTrack.count, 1u);  // the camera's own target as one key
}

TEST(Make3ds, ErrorsNameTheLine) {
    struct Case { const char* text; const char* message; };
    const Case cases[] = {
        {"mesh A\n  box 1 x 1\n", "test.scene:2: \"x\" is not a number"},
        {"\nmesh A\n  face 0 1 2\n", "test.scene:2: mesh A: a face names vertex 0 of 0"},
        {"node B parent NOPE\n", "test.scene:1: node B: its parent NOPE must be given before it"},
        {"node B sideways\n", "test.scene:1: unknown node option \"sideways\""},
        {"teapot\n", "test.scene:1: unknown keyword \"teapot\""},
        {"mesh A\n  vertex 0 0 0\n  vertex 1 0 0\n  vertex 0 1 0\n  face 0 1 2\nnode A\n  pos 5 0 0 0\n  pos 5 1 1 1\n",
         "test.scene:8: keys must come in increasing frames"},
        {"light L 0 0 0 1 1 1\nlightnode L\n  rot 0 0 0 0 1\n", "test.scene:3: \"rot\" keys do not belong"},
        // Shapes too large for one mesh are refused before their vertices are made.
        {"mesh A\n  sphere 1 65536 65536\n", "test.scene:2: mesh A: this sphere would give the mesh 4295098369"},
        {"mesh A\n  torus 2 1 100000 100000\n", "test.scene:2: mesh A: this torus would give the mesh"},
        {"mesh A\n  knot 2 3 2 1 0.3 100000 100000\n", "test.scene:2: mesh A: this knot would give the mesh"},
        {"mesh A\n  sphere 1 150 150\n  sphere 1 150 150\n",
         "test.scene:3: mesh A: this sphere would give the mesh 89700 faces; a mesh holds at most 65535"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        std::vector<uint8_t> bytes = compile3dsDescription(c.text, "test.scene", errors);
        // One error is enough to withhold the whole file; no partly written bytes come back.
        EXPECT_TRUE(bytes.empty()) << c.text;
        ASSERT_FALSE(errors.empty()) << c.text;
        // A search and not a comparison, because the full message may go on after the part given
        // here.
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
}

// Every description of the show compiles and loads with objects, and each scene a light and a camera; the first
// scene, whose cameras keys 1 to 4 pick, has four.
TEST(Make3ds, SampleShowDescriptionsCompileAndLoad) {
    int descriptions = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TOVEXA_SOURCE_DIR) + "/demo/models")) {
        if (entry.path().extension() != ".scene") continue;
        const std::string name = entry.path().stem().string();
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        Scene3D s = compileAndRead(text.str());
        descriptions++;
        EXPECT_GT(s.objectCount, 0) << name;
        if (name != "rocks") {  // the objects a terrain scatters need no light or camera of their own
            EXPECT_GT(s.lightCount, 0) << name;
            EXPECT_GE(s.cameraCount, 1) << name;
        }
        if (name == "knot") {
            EXPECT_EQ(s.cameraCount, 4);
        }
        for (const SceneObject& o : s.objects) EXPECT_TRUE(o.dummy || o.faceCount > 0) << name << " " << o.name;
    }
    EXPECT_GE(descriptions, 10);
}

// Every shape winds its faces so that they face out: the signed volume the faces enclose
// (the sum of p0 . (p1 x p2) / 6) is positive, and near the shape's own volume where seams are
// closed; "flip" turns it negative.
TEST(Make3ds, ShapesFaceOutwards) {
    struct Case { const char* text; double volume; };
    const double pi = 3.14159265358979;
    const Case kCases[] = {
        {"mesh A\n  box 2 3 4\n", 24},
        {"mesh A\n  sphere 1 48 32\n", 4.0 / 3 * pi},
        {"mesh A\n  torus 2 0.5 64 32\n", 2 * pi * pi * 2 * 0.25},
        {"mesh A\n  knot 3 2 2 0.8 0.3 400 24\n", 0},  // a tube of radius 0.3 along the curve
    };
    for (const Case& c : kCases) {
        for (bool flipped : {false, true}) {
            Scene3D s = compileAndRead(std::string(c.text) + (flipped ? "  flip\n" : ""));
            ASSERT_EQ(s.objectCount, 1) << c.text;
            const SceneObject& o = s.objects[0];
            double v = 0;
            for (const Triangle& t : o.triangles) {
                const Vector3 &a = o.positions[size_t(t.a)], &b = o.positions[size_t(t.b)], &d = o.positions[size_t(t.c)];
                v += (double(a.x) * (double(b.y) * d.z - double(b.z) * d.y) - double(a.y) * (double(b.x) * d.z - double(b.z) * d.x) +
                      double(a.z) * (double(b.x) * d.y - double(b.y) * d.x)) / 6;
            }
            if (flipped) EXPECT_LT(v, 0) << c.text;
            else EXPECT_GT(v, 0) << c.text;
            if (!flipped && c.volume > 0) {
                EXPECT_NEAR(v, c.volume, c.volume * 0.03) << c.text;
            }
        }
    }
}

// The closed shapes have exactly equal positions along their seams and at the poles, so their
// edge lists pair every face and no edge is open (shadows and soft bodies need closed meshes).
TEST(Make3ds, ClosedShapesHaveNoOpenEdges) {
    for (const char* text : {"mesh A\n  sphere 1 24 16\n", "mesh A\n  torus 2 0.5 32 12\n",
                             "mesh A\n  knot 3 2 2 0.8 0.3 120 10\n", "mesh A\n  box 1 2 3\n"}) {
        Scene3D s = compileAndRead(text);
        ASSERT_EQ(s.objectCount, 1) << text;
        SceneObject& o = s.objects[0];
        buildEdgeList(o);
        // Without this check an empty edge list would pass, as it has no open edges either.
        ASSERT_GT(o.edgeCount, 0) << text;
        int open = 0;
        // A value of EDGE_OPEN or above in faceB marks an edge that has no second face.
        for (const EdgeEntry& e : o.edges) open += e.faceB >= EDGE_OPEN;
        EXPECT_EQ(open, 0) << text;
    }
}
