// Bounds, edge lists (the fast build against the pairwise rule) and tangent frames.
#include <gtest/gtest.h>

#include <random>

#include "geometry/geometry.h"

namespace {

// The counts are taken from the vectors so that they agree with them. The arguments are moved in,
// so a caller that passes temporaries pays for no copy.
SceneObject meshOf(std::vector<Vector3> p, std::vector<Triangle> t) {
    SceneObject o;
    o.positions = std::move(p);
    o.triangles = std::move(t);
    o.vertexCount = int32_t(o.positions.size());
    o.faceCount = int32_t(o.triangles.size());
    return o;
}

// A closed cube: 12 triangles over 8 shared positions, outward winding.
SceneObject cube() {
    std::vector<Vector3> p;
    // Bits 0, 1 and 2 of i give x, y and z, so corner 5 is (1, 0, 1). The box corners of
    // computeBounds use a different bit order.
    for (int i = 0; i < 8; i++) p.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    return meshOf(p, {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}});
}

// Keeps the list order, so comparing the pairs also checks the order in which edges were found.
std::vector<std::pair<int, int>> entries(const SceneObject& o) {
    std::vector<std::pair<int, int>> v;
    for (const EdgeEntry& e : o.edges) v.push_back({e.faceA, e.faceB});
    return v;
}

// Order counts as well as content. The size check comes first because the loop indexes both lists
// by the length of a.
bool sameEntries(const std::vector<WideEdge>& a, const std::vector<WideEdge>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].faceA != b[i].faceA || a[i].faceB != b[i].faceB) return false;
    return true;
}

}  // namespace

TEST(Bounds, CornersInBoxOrderAndEmptyMeshInverted) {
    // Neither point is a box corner: the minimum (-1, -2, 0) and the maximum (1, 5, 3) each mix
    // coordinates of both.
    SceneObject o = meshOf({{1, -2, 3}, {-1, 5, 0}}, {});
    computeBounds(o);
    const BoxCorners& b = o.bounds;
    EXPECT_EQ(b.corner[0].x, -1);
    EXPECT_EQ(b.corner[0].y, -2);
    EXPECT_EQ(b.corner[0].z, 0);
    EXPECT_EQ(b.corner[7].x, 1);
    EXPECT_EQ(b.corner[7].y, 5);
    EXPECT_EQ(b.corner[7].z, 3);
    EXPECT_EQ(b.corner[1].z, 3);   // bit 0: z from max
    EXPECT_EQ(b.corner[2].x, 1);   // bit 1: x from max
    EXPECT_EQ(b.corner[4].y, 5);   // bit 2: y from max
    // With no positions to fold in, the minimum stays at its large start value and the maximum at
    // the negated one.
    SceneObject empty;
    computeBounds(empty);
    EXPECT_EQ(empty.bounds.corner[0].x, BOUNDS_START);
    EXPECT_EQ(empty.bounds.corner[7].x, -BOUNDS_START);
}

TEST(EdgeList, ClosedCubeHasEighteenSharedEntries) {
    SceneObject o = cube();
    buildEdgeList(o);
    // 12 triangles have 36 sides, and each edge is shared by two of them: 12 cube edges plus 6
    // face diagonals.
    EXPECT_EQ(o.edgeCount, 18);
    for (const EdgeEntry& e : o.edges) EXPECT_LT(e.faceB, EDGE_OPEN);
}

TEST(EdgeList, SingleTriangleHasThreeOpenEdgesInOrder) {
    SceneObject o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    buildEdgeList(o);
    // An open edge has a code in place of a second face: 0xFFFD for corners 0-1, 0xFFFF for 2-0
    // and 0xFFFE for 1-2. The entries come in that order.
    std::vector<std::pair<int, int>> want = {{0, 0xFFFD}, {0, 0xFFFF}, {0, 0xFFFE}};
    EXPECT_EQ(entries(o), want);
}

TEST(EdgeList, TwoTrianglesSharingAnEdge) {
    // Corners 1, 2 of the first face are corners 0, 2 of the second (separate but equal vertices).
    SceneObject o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                           {{0, 1, 2}, {3, 4, 5}});
    buildEdgeList(o);
    // The shared edge appears once, under the lower face. The codes missing from the open entries,
    // 0xFFFE for face 0 and 0xFFFF for face 1, are the sides that were matched.
    std::vector<std::pair<int, int>> want = {{0, 1}, {0, 0xFFFD}, {0, 0xFFFF}, {1, 0xFFFD}, {1, 0xFFFE}};
    EXPECT_EQ(entries(o), want);
}

TEST(EdgeList, NonManifoldEdgeGrowsBeyondThreePerFace) {
    // Five faces on one edge: every pair is listed, 10 pairs plus 10 open edges > 3 × 5.
    std::vector<Vector3> p = {{0, 0, 0}, {0, 0, 1}};
    std::vector<Triangle> t;
    for (int i = 0; i < 5; i++) {
        // Five steps of 1.2 radians stay below a full turn, so the outer corners are distinct and
        // only edge 0-1 is shared.
        p.push_back({std::cos(i * 1.2f), std::sin(i * 1.2f), 0.5f});
        t.push_back({0, 1, 2 + i});
    }
    SceneObject o = meshOf(p, t);
    buildEdgeList(o);
    EXPECT_EQ(o.edgeCount, 20);
    EXPECT_TRUE(sameEntries(edgeListEntries(o.positions, o.triangles),
                            edgeListEntriesPairwise(o.positions, o.triangles)));
}

TEST(EdgeList, TooManyFacesOrDummyGetNone) {
    SceneObject big;
    // Only the count is raised and the triangles stay empty, so the limit has to be judged from
    // faceCount. The three old entries must be cleared as well.
    big.faceCount = EDGE_MAX_FACES + 1;
    big.edges.resize(3);
    big.edgeCount = 3;
    buildEdgeList(big);
    EXPECT_EQ(big.edgeCount, 0);
    EXPECT_TRUE(big.edges.empty());
    SceneObject d = cube();
    d.dummy = 1;
    buildEdgeList(d);
    EXPECT_EQ(d.edgeCount, 0);
}

// Random meshes over a small pool of positions give shared, welded (split vertices at equal
// positions), degenerate (repeated corners) and non-manifold faces in one go.
TEST(EdgeList, FastBuildEqualsPairwiseRuleOnRandomMeshes) {
    // The fixed seed repeats the same meshes on every run, so a reported round can be reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 60; round++) {
        // The pool has 3 to 11 points and there are at least as many vertices, which keeps p[0] to
        // p[2] valid below.
        int pool = 3 + round % 9, verts = pool + int(rng() % 12), faces = 1 + int(rng() % 40);
        std::vector<Vector3> points;
        for (int i = 0; i < pool; i++) points.push_back({float(rng() % 4), float(rng() % 3), float(i % 2)});
        std::vector<Vector3> p;
        for (int i = 0; i < verts; i++) p.push_back(points[rng() % pool]);
        // NaN equals no position, not even itself, so such a vertex can match only by index.
        if (round % 10 == 0) p[0] = {NAN, 0, 0};
        // The two zeros compare equal but differ in their bits, which a build that compares or
        // hashes raw bytes would get wrong.
        if (round % 10 == 1) p[1] = {-0.0f, 0, 0}, p[2] = {0.0f, 0, 0};
        std::vector<Triangle> t;
        for (int f = 0; f < faces; f++)
            t.push_back({int32_t(rng() % verts), int32_t(rng() % verts), int32_t(rng() % verts)});
        ASSERT_TRUE(sameEntries(edgeListEntries(p, t), edgeListEntriesPairwise(p, t))) << "round " << round;
    }
}

TEST(EdgeList, FaceIndexOutsideTheVerticesGivesNoList) {
    // Index 7 lies beyond the three vertices. The result is no list at all, not the edges that
    // could still be formed.
    SceneObject o = meshOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 7}});
    buildEdgeList(o);
    EXPECT_EQ(o.edgeCount, 0);
}

