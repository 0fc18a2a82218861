// Tangent frames follow the GL's dot3 switch.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/geometry.h"
#include "render/glcaps.h"
#include "render/render.h"

// Runs computeTangents on one object under both settings of the dot3 switch: with it on the
// tangents stay empty, with it off each vertex gets one, and the first vertex's frame is checked
// for unit length and right angles.
TEST(Tangents, FrameIsOrthonormalAndSkippedWithDot3) {
    SceneObject o;
    // The bits of i pick the corners of a unit cube: i = 5 gives (1, 0, 1).
    for (int i = 0; i < 8; i++) o.positions.push_back({float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
    o.vertexCount = 8;
    o.normals.assign(8, Vector3{0, 0, 1});
    glCapsSetDot3(true);
    computeTangents(o);
    EXPECT_TRUE(o.tangents.empty());
    glCapsSetDot3(false);
    computeTangents(o);
    ASSERT_EQ(o.tangents.size(), 8u);
    const Vector3 &t = o.tangents[0], &b = o.binormals[0];
    EXPECT_NEAR(vec3Length(t), 1, 1e-6);
    EXPECT_NEAR(vec3Length(b), 1, 1e-6);
    EXPECT_NEAR(vec3Dot(t, o.normals[0]), 0, 1e-6);
    EXPECT_NEAR(vec3Dot(t, b), 0, 1e-6);
    // n × normalize(1,1,1) for n = +z is (-1, 1, 0) / sqrt 2.
    EXPECT_NEAR(t.x, -std::sqrt(0.5f), 1e-6);
    EXPECT_NEAR(t.y, std::sqrt(0.5f), 1e-6);
    glCapsReset();
}
