// The scene part of the 3DS reader: meshes, mapping, local axes, lights, cameras, ambient, and
// the normals of a freshly read mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "geometry/geometry.h"
#include "model3ds/build3ds.h"
#include "model3ds/model3ds.h"

namespace {
// Builds small 3DS files in memory with ChunkWriter, loads them through read and checks the
// resulting Scene3D field by field, with nothing written for the keyframer part. The normals tests
// skip the file and fill a SceneObject by hand before calling computeMeshNormals. The last one
// compares that function with pairwiseNormals, a simple reference kept here, on random meshes.
auto kNoKeyframer = [](ChunkWriter&) {};

Scene3D read(const std::vector<uint8_t>& bytes) {
    Scene3D s;
    load3dsSceneFromBytes(bytes, "TEST.3DS", s);
    return s;
}

// Nests three chunks: the named object, the light with its position, and the colour inside the
// light. For id 0x0011 each component is cut to one byte, so c holds 0 to 255; for other ids it is
// written as a float.
void writeLight(ChunkWriter& w, const std::string& name, Vector3 p, uint16_t colourId, std::vector<float> c) {
    w.begin(0x4000);
    w.str(name);
    w.begin(0x4600);
    w.floats({p.x, p.y, p.z});
    w.begin(colourId);
    if (colourId == 0x0011) for (float v : c) w.bytes.push_back(uint8_t(v));
    else for (float v : c) w.f32(v);
    w.end();
    w.end();
    w.end();
}
}  // namespace

TEST(SceneReader, MeshFieldsAndMappingWithVNegated) {
    MeshData m = triangleMesh("TRI");
    m.mapping = {{0.25f, 0.75f}, {1, 0}, {0, 1}, {9, 9}};  // one pair more than vertices: dropped
    Scene3D s = read(file3ds([&](ChunkWriter& w) { writeMesh(w, m); }, kNoKeyframer));
    ASSERT_EQ(s.objectCount, 1);
    const SceneObject& o = s.objects[0];
    EXPECT_EQ(s.name, "TEST.3DS");
    EXPECT_EQ(o.name, "TRI");
    EXPECT_EQ(o.vertexCount, 3);
    EXPECT_EQ(o.faceCount, 1);
    EXPECT_EQ(o.faceFlags[0], 7);
    EXPECT_EQ(o.texCoords[0].u, 0.25f);
    EXPECT_EQ(o.texCoords[0].v, -0.75f);
    EXPECT_EQ(o.texCoords.size(), 3u);
    EXPECT_EQ(o.textured, 1);
    EXPECT_EQ(o.visible, 1);
    EXPECT_EQ(o.surface[9], 0.1f);
    EXPECT_EQ(o.bounds.corner[7].y, 1);
    EXPECT_EQ(o.normals[0].z, 1);
    EXPECT_EQ(o.faceNormals[0].z, 1);
}

TEST(SceneReader, LocalAxesGiveUnscaledMatrixInverseAndPivot) {
    MeshData m = triangleMesh("AXES");
    m.axes = true;
    // In order: X axis (0, 2, 0), Y axis (-2, 0, 0), Z axis (0, 0, 2), then the origin (5, 6, 7),
    // which becomes the pivot with its signs turned.
    float axes[12] = {0, 2, 0, -2, 0, 0, 0, 0, 2, 5, 6, 7};  // turned a quarter about z, scaled 2
    std::copy(axes, axes + 12, m.axesValues);
    Scene3D s = read(file3ds([&](ChunkWriter& w) { writeMesh(w, m); }, kNoKeyframer));
    const SceneObject& o = s.objects[0];
    EXPECT_EQ(o.pivot.x, -5);
    EXPECT_EQ(o.pivot.y, -6);
    EXPECT_EQ(o.pivot.z, -7);
    // Entry 4r + c is component r of axis c, divided by the axis' squared length.
    EXPECT_FLOAT_EQ(o.localMatrix[1], -0.5f);  // component 0 of the Y axis
    EXPECT_FLOAT_EQ(o.localMatrix[4], 0.5f);   // component 1 of the X axis
    EXPECT_FLOAT_EQ(o.localMatrix[10], 0.5f);
    Vector3 p = matTransformPoint(matTransformPoint({1, 2, 3}, matTranspose(o.localMatrix)),
                                  matTranspose(o.localMatrixInverse));
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 2, 1e-6);
    EXPECT_NEAR(p.z, 3, 1e-6);
}

TEST(SceneReader, TwoObjectsOfTheSameNameAndLightsCappedAtEight) {
    Scene3D s = read(file3ds([&](ChunkWriter& w) {
        writeMesh(w, triangleMesh("TWIN"));
        writeMesh(w, triangleMesh("TWIN"));
        for (int i = 0; i < 11; i++) writeLight(w, "L" + std::to_string(i), {float(i), 0, 0}, 0x0010, {1, 0, 0});
    }, kNoKeyframer));
    EXPECT_EQ(s.objectCount, 2);
    EXPECT_EQ(s.objects[1].name, "TWIN");
    // The count stops at 8 while the vector keeps all eleven lights, so one cannot stand in for
    // the other.
    EXPECT_EQ(s.lightCount, 8);
    EXPECT_EQ(s.lights.size(), 11u);
    EXPECT_EQ(s.lights[10].position.x, 10);
}

TEST(SceneReader, ColoursAmbientAndCamera) {
    Scene3D s = read(file3ds([&](ChunkWriter& w) {
        writeLight(w, "FIRST", {0, 0, 0}, 0x0011, {255, 0, 0});  // byte form before any float colour
        w.begin(0x2100);
        w.colour(0.1f, 0.2f, 0.3f);
        w.end();
        writeLight(w, "FLOAT", {1, 2, 3}, 0x0013, {0.8f, 0.2f, 0.5f});
        writeLight(w, "BYTES", {0, 0, 0}, 0x0011, {0, 255, 0});  // takes the previous float colour
        w.begin(0x4000);
        w.str("CAM");
        w.begin(0x4700);
        w.floats({1, 2, 3, 4, 5, 6, 7.5f, 35});
        w.end();
        w.end();
    }, kNoKeyframer));
    EXPECT_EQ(s.lights[0].colour[0], 1);  // no float colour read yet: white
    EXPECT_EQ(s.ambient[2], 0.3f);
    EXPECT_EQ(s.lights[1].colour[1], 0.2f);
    EXPECT_EQ(s.lights[1].position.z, 3);
    // BYTES wrote 0, 255, 0, yet 0.8 and 0.5 come from FLOAT just before it. The reader carries
    // the last float colour forward, so the order of the chunks above matters.
    EXPECT_EQ(s.lights[2].colour[0], 0.8f);
    EXPECT_EQ(s.lights[2].colour[2], 0.5f);
    EXPECT_EQ(s.lights[2].flareSize, 1.0f);
    EXPECT_EQ(s.lights[2].onScreen, 1);
    ASSERT_EQ(s.cameraCount, 1);
    const SceneCamera& c = s.cameras[0];
    EXPECT_EQ(c.name, "CAM");
    EXPECT_EQ(c.target.y, 5);
    EXPECT_EQ(c.roll, 7.5f);
    EXPECT_EQ(c.lens, 35);
    EXPECT_EQ(c.zScale, 1);
}

TEST(SceneReader, FirstChunkMustBeMain) {
    std::vector<uint8_t> bytes = file3ds([&](ChunkWriter& w) { writeMesh(w, triangleMesh("X")); }, kNoKeyframer);
    // The id 0x4D4D is stored low byte first, so this turns it into 0x4D4E; the mesh behind it is
    // intact but must not be loaded.
    bytes[0] = 0x4E;
    Scene3D s = read(bytes);
    EXPECT_EQ(s.objectCount, 0);
    EXPECT_EQ(read({}).objectCount, 0);
}

TEST(Normals, DegenerateFaceGetsTheFixedDirection) {
    SceneObject o;
    // Three equal points give a zero cross product, which has no direction to normalise, so the
    // face and its vertices get (k, k, k) with k about 0.57735.
    o.positions = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    o.triangles = {{0, 1, 2}};
    o.vertexCount = 3;
    computeMeshNormals(o);
    float k = 1 / std::sqrt(3.0f);
    EXPECT_NEAR(o.faceNormals[0].x, k, 1e-6);
    EXPECT_NEAR(o.normals[2].z, k, 1e-6);
}

TEST(Normals, SplitVerticesAtOnePositionShareEachOthersFaces) {
    // Two faces meeting at a fold; the fold's vertices are split (different mapping coordinates).
    SceneObject o;
    o.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The cross products are (0, 0, 1) and (1, 0, 0). Vertices 0 and 3 coincide, as do 2 and 4, so
    // each of these sums both faces and becomes about (0.707, 0, 0.707).
    o.triangles = {{0, 1, 2}, {3, 4, 5}};  // normals +z and +x... -x
    o.vertexCount = 6;
    computeMeshNormals(o);
    EXPECT_NEAR(o.normals[0].x, o.normals[3].x, 1e-7);
    EXPECT_NEAR(o.normals[0].z, o.normals[3].z, 1e-7);
    EXPECT_NE(o.normals[0].x, 0);
    EXPECT_NE(o.normals[0].z, 0);
    EXPECT_NEAR(vec3Length(o.normals[0]), 1, 1e-6);
    EXPECT_EQ(o.normals[1].z, 1);  // alone at its position
}

namespace {
// The weld as first written: every vertex against every later one.
void pairwiseNormals(SceneObject& o) {
    std::vector<Vector3>& n = o.normals;
    const std::vector<Vector3>& p = o.positions;
    n.assign(p.size(), Vector3{});
    for (const Triangle& t : o.triangles) {
        // Left unnormalised, the cross product is twice the triangle's area long, so larger faces
        // weigh more in a vertex normal.
        Vector3 f = vec3Cross(vec3Sub(p[t.b], p[t.a]), vec3Sub(p[t.c], p[t.a]));
        if (f.x == 0 && f.y == 0 && f.z == 0) f = {0.57735f, 0.57735f, 0.57735f};
        n[t.a] = vec3Add(n[t.a], f), n[t.b] = vec3Add(n[t.b], f), n[t.c] = vec3Add(n[t.c], f);
    }
    auto finish = [](Vector3& v) {
        // A sum is zero when no face uses the vertex or when its faces cancel out.
        if (v.x == 0 && v.y == 0 && v.z == 0) v = {0.57735f, 0.57735f, 0.57735f};
        else vec3Normalize(v);
    };
    for (size_t s = 0; s + 1 < p.size(); s++) {
        bool first = true;
        for (size_t q = s + 1; q < p.size(); q++) {
            if (!vec3Equal(p[q], p[s])) continue;
            n[s] = vec3Add(n[s], n[q]);
            // Only the nearest later match gets the running sum; handing it to every match would
            // count faces twice. With sums A, B, C at one position, vertex 0 becomes A+B, passes
            // that to vertex 1, then grows to A+B+C; vertex 1 later adds C itself and passes the
            // total to vertex 2. The copy must happen before finish, while the sum is still raw.
            if (first) n[q] = n[s], first = false;
        }
        finish(n[s]);
    }
    // The loop stops one short because the last vertex has no later one to compare with, so it is
    // finished here.
    if (!p.empty()) finish(n.back());
}
}  // namespace

TEST(Normals, GroupedWeldEqualsPairwiseWeldBitForBit) {
    std::mt19937 rng(3);
    for (int round = 0; round < 40; round++) {
        SceneObject a;
        int verts = 3 + int(rng() % 30);
        // At most 18 distinct positions (3 x 3 x 2) serve 3 to 32 vertices, so coincident ones are
        // common. Steps of 0.7 and 1.3 are inexact in float, which lets a different order of
        // additions show up in the exact comparison.
        for (int i = 0; i < verts; i++)
            a.positions.push_back({float(rng() % 3) * 0.7f, float(rng() % 3) * 1.3f, float(rng() % 2)});
        for (int f = 0; f < 1 + int(rng() % 30); f++)
            a.triangles.push_back({int32_t(rng() % verts), int32_t(rng() % verts), int32_t(rng() % verts)});
        a.vertexCount = verts;
        // Copied before either function runs, so both start from the same mesh.
        SceneObject b = a;
        computeMeshNormals(a);
        pairwiseNormals(b);
        for (int i = 0; i < verts; i++) {
            ASSERT_EQ(a.normals[i].x, b.normals[i].x) << round << " " << i;
            ASSERT_EQ(a.normals[i].y, b.normals[i].y) << round << " " << i;
            ASSERT_EQ(a.normals[i].z, b.normals[i].z) << round << " " << i;
        }
    }
}
