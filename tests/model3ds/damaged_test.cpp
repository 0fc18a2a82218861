// Damaged files: the reader never reads outside the data, never loops and keeps what it read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "geometry/geometry.h"
#include "model3ds/build3ds.h"
#include "model3ds/model3ds.h"
#include "pack/report.h"

namespace {

// Builds the edge lists as well as loading, so the face indices that survive a damaged file are
// put to use and not only stored. Whatever scene the loader leaves behind is returned, even an
// empty one.
Scene3D read(const std::vector<uint8_t>& bytes) {
    Scene3D s;
    load3dsSceneFromBytes(bytes, "BROKEN.3DS", s);
    for (SceneObject& o : s.objects) buildEdgeList(o);
    return s;
}

// The sound file that the other tests cut, patch or overwrite. They rely on its layout: TRI comes
// first with three vertices, and the first track of the keyframer is TRI's position track with two
// keys, the second of which carries one spline value. Changing either means changing the expected
// numbers below.
std::vector<uint8_t> goodFile() {
    return file3ds([](ChunkWriter& w) {
        MeshData m = triangleMesh("TRI");
        m.mapping = {{0, 0}, {1, 0}, {0, 1}};
        m.axes = true;
        writeMesh(w, m);
        writeMesh(w, MeshData{"QUAD", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, {}});
        w.begin(0x4000);
        w.str("LAMP");
        w.begin(0x4600);
        w.floats({1, 2, 3});
        w.colour(1, 0.5f, 0.25f);
        w.end();
        w.end();
    }, [](ChunkWriter& w) {
        w.begin(0xB002);
        writeNodeHeader(w, "TRI", 0xFFFF);
        writeTrack(w, 0xB020, {{0, 0, {}, {1, 2, 3}}, {10, 1, {0.3f}, {3, 2, 1}}});
        writeTrack(w, 0xB021, {{0, 0, {}, {1, 0, 0, 1}}, {10, 0, {}, {1, 0, 0, 1}}, {20, 0, {}, {1, 0, 0, 1}}});
        w.end();
        w.begin(0xB002);
        // Parent 0 follows the TRI node, so QUAD hangs below TRI and damaged files exercise the
        // parent search too.
        writeNodeHeader(w, "QUAD", 0);
        w.end();
    });
}

// Overwrites four bytes in place, lowest byte first as 3DS stores numbers. The caller must make
// sure that at + 3 lies inside the data.
void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + i] = uint8_t(v >> (8 * i));
}

// Scans byte by byte without following the chunk structure, so equal bytes inside names or numbers
// match as well; pass a later start to step past them. An id that does not occur gives b.size().
size_t find16(const std::vector<uint8_t>& b, uint16_t id, size_t from = 0) {
    for (size_t i = from; i + 1 < b.size(); i++)
        if (b[i] == (id & 0xFF) && b[i + 1] == (id >> 8)) return i;
    return b.size();
}

}  // namespace

TEST(Damaged, FacesNamingMissingVerticesAreDropped) {
    // With vertices 0 to 2 present, the second face (vertex 9) and the third (vertex 3) go. The
    // last face then moves up to index 1, which is why triangles[1].a is 2 below.
    Scene3D s = read(file3ds([](ChunkWriter& w) {
        writeMesh(w, MeshData{"BAD", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 1, 9}, {3, 1, 2}, {2, 1, 0}}, {}});
    }, [](ChunkWriter&) {}));
    const SceneObject& o = s.objects[0];
    ASSERT_EQ(o.faceCount, 2);
    EXPECT_EQ(o.triangles.size(), 2u);
    EXPECT_EQ(o.faceFlags.size(), 2u);
    EXPECT_EQ(o.faceNormals.size(), 2u);
    EXPECT_EQ(o.triangles[1].a, 2);
    EXPECT_GT(o.edgeCount, 0);
}

TEST(Damaged, EveryTruncationKeepsWhatCameBefore) {
    const std::vector<uint8_t> good = goodFile();
    Scene3D whole = read(good);
    ASSERT_EQ(whole.objectCount, 2);
    // Cuts at each length from 0 up to one byte short of the whole, so the data ends once inside
    // every header, count, name and number.
    for (size_t n = 0; n < good.size(); n++) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        Scene3D s = read(cut);
        for (const SceneObject& o : s.objects) {
            // The arrays must agree with their counts even when the file ends in the middle of a
            // list, since code that loops up to the counts indexes all of them.
            ASSERT_EQ(o.positions.size(), size_t(o.vertexCount)) << n;
            ASSERT_EQ(o.normals.size(), size_t(o.vertexCount)) << n;
            ASSERT_EQ(o.texCoords.size(), size_t(o.vertexCount)) << n;
            ASSERT_EQ(o.triangles.size(), size_t(o.faceCount)) << n;
            for (const Triangle& t : o.triangles) ASSERT_LT(t.c, o.vertexCount) << n;
        }
        ASSERT_LE(s.objectCount, 2) << n;
    }
}

// One damaged length: the chunk whose length field is overwritten, the value written there, and
// the words that name the case when it fails.
struct LengthCase {
    const char* what;
    uint16_t chunk;
    uint32_t length;
};

const LengthCase kLengthCases[] = {
    {"zero-length vertex list", 0x4110, 0},
    {"vertex list shorter than a header", 0x4110, 3},
    {"mesh running past the file", 0x4100, 0x7FFFFFF0},
    {"named object of length 0", 0x4000, 0},
    {"keyframer node of length 0", 0xB002, 0},
    {"track running past its node", 0xB020, 5000},
    {"editor of the largest length", 0x3D3D, 0xFFFFFFFF},
};

TEST(Damaged, BadChunkLengthsNeitherLoopNorReadOutside) {
    for (const LengthCase& c : kLengthCases) {
        std::vector<uint8_t> b = goodFile();
        size_t at = find16(b, c.chunk);
        ASSERT_LT(at, b.size()) << c.what;
        // The length field follows the two bytes of the id, and the length counts the six header
        // bytes too; that makes 0 and 3 impossible values.
        putU32(b, at + 2, c.length);
        Scene3D s = read(b);  // must return; ASan catches any read outside
        EXPECT_LE(s.objectCount, 2) << c.what;
    }
}

TEST(Damaged, HugeCountsAreBoundedByTheData) {
    std::vector<uint8_t> b = goodFile();
    // Starts at the keyframer chunk so that mesh data with the same two bytes is not taken for the
    // track.
    size_t track = find16(b, 0xB020, find16(b, 0xB000));
    // Skips the 6 byte header, the 16 bit flags and two 32 bit values, which puts the key count 16
    // bytes into the chunk.
    putU32(b, track + 6 + 2 + 8, 0xFFFFFFFF);  // key count
    size_t verts = find16(b, 0x4110);
    b[verts + 6] = 0xFF, b[verts + 7] = 0xFF;  // 65535 vertices announced, 3 present
    Scene3D s = read(b);
    // A position key takes at least 18 bytes (frame 4, flags 2, values 12). The track holds 18 +
    // 22 = 40 bytes of keys, room for two whatever the count says.
    EXPECT_LE(s.objects[0].positionTrack.capacity, 2u);
    EXPECT_EQ(s.objects[0].vertexCount, 3);
}

TEST(Damaged, RandomByteFlipsAreSurvived) {
    const std::vector<uint8_t> good = goodFile();
    // A fixed seed damages the same bytes in each run, so a failing round can be repeated.
    std::mt19937 rng(11);
    for (int round = 0; round < 300; round++) {
        std::vector<uint8_t> b = good;
        // Overwrites one to six bytes: round 0 one, round 5 six, round 6 one again.
        for (int k = 0; k < 1 + round % 6; k++) b[rng() % b.size()] = uint8_t(rng());
        Scene3D s = read(b);
        for (const SceneObject& o : s.objects)
            for (const Triangle& t : o.triangles) ASSERT_LT(std::max({t.a, t.b, t.c}), o.vertexCount);
    }
}

// Numbers that are not finite (a damaged or hostile file) are refused where they are read, and
// everything else of the file is kept: a vertex's faces, a key, a light, a camera.
TEST(Damaged, NumbersThatAreNotFiniteAreRefusedAndTheRestKept) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // The report is shared by all tests, so it is emptied first; the exact list compared below
    // must hold this file's messages alone.
    reportReset();
    Scene3D s = read(file3ds([&](ChunkWriter& w) {
        writeMesh(w, MeshData{"QUAD", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, nan, 0}}, {{0, 1, 2}, {0, 2, 3}}, {}});
        for (const char* name : {"LAMP", "BADLAMP"}) {
            w.begin(0x4000);
            w.str(name);
            w.begin(0x4600);
            if (name[0] == 'B') w.floats({1, inf, 3});
            else w.floats({1, 2, 3});
            w.colour(1, 0.5f, 0.25f);
            w.end();
            w.end();
        }
        w.begin(0x4000);
        w.str("EYE");
        w.begin(0x4700);
        // Eye, target, roll and lens in that order: the roll is the bad number here.
        w.floats({0, -5, 0, 0, 0, 0, nan, 40});
        w.end();
        w.end();
    }, [&](ChunkWriter& w) {
        w.begin(0xB002);
        writeNodeHeader(w, "QUAD", 0xFFFF);
        // The key at frame 10 has a bad value and the one at 20 a bad tension, so frames 0 and 30
        // remain and keys[1] is the one at 30.
        writeTrack(w, 0xB020, {{0, 0, {}, {1, 2, 3}}, {10, 0, {}, {nan, 2, 1}}, {20, 1, {inf}, {3, 2, 1}}, {30, 0, {}, {4, 4, 4}}});
        writeTrack(w, 0xB021, {{0, 0, {}, {1, 0, 0, 1}}, {10, 0, {}, {nan, 0, 0, 1}}});
        w.end();
    }));
    ASSERT_EQ(s.objects.size(), 1u);
    const SceneObject& o = s.objects[0];
    ASSERT_EQ(o.faceCount, 1) << "the face on the vertex that is not a number goes";
    EXPECT_EQ(o.triangles[0].c, 2);
    // The bad vertex must be stored with finite numbers too, although no face uses it any longer.
    for (const Vector3& p : o.positions) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    for (const Vector3& c : o.bounds.corner) EXPECT_TRUE(std::isfinite(c.y));
    ASSERT_EQ(o.positionTrack.count, 2) << "the keys with a value or tension that is not a number go";
    EXPECT_EQ(o.positionTrack.keys[1].time, 30);
    EXPECT_EQ(o.rotationTrack.count, 1);
    ASSERT_EQ(s.lightCount, 1);
    EXPECT_EQ(s.lights[0].name, "LAMP");
    EXPECT_EQ(s.cameraCount, 0);
    std::vector<std::string> said;
    for (const ReportEntry& e : reportState().entries) said.push_back(e.text);
    // Compares the order as well: the editor's messages come before the keyframer's, as the chunks
    // do in the file.
    EXPECT_EQ(said, (std::vector<std::string>{
                        "mesh QUAD: 1 vertices are not finite numbers; the 1 faces that use them are dropped",
                        "light BADLAMP: its position is not made of finite numbers; the light is left out",
                        "camera EYE: its place, roll or lens is not made of finite numbers; the camera is left out",
                        "node QUAD: track 0xB020: 2 keys hold numbers that are not finite; they are left out",
                        "node QUAD: track 0xB021: 1 keys hold numbers that are not finite; they are left out",
                    }));
    reportReset();
}

TEST(Damaged, ATextFileIsNotA3DStudioFile) {
    reportReset();
    const std::string text = "mesh ORB\n  sphere 1 16 10\n";
    Scene3D s = read(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(s.objects.empty());
    // Exactly one entry: the file is refused once, with no further messages from reading text as
    // chunks.
    ASSERT_EQ(reportState().entries.size(), 1u);
    EXPECT_EQ(reportState().entries[0].level, ReportLevel::Error);
    EXPECT_NE(reportState().entries[0].text.find("not a 3D Studio file"), std::string::npos) << reportState().entries[0].text;
    reportReset();
}
