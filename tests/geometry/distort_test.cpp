// The object distortions on a small hand-made object: the zero cases give back the stored shape,
// the wave's range, what each bend and twist does to distances, the skipped objects and the face
// normals of shadow casters.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/geometry.h"
#include "geometry/distort.h"

namespace {

// A few vertices around a pivot away from the origin, with made-up normals, two faces and the
// undistorted shape stored as frame 0.
SceneObject sample() {
    SceneObject o;
    o.positions = {{0.5f, -0.25f, 1.0f}, {-1.5f, 0.75f, 0.125f}, {2.0f, 1.0f, -0.5f}, {0.1f, 0.2f, 0.3f}};
    o.normals = {{0, 0, 1}, {0.6f, 0.8f, 0}, {-1, 0, 0}, {0.267f, 0.535f, 0.802f}};
    o.triangles = {{0, 1, 2}, {0, 2, 3}};
    o.faceNormals = {{9, 9, 9}, {9, 9, 9}};
    o.vertexCount = 4;
    o.faceCount = 2;
    o.pivot = {0.75f, -0.5f, 0.25f};
    o.frames[0] = o.positions;
    o.frameNormals[0] = o.normals;
    o.frameCount = 1;
    return o;
}

Vector3 pivoted(const SceneObject& o, int i) { return vec3Add(o.frames[0][i], o.pivot); }

void expectNear(const Vector3& a, const Vector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(Distort, ZeroBendAndZeroTwistGiveBackTheStoredShape) {
    const float zero[3] = {0, 0, 0};
    for (int style = 0; style < 2; style++) {
        SceneObject o = sample();
        o.positions.assign(4, Vector3{7, 7, 7});
        o.normals.assign(4, Vector3{7, 7, 7});
        if (style == 0) distortBend(o, 0, zero);
        else distortTwist(o, 0, zero, zero);
        for (int i = 0; i < 4; i++) {
            // Exactly the source: the pivot is added and taken off in double precision.
            EXPECT_EQ(o.positions[i].x, o.frames[0][i].x) << style << " " << i;
            EXPECT_EQ(o.positions[i].y, o.frames[0][i].y) << style << " " << i;
            EXPECT_EQ(o.positions[i].z, o.frames[0][i].z) << style << " " << i;
            expectNear(o.normals[i], o.frameNormals[0][i], 1e-7f);
        }
    }
}

TEST(Distort, BendNearZeroStaysWithinAMillionthOfTheShape) {
    // Small amounts just above the flat limit bend by about amount x coordinate squared.
    const float amounts[3] = {0.000002f, -0.000003f, 0.000001f};
    SceneObject o = sample();
    distortBend(o, 0, amounts);
    for (int i = 0; i < 4; i++) expectNear(o.positions[i], o.frames[0][i], 2e-5f);
}

TEST(Distort, RadialWaveRange) {
    const float zero[3] = {0, 0, 0};
    SceneObject o = sample();
    distortRadialWave(o, 0, zero, zero, 0.3f);
    for (int i = 0; i < 4; i++) expectNear(o.positions[i], o.frames[0][i], 1e-6f);

    // Factors 0 and angles pi: every cosine is -1, so m = 1 + 6 x depth about the pivot.
    const float pi[3] = {PI_F, PI_F, PI_F};
    distortRadialWave(o, 0, pi, zero, 0.3f);
    for (int i = 0; i < 4; i++) {
        Vector3 p = pivoted(o, i);
        vec3Scale(p, 2.8f);
        expectNear(o.positions[i], vec3Sub(p, o.pivot), 1e-5f);
    }
}

TEST(Distort, RadialWavePairsTheFirstFactorWithTheThirdAngle) {
    // A vertex on the x axis of the pivot space: atan2(x, y) = pi/2, the other two are 0.
    SceneObject o = sample();
    o.frames[0][0] = vec3Sub(Vector3{2, 0, 0}, o.pivot);
    const float angles[3] = {0, 0, PI_F};
    const float factors[3] = {1, 0, 0};
    distortRadialWave(o, 0, angles, factors, 0.5f);
    // cos(pi/2 + pi) = 0, the others 1: m = 1 + 0.5 (3 - 0 - 1 - 1) = 1.5.
    expectNear(vec3Add(o.positions[0], o.pivot), Vector3{3, 0, 0}, 1e-5f);
}

TEST(Distort, BendPutsTheFlatLineOnACircleOfItsRadius) {
    // Bending in the y-z plane by u takes points of z = 0 onto the circle of radius 1/u about
    // (y, z) = (0, 1/u); their normals are averaged with the bent ones.
    SceneObject o = sample();
    for (int i = 0; i < 4; i++) o.frames[0][i] = vec3Sub(Vector3{0.3f * i, -1.0f + i, 0}, o.pivot);
    const float amounts[3] = {0.5f, 0, 0};
    distortBend(o, 0, amounts);
    for (int i = 0; i < 4; i++) {
        const Vector3 q = vec3Add(o.positions[i], o.pivot);
        EXPECT_NEAR(q.x, 0.3f * i, 1e-5f);
        EXPECT_NEAR(std::hypot(q.y, q.z - 2.0f), 2.0f, 1e-5f) << i;
        EXPECT_NEAR(std::atan2(q.y, 2.0f - q.z), 0.5f * (-1.0f + i), 1e-5f) << i;  // arc length kept
    }
}

TEST(Distort, TwistAboutZTurnsEachHeightByItsAngle) {
    SceneObject o = sample();
    const float twists[3] = {0.7f, 0, 0}, bulges[3] = {0, 0, 0};
    distortTwist(o, 0, twists, bulges);
    for (int i = 0; i < 4; i++) {
        const Vector3 p = pivoted(o, i), q = vec3Add(o.positions[i], o.pivot);
        EXPECT_NEAR(q.z, p.z, 1e-6f);
        EXPECT_NEAR(std::hypot(q.x, q.y), std::hypot(p.x, p.y), 1e-5f);
        const float turned = std::remainder(std::atan2(q.y, q.x) - std::atan2(p.y, p.x) - 0.7f * p.z, 2 * PI_F);
        EXPECT_NEAR(turned, 0, 1e-5f) << i;
        // The normal turns with the vertex.
        const Vector3 n = o.frameNormals[0][i], m = o.normals[i];
        EXPECT_NEAR(m.x, n.x * std::cos(0.7f * p.z) - n.y * std::sin(0.7f * p.z), 1e-5f);
    }
}

TEST(Distort, BulgeScalesNormalsByTheSameFactors) {
    SceneObject o = sample();
    const float twists[3] = {0, 0, 0}, bulges[3] = {0.5f, 0.25f, 2.0f};
    distortTwist(o, 0, twists, bulges);
    const Vector3 p = pivoted(o, 1), n = o.frameNormals[0][1];
    const float fz = 1 + 0.5f * std::fabs(p.z), fy = 1 + 0.25f * std::fabs(p.y), fx = 1 + 2.0f * std::fabs(p.x);
    expectNear(vec3Add(o.positions[1], o.pivot), Vector3{p.x * fz * fy, p.y * fx * fz, p.z * fx * fy}, 1e-5f);
    expectNear(o.normals[1], Vector3{n.x * fz * fy, n.y * fz * fx, n.z * fx * fy}, 1e-5f);
}

TEST(Distort, SkipsDummiesObjectsOutOfViewAndObjectsWithoutFrames) {
    const float amounts[3] = {0.5f, 0.5f, 0.5f};
    for (int which = 0; which < 3; which++) {
        SceneObject o = sample();
        if (which == 0) o.dummy = 1;
        if (which == 1) o.visible = 0;
        if (which == 2) o.frameCount = 0;
        o.positions.assign(4, Vector3{7, 7, 7});
        distortBend(o, 0, amounts);
        distortTwist(o, 0, amounts, amounts);
        distortRadialWave(o, 0, amounts, amounts, 0.3f);
        for (const Vector3& p : o.positions) expectNear(p, Vector3{7, 7, 7}, 0);
    }
}

TEST(Distort, ShadowCastersGetUnnormalisedFaceNormalsAndFreshBounds) {
    const float amounts[3] = {0.4f, 0.3f, 0.2f};
    SceneObject o = sample();
    o.castsShadow = 1;
    distortBend(o, 0, amounts);
    for (int f = 0; f < 2; f++) {
        const Triangle& t = o.triangles[f];
        const Vector3 expected = vec3Cross(vec3Sub(o.positions[t.b], o.positions[t.a]),
                                           vec3Sub(o.positions[t.c], o.positions[t.a]));
        expectNear(o.faceNormals[f], expected, 1e-6f);
    }
    float lo = 1e9f;
    for (const Vector3& p : o.positions) lo = std::min(lo, p.x);
    EXPECT_EQ(o.bounds.corner[0].x, lo);

    SceneObject quiet = sample();
    distortBend(quiet, 0, amounts);
    expectNear(quiet.faceNormals[0], Vector3{9, 9, 9}, 0);
}

TEST(Distort, ShortArraysAreNotReadPast) {
    // A vertex count larger than the stored frame: only what exists is rewritten.
    SceneObject o = sample();
    o.vertexCount = 100;
    o.frameNormals[0].resize(2);
    o.triangles.push_back({0, 1, 99});
    o.faceCount = 3;
    o.castsShadow = 1;
    const float amounts[3] = {0.4f, 0.3f, 0.2f};
    // Bend and twist need normals: two vertices have them, the other two keep their place.
    distortBend(o, 0, amounts);
    distortTwist(o, 0, amounts, amounts);
    ASSERT_EQ(o.positions.size(), 4u);
    ASSERT_EQ(o.normals.size(), 4u);
    EXPECT_NE(o.positions[0].x, o.frames[0][0].x);
    expectNear(o.positions[2], o.frames[0][2], 0);
    expectNear(o.positions[3], o.frames[0][3], 0);
    // The wave moves positions only, so all four stored vertices move.
    distortRadialWave(o, 0, amounts, amounts, 0.3f);
    EXPECT_NE(o.positions[3].x, o.frames[0][3].x);
    // The face naming vertex 99 gets no normal, and no normal is written past the two faces.
    ASSERT_EQ(o.faceNormals.size(), 2u);
    for (const Vector3& n : o.faceNormals) EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
    const std::vector<Vector3> before = o.positions;
    distortBend(o, 3, amounts);  // no such frame: nothing changes
    for (size_t i = 0; i < before.size(); i++) expectNear(o.positions[i], before[i], 0);
}

}  // namespace
