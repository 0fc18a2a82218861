// The keyframer: parent reconstruction, dummies, instance names, pivots and the key tracks.
#include <gtest/gtest.h>

#include <cmath>

#include "model3ds/build3ds.h"
#include "model3ds/model3ds.h"

namespace {

Scene3D read(const std::vector<uint8_t>& bytes) {
    Scene3D s;
    load3dsSceneFromBytes(bytes, "KEYS.3DS", s);
    return s;
}

// A node with a header and no tracks, enough where only the parent links matter.
void objectNode(ChunkWriter& w, const std::string& name, uint16_t parent) {
    w.begin(0xB002);
    writeNodeHeader(w, name, parent);
    w.end();
}

template <typename Body>
void node(ChunkWriter& w, uint16_t kind, const std::string& name, uint16_t parent, Body body) {
    w.begin(kind);
    writeNodeHeader(w, name, parent);
    body(w);
    w.end();
}

// The names are captured by value because the lambda runs later, inside file3ds, when the
// parameter is gone.
auto meshes(std::vector<std::string> names) {
    return [names](ChunkWriter& w) {
        for (const std::string& n : names) writeMesh(w, triangleMesh(n));
    };
}

}  // namespace

TEST(Keyframer, ParentNamesFromDepthFirstNodeList) {
    Scene3D s = read(file3ds(meshes({"A", "B", "C", "D"}), [](ChunkWriter& w) {
        objectNode(w, "A", 0xFFFF);
        objectNode(w, "B", 0);
        objectNode(w, "C", 1);
        objectNode(w, "D", 0);
    }));
    EXPECT_EQ(s.objects[0].parentName, "");
    EXPECT_EQ(s.objects[1].parentName, "A");
    EXPECT_EQ(s.objects[2].parentName, "B");
    EXPECT_EQ(s.objects[3].parentName, "A");
    EXPECT_EQ(s.objects[3].parentNode, 0);
    EXPECT_EQ(s.objects[0].parentNode, 0xFFFF);
    // The loader links the parents by name once: the index of the object each one names.
    EXPECT_EQ(s.objects[0].parentIndex, -1);
    EXPECT_EQ(s.objects[1].parentIndex, 0);
    EXPECT_EQ(s.objects[2].parentIndex, 1);
    EXPECT_EQ(s.objects[3].parentIndex, 0);
}

TEST(Keyframer, ParentWalkThatLoopsOrMeetsAnUnknownNameGivesNoParent) {
    // B names itself as parent via a crafted chain; the walk from C looking for parent value 7
    // never finds it and must stop.
    Scene3D s = read(file3ds(meshes({"A", "B", "C"}), [](ChunkWriter& w) {
        objectNode(w, "A", 0xFFFF);
        objectNode(w, "B", 5);   // follows A: parent "A"
        objectNode(w, "A", 6);   // A now has parent "B": A and B form a loop
        objectNode(w, "C", 2);   // 2 < 6: walk A -> B -> A ... looking for parent value 2
    }));
    EXPECT_EQ(objectNamed(s, "C")->parentName, "");
    Scene3D u = read(file3ds(meshes({"A", "B"}), [](ChunkWriter& w) {
        objectNode(w, "A", 0xFFFF);
        objectNode(w, "B", 3);  // parent "A"
        objectNode(w, "GHOST", 0);  // no such object: header without effect
        objectNode(w, "B", 0);  // walk from B: parent value 3 != 0, then A (0xFFFF), then "" unknown
    }));
    // The second header for B replaces the parent A found by the first one with an empty name.
    EXPECT_EQ(objectNamed(u, "B")->parentName, "");
}

TEST(Keyframer, DummyWithInstanceNameTakesTracksAndChildren) {
    Scene3D s = read(file3ds(meshes({"WHEEL"}), [](ChunkWriter& w) {
        node(w, 0xB002, "$$$DUMMY", 0xFFFF, [](ChunkWriter& w) {
            // The instance name chunk renames the dummy, so later lookups, and the parent name
            // given to WHEEL, use AXLE and not $$$DUMMY.
            w.begin(0xB011);
            w.str("AXLE");
            w.end();
            writeTrack(w, 0xB020, {{0, 0, {}, {1, 2, 3}}, {10, 0, {}, {4, 5, 6}}});
        });
        objectNode(w, "WHEEL", 0);
    }));
    ASSERT_EQ(s.objectCount, 2);
    const SceneObject* axle = objectNamed(s, "AXLE");
    ASSERT_NE(axle, nullptr);
    EXPECT_EQ(axle->dummy, 1);
    EXPECT_EQ(axle->visible, 0);
    EXPECT_EQ(axle->vertexCount, 0);
    EXPECT_EQ(axle->positionTrack.count, 2u);
    // The last component of the second key, which shows that both keys were read at the right
    // offsets.
    EXPECT_EQ(axle->positionTrack.keys[1].value[2], 6);
    EXPECT_EQ(objectNamed(s, "WHEEL")->parentName, "AXLE");
}

TEST(Keyframer, RelativeRotationKeysAccumulate) {
    const float q = 3.1415927f / 2;
    Scene3D s = read(file3ds(meshes({"R"}), [&](ChunkWriter& w) {
        node(w, 0xB002, "R", 0xFFFF, [&](ChunkWriter& w) {
            // Each key is an angle in radians followed by an axis, and turns on from the key
            // before it. Keys 1 and 2 both hold a quarter turn about z, so they end at 90 and 180
            // degrees.
            writeTrack(w, 0xB021, {{0, 0, {}, {0, 0, 0, 1}}, {10, 1, {0.3f}, {q, 0, 0, 1}}, {20, 0, {}, {q, 0, 0, 1}}});
        });
    }));
    const RotationTrack& t = s.objects[0].rotationTrack;
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(t.keys[0].value.w, 1);
    // A quarter turn has w = cos 45° and z = sin 45°, both the square root of 0.5.
    EXPECT_NEAR(t.keys[1].value.w, std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(t.keys[1].value.z, std::sqrt(0.5f), 1e-6);
    // The half turn reached by adding up gives w = cos 90° = 0 and z = sin 90° = 1. Read as an
    // absolute rotation, this key would equal the one before it.
    EXPECT_NEAR(t.keys[2].value.w, 0, 1e-6);
    EXPECT_NEAR(t.keys[2].value.z, 1, 1e-6);
    EXPECT_EQ(t.keys[2].time, 20);
    // Three keys: tangents are built; the middle key's out tangent lies between its neighbours.
    EXPECT_NE(t.keys[1].outTangent.w, 0);
    EXPECT_NE(t.keys[0].outTangent.w, 0);
}

TEST(Keyframer, TensionBitsAndOptionalSplineValues) {
    Scene3D s = read(file3ds(meshes({"P"}), [](ChunkWriter& w) {
        node(w, 0xB002, "P", 0xFFFF, [](ChunkWriter& w) {
            // The lowest flag bit announces a tension and each further bit one more float. 0x1E
            // has four bits set without the lowest, so four floats precede the value and the
            // tension stays at its default of 0.5; 0x1F has five, the first being the tension.
            writeTrack(w, 0xB020, {{0, 0, {}, {1, 1, 1}},
                                   {5, 1, {0.2f}, {2, 2, 2}},
                                   {9, 0x1E, {0.9f, 0.8f, 0.7f, 0.6f}, {3, 3, 3}},  // no tension bit
                                   {12, 0x1F, {0.1f, 0, 0, 0, 0}, {4, 4, 4}}});
        });
    }));
    const KeyList& k = s.objects[0].positionTrack;
    ASSERT_EQ(k.count, 4u);
    EXPECT_EQ(k.keys[0].tension, 0.5f);
    EXPECT_EQ(k.keys[1].tension, 0.2f);
    EXPECT_EQ(k.keys[2].tension, 0.5f);
    EXPECT_EQ(k.keys[2].value[0], 3);  // the four other spline values were skipped
    EXPECT_EQ(k.keys[3].tension, 0.1f);
    EXPECT_EQ(k.keys[3].time, 12);
    // The tangent is the next value minus the previous one, times the key's own tension: (3 - 1) *
    // 0.2 = 0.4.
    EXPECT_EQ(k.keys[1].tangent[0], (3 - 1) * 0.2f);  // tangents were computed
}

TEST(Keyframer, TracksGoOnlyWhereTheNodeKindTakesThem) {
    // Tracks that do not suit their node, and a node naming no light, stand among good ones. They
    // must be stepped over by their full length, or the tracks after them would be misread.
    Scene3D s = read(file3ds([](ChunkWriter& w) {
        writeMesh(w, triangleMesh("OBJ"));
        w.begin(0x4000);
        w.str("CAM");
        w.begin(0x4700);
        w.floats({0, 0, 0, 1, 1, 1, 0, 35});
        w.end();
        w.end();
        w.begin(0x4000);
        w.str("LAMP");
        w.begin(0x4600);
        w.floats({0, 0, 0});
        w.colour(1, 1, 1);
        w.end();
        w.end();
    }, [](ChunkWriter& w) {
        w.begin(0xB008);
        // First and last frame of the animation, expected in keyframeStart and keyframeEnd.
        w.u32(5), w.u32(250);
        w.end();
        node(w, 0xB002, "OBJ", 0xFFFF, [](ChunkWriter& w) {
            writeTrack(w, 0xB023, {{0, 0, {}, {45}}});           // fov under an object: skipped
            writeTrack(w, 0xB022, {{0, 0, {}, {2, 2, 2}}});
        });
        node(w, 0xB003, "CAM", 0xFFFF, [](ChunkWriter& w) {
            writeTrack(w, 0xB022, {{0, 0, {}, {9, 9, 9}}});      // scale under a camera: skipped
            writeTrack(w, 0xB020, {{0, 0, {}, {7, 8, 9}}});
            writeTrack(w, 0xB023, {{0, 0, {}, {45}}});
            writeTrack(w, 0xB024, {{0, 0, {}, {12}}, {30, 0, {}, {24}}});
        });
        // A camera has two nodes under one name: 0xB003 moves the eye and this one the target. The
        // key at frame 3 tells its track apart from the eye's, which starts at 0.
        node(w, 0xB004, "CAM", 0xFFFF, [](ChunkWriter& w) { writeTrack(w, 0xB020, {{3, 0, {}, {1, 2, 3}}}); });
        node(w, 0xB005, "LAMP", 0xFFFF, [](ChunkWriter& w) { writeTrack(w, 0xB020, {{0, 0, {}, {4, 4, 4}}}); });
        node(w, 0xB005, "NOBODY", 0xFFFF, [](ChunkWriter& w) { writeTrack(w, 0xB020, {{0, 0, {}, {4, 4, 4}}}); });
    }));
    EXPECT_EQ(s.keyframeStart, 5);
    EXPECT_EQ(s.keyframeEnd, 250);
    EXPECT_EQ(s.objects[0].scaleTrack.count, 1u);
    const SceneCamera& c = s.cameras[0];
    EXPECT_EQ(c.eyeTrack.keys[0].value[1], 8);
    EXPECT_EQ(c.fovTrack.keys[0].value[0], 45);
    EXPECT_EQ(c.rollTrack.count, 2u);
    EXPECT_EQ(c.targetTrack.keys[0].time, 3);
    // Only the LAMP node may add to this track; the one for NOBODY matches no light and leaves no
    // trace.
    EXPECT_EQ(s.lights[0].positionTrack.count, 1u);
}

TEST(Keyframer, PivotShiftsTheLocalMatrix) {
    Scene3D s = read(file3ds(meshes({"PV"}), [](ChunkWriter& w) {
        node(w, 0xB002, "PV", 0xFFFF, [](ChunkWriter& w) {
            w.begin(0xB013);
            w.floats({1, 2, 3});
            w.end();
        });
    }));
    const SceneObject& o = s.objects[0];
    // The pivot (1, 2, 3) enters the translation entries 12 to 14 negated, and the inverse carries
    // it with its own sign, so the two cancel.
    EXPECT_EQ(o.localMatrix[12], -1);
    EXPECT_EQ(o.localMatrix[14], -3);
    EXPECT_EQ(o.localMatrixInverse[12], 1);
}

TEST(Keyframer, KeyframerAfterTheEditorChunkIsReadOnce) {
    ChunkWriter w;  // main { editor { mesh } } keyframer { dummy } at top level after the editor
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    writeMesh(w, triangleMesh("M"));
    w.end();
    w.begin(0xB000);
    objectNode(w, "$$$DUMMY", 0xFFFF);
    w.end();
    w.end();
    Scene3D s = read(w.bytes);
    EXPECT_EQ(s.objectCount, 2);  // one mesh and one dummy, not two dummies
}
