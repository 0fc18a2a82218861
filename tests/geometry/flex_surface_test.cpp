// FLEX set-up and the smooth surface: sizes, edge curves, the corner search, normals, and the
// meshes that cannot be made flexible.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/flex.h"
#include "geometry/geometry.h"
#include "pack/report.h"
#include "support/flex_scene.h"

namespace {

SceneObject flexSphere(int32_t level, float pointsValue, float radius = 0.06f, float tension = 1) {
    SceneObject o = flexSphereObject(level, {0, 0, 0});
    float v[FLEX_VALUE_COUNT];
    for (int k = 0; k < FLEX_VALUE_COUNT; k++) v[k] = FLEX_TEST_VALUES[k];
    v[FLEX_POINTS] = pointsValue;
    v[FLEX_RADIUS] = radius;
    v[FLEX_TENSION] = tension;
    o.flexible = 1;
    setupFlex(o, v);
    return o;
}

struct SizeCase {
    float pointsValue;
    int32_t pointsPerEdge, trianglesPerFace;
};
const SizeCase kSizeCases[] = {{3, 3, 4}, {4, 5, 10}, {7, 7, 16}, {2, 3, 4}, {1, 3, 4}, {0, 3, 4}, {-4, 3, 4}, {1000, 63, 184}};

TEST(FlexSurface, SizesFollowPointsPerEdge) {
    for (const SizeCase& c : kSizeCases) {
        SCOPED_TRACE(c.pointsValue);
        SceneObject o = flexSphere(1, c.pointsValue);  // 42 points, 80 faces, 120 edges
        const FlexState& f = o.flex[0];
        ASSERT_EQ(o.flexible, 1);
        EXPECT_EQ(f.pointsPerEdge, c.pointsPerEdge);
        EXPECT_EQ(f.controlEdgeCount, 120);
        EXPECT_EQ(o.vertexCount, 120 * c.pointsPerEdge);
        EXPECT_EQ(o.faceCount, 80 * c.trianglesPerFace);
        EXPECT_EQ(o.positions.size(), size_t(o.vertexCount));
        EXPECT_EQ(o.normals.size(), size_t(o.vertexCount));
        EXPECT_EQ(o.texCoords.size(), size_t(o.vertexCount));
        EXPECT_EQ(o.triangles.size(), size_t(o.faceCount));
        EXPECT_EQ(o.faceFlags.size(), size_t(o.faceCount));
        for (const Triangle& t : o.triangles) {
            for (int k = 0; k < 3; k++) {
                ASSERT_GE(t[k], 0);
                ASSERT_LT(t[k], o.vertexCount);
            }
        }
        EXPECT_EQ(o.flexBoxMode, 0);
        EXPECT_EQ(o.flex[4].positions.size(), size_t(42));
    }
}

// The surface of a sphere lies one radius outside the control points and every triangle faces
// outward: the corner search paired the right curve ends, or triangles would fold inward.
TEST(FlexSurface, SphereSurfaceFacesOutward) {
    for (float q : {3.0f, 5.0f, 9.0f}) {
        SCOPED_TRACE(q);
        SceneObject o = flexSphere(2, q, 0.1f);
        for (int32_t i = 0; i < o.faceCount; i++) {
            const Triangle& t = o.triangles[size_t(i)];
            const Vector3 centre = vec3Add(vec3Add(o.positions[size_t(t.a)], o.positions[size_t(t.b)]), o.positions[size_t(t.c)]);
            const Vector3 n = vec3Cross(vec3Sub(o.positions[size_t(t.b)], o.positions[size_t(t.a)]),
                                        vec3Sub(o.positions[size_t(t.c)], o.positions[size_t(t.a)]));
            ASSERT_GT(vec3Dot(n, centre), 0) << "face " << i;
            ASSERT_NEAR(vec3Length(o.faceNormals[size_t(i)]), 1.0f, 1e-4f);
        }
        for (const Vector3& p : o.positions) EXPECT_NEAR(vec3Length(p), 1.05f, 0.1f);
        // Vertices that no triangle uses (an edge's corner sample where a neighbouring curve's
        // sample at the same point is taken) keep a zero normal; every used one is unit length.
        std::vector<uint8_t> used(size_t(o.vertexCount), 0);
        for (const Triangle& t : o.triangles) used[size_t(t.a)] = used[size_t(t.b)] = used[size_t(t.c)] = 1;
        for (int32_t i = 0; i < o.vertexCount; i++) {
            if (!used[size_t(i)]) continue;
            ASSERT_NEAR(vec3Length(o.normals[size_t(i)]), 1.0f, 1e-4f);
        }
    }
}

TEST(FlexSurface, EdgeCurveIsStraightWithoutRadiusAndTension) {
    SceneObject o = flexSphere(1, 5, 0, 0);
    const FlexState& f = o.flex[0];
    for (int32_t e = 0; e < f.controlEdgeCount; e++) {
        auto [i, j] = flexEdgeEnds(o, f.controlEdges[size_t(e)], f.positions.data());
        const Vector3 a = f.positions[size_t(i)], c = f.positions[size_t(j)], d = vec3Sub(c, a);
        const Vector3* s = &o.positions[size_t(e * 5)];
        for (int k = 0; k < 5; k++) {
            const Vector3 off = vec3Cross(vec3Sub(s[k], a), d);
            ASSERT_LT(vec3Length(off), 1e-5f) << "edge " << e << " sample " << k;
        }
        EXPECT_TRUE(vec3Equal(s[0], a));
        EXPECT_TRUE(vec3Equal(s[4], c));
        const Vector3 mid{(a.x + c.x) * 0.5f, (a.y + c.y) * 0.5f, (a.z + c.z) * 0.5f};
        EXPECT_LT(vec3Length(vec3Sub(s[2], mid)), 1e-6f);
    }
}

// Curves meeting at a control vertex start or end at exactly the same point, and the texture
// coordinates at the ends are the loaded ones of the edge's control vertices.
TEST(FlexSurface, EdgeEndsMeetAndCarryTheirTextureCoordinates) {
    SceneObject before = flexSphereObject(1, {0, 0, 0});
    SceneObject o = flexSphere(1, 3, 0.08f);
    const FlexState& f = o.flex[0];
    std::vector<std::vector<Vector3>> endsAt(size_t(f.controlVertexCount));
    for (int32_t e = 0; e < f.controlEdgeCount; e++) {
        auto [i, j] = flexEdgeEnds(o, f.controlEdges[size_t(e)], f.positions.data());
        endsAt[size_t(i)].push_back(o.positions[size_t(e * 3)]);
        endsAt[size_t(j)].push_back(o.positions[size_t(e * 3 + 2)]);
        EXPECT_EQ(o.texCoords[size_t(e * 3)].u, before.texCoords[size_t(i)].u);
        EXPECT_EQ(o.texCoords[size_t(e * 3 + 2)].v, before.texCoords[size_t(j)].v);
    }
    for (const auto& ends : endsAt) {
        ASSERT_GE(ends.size(), 5u);  // every point of a once-subdivided icosphere has five or six edges
        for (const Vector3& p : ends) EXPECT_TRUE(vec3Equal(p, ends[0]));
    }
}

SceneObject withoutEdges() {
    SceneObject o = flexSphereObject(0, {0, 0, 0});
    o.edges.clear();
    o.edgeCount = 0;
    return o;
}
SceneObject openBox() {
    SceneObject o = flexBoxObject({0, 0, 0}, {1, 1, 1});
    o.triangles.resize(10);  // the last side missing
    o.faceCount = 10;
    buildEdgeList(o);
    o.name = "OPENBOX";
    return o;
}

TEST(FlexSurface, UnusableControlMeshIsNotMadeFlexible) {
    for (SceneObject o : {withoutEdges(), openBox()}) {
        SCOPED_TRACE(o.name);
        reportReset();
        reportState().toStandardError = false;
        const int32_t vertices = o.vertexCount, faces = o.faceCount;
        o.flexible = 1;
        setupFlex(o, FLEX_TEST_VALUES);
        EXPECT_EQ(o.flexible, 0);
        EXPECT_EQ(o.vertexCount, vertices);
        EXPECT_EQ(o.faceCount, faces);
        ASSERT_EQ(reportState().entries.size(), 1u);
        EXPECT_NE(reportState().entries[0].text.find(o.name), std::string::npos);
        Scene3D scene;
        scene.objects.push_back(o);
        scene.objectCount = 1;
        flexStep(scene, 0, 0.01f);  // nothing to step, nothing to break
        reportState().toStandardError = true;
    }
}

TEST(FlexSurface, ShadowCastersGetASurfaceEdgeList) {
    SceneObject o = flexSphereObject(1, {0, 0, 0});
    o.castsShadow = 1;
    o.flexible = 1;
    setupFlex(o, FLEX_TEST_VALUES);
    EXPECT_GT(o.edgeCount, 0);
    SceneObject plain = flexSphere(1, 3);
    EXPECT_EQ(plain.edgeCount, 0);
}

}  // namespace
