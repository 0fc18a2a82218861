// Files written by an outside producer (Debian's assimp, see tests/data/3ds/make_fixtures.py),
// read field by field against Debian's lib3ds as the reference for sound files.
#include <gtest/gtest.h>

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <fstream>
#include <iterator>
#include <string>

#include "model3ds/model3ds.h"

namespace {

// A file that cannot be opened gives an empty vector, which the test checks before it loads
// anything.
std::vector<uint8_t> fixture(const std::string& name) {
    std::ifstream in(std::string(TOVEXA_TEST_DATA) + "/3ds/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Searches depth first: a node, then everything below it, then its next sibling. A null list gives
// nullptr, which ends the recursion at the leaves.
Lib3dsNode* findNode(Lib3dsNode* n, const std::string& name) {
    for (; n; n = n->next) {
        if (name == n->name) return n;
        if (Lib3dsNode* c = findNode(n->childs, name)) return c;
    }
    return nullptr;
}

class Lib3dsReference : public testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(Lib3dsReference, MeshesMappingAxesAndNodesMatch) {
    const std::string name = GetParam();
    std::vector<uint8_t> bytes = fixture(name);
    ASSERT_FALSE(bytes.empty()) << name;
    Scene3D s;
    load3dsSceneFromBytes(bytes, name, s);
    // lib3ds opens the same file by its path, so the two readers share nothing but the bytes on
    // disk.
    Lib3dsFile* ref = lib3ds_file_load((std::string(TOVEXA_TEST_DATA) + "/3ds/" + name).c_str());
    ASSERT_NE(ref, nullptr);
    int meshes = 0;
    for (Lib3dsMesh* m = ref->meshes; m; m = m->next) meshes++;
    // Equality also means that the reader has added no dummy objects for these files.
    EXPECT_EQ(s.objectCount, meshes);
    for (const SceneObject& o : s.objects) {
        SCOPED_TRACE(o.name);
        Lib3dsMesh* m = lib3ds_file_mesh_by_name(ref, o.name.c_str());
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(uint32_t(o.vertexCount), m->points);
        ASSERT_EQ(uint32_t(o.faceCount), m->faces);
        for (uint32_t i = 0; i < m->points; i++) {
            EXPECT_EQ(o.positions[i].x, m->pointL[i].pos[0]);
            EXPECT_EQ(o.positions[i].y, m->pointL[i].pos[1]);
            EXPECT_EQ(o.positions[i].z, m->pointL[i].pos[2]);
        }
        // Stops at the shorter of the two lists, because texCoords is indexed by vertex.
        for (uint32_t i = 0; i < m->texels && i < m->points; i++) {
            EXPECT_EQ(o.texCoords[i].u, m->texelL[i][0]);
            // The reader negates v: 0.25 in the file becomes -0.25.
            EXPECT_EQ(o.texCoords[i].v, -m->texelL[i][1]);
        }
        for (uint32_t f = 0; f < m->faces; f++) {
            EXPECT_EQ(o.triangles[f].a, m->faceL[f].points[0]);
            EXPECT_EQ(o.triangles[f].b, m->faceL[f].points[1]);
            EXPECT_EQ(o.triangles[f].c, m->faceL[f].points[2]);
            EXPECT_EQ(o.faceFlags[f], m->faceL[f].flags);
        }
        // lib3ds keeps the axes as rows matrix[axis][component] and the origin in row 3.
        for (int axis = 0; axis < 3; axis++) {
            // Each axis is divided by its squared length and stored across the rows of
            // localMatrix, which inverts a matrix whose axes are at right angles. An axis (2, 0,
            // 0) has len2 4 and gives 0.5, so a point 2 along it comes out as 1.
            float len2 = 0;
            for (int r = 0; r < 3; r++) len2 += m->matrix[axis][r] * m->matrix[axis][r];
            for (int r = 0; r < 3; r++) EXPECT_FLOAT_EQ(o.localMatrix[4 * r + axis], m->matrix[axis][r] / len2);
        }
        // The pivot is the mesh origin negated: an origin at x = 2 gives -2.
        EXPECT_EQ(o.pivot.x, -m->matrix[3][0]);
        EXPECT_EQ(o.pivot.y, -m->matrix[3][1]);
        EXPECT_EQ(o.pivot.z, -m->matrix[3][2]);
        Lib3dsNode* n = findNode(ref->nodes, o.name);
        ASSERT_NE(n, nullptr);
        // Compares the raw parent value from the node header, not an index into the objects.
        EXPECT_EQ(o.parentNode, n->parent_id);
    }
    lib3ds_file_free(ref);
}

// Each file runs as a test of its own, so a failure in one does not stop the other.
INSTANTIATE_TEST_SUITE_P(AssimpFiles, Lib3dsReference,
                         testing::Values("assimp_cube.3ds", "assimp_hierarchy.3ds"));
