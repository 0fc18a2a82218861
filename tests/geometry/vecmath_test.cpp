// Vector, quaternion and matrix operations and the segment test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/vecmath.h"

// Checks the math helpers against values worked out by hand, exactly where the arithmetic allows
// it and within a tolerance where sines or roots come in. Matrices made from quaternions are in GL
// layout while matTransformPoint reads row-major, so the tests transpose a matrix before moving a
// point with it. The segment and rounding checks run through tables, whose rows hold the edge
// cases.
TEST(Vec3, NormalizingZeroGivesZeroWithoutDividing) {
    Vector3 v{0, 0, 0};
    vec3Normalize(v);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
    EXPECT_FALSE(std::isnan(v.x));
    // A 3-4-5 triangle: the length is 5, giving 0.6 and 0.8.
    Vector3 w{3, 0, 4};
    vec3Normalize(w);
    EXPECT_FLOAT_EQ(w.x, 0.6f);
    EXPECT_FLOAT_EQ(w.z, 0.8f);
}

TEST(Vec3, VertexSameIsExactEquality) {
    // nextafter gives the closest larger float, the smallest difference that can exist, so any
    // tolerance in the comparison would fail below.
    float x = 0.3f, next = std::nextafter(x, 1.0f);
    Vector3 p[4] = {{x, 1, 2}, {x, 1, 2}, {next, 1, 2}, {NAN, 0, 0}};
    EXPECT_TRUE(vertexSame(p, 0, 1));   // bit-identical positions, different indices
    EXPECT_FALSE(vertexSame(p, 0, 2));  // last bit differs
    EXPECT_TRUE(vertexSame(p, 3, 3));   // same index, even for a position equal to nothing
    EXPECT_FALSE(vertexSame(p, 3, 0));
    // Zeros of either sign are equal as floats although their bits differ, so the test cannot be a
    // byte comparison.
    Vector3 z[2] = {{0.0f, 0, 0}, {-0.0f, 0, 0}};
    EXPECT_TRUE(vertexSame(z, 0, 1));
}

TEST(Vec3, CrossAndReflect) {
    Vector3 c = vec3Cross({1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(c.z, 1);
    // The normal comes first, then the direction. The dot product is -1, so twice the normal is
    // added and z goes from -1 to 1.
    Vector3 r = vec3Reflect({0, 0, 1}, {1, 0, -1});
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.z, 1);
}

TEST(Quat, ToMatrixOfIdentityIsIdentity) {
    Matrix4 m = quatToMatrix(Quaternion{1, 0, 0, 0});
    Matrix4 id;
    // A byte comparison also rejects a -0.0 entry, which would pass as equal to 0. A default
    // Matrix4 is the identity.
    EXPECT_EQ(std::memcmp(m.m, id.m, sizeof m.m), 0);
}

TEST(Quat, QuarterTurnAboutZMatrixLayout) {
    Quaternion q = quatFromAxisAngle(PI_F / 2, 0, 0, 1);
    // Entry 1 is xy - wz: as a GL matrix the quarter turn takes +x to -y (3D Studio's sense).
    Matrix4 m = quatToMatrix(q);
    EXPECT_NEAR(m[1], -1, 1e-6);
    EXPECT_NEAR(m[4], 1, 1e-6);
    // matTransformPoint reads row-major, so the transpose of the GL matrix moves points as GL does.
    Vector3 p = matTransformPoint({1, 0, 0}, matTranspose(m));
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, -1, 1e-6);
    // Two quarter turns make a half turn, whose quaternion has w = cos(90 degrees) = 0 and z = 1.
    Quaternion half = quatMultiply(q, q);
    EXPECT_NEAR(half.w, 0, 1e-6);
    EXPECT_NEAR(half.z, 1, 1e-6);
}

TEST(Quat, SlerpHalfwayAndNearlyEqualKeysBlendLinearly) {
    Quaternion a{1, 0, 0, 0}, b = quatFromAxisAngle(PI_F / 2, 0, 0, 1);
    // Halfway to a 90 degree turn is a 45 degree turn about the same axis.
    Quaternion h = quatSlerp(a, b, 0, 0.5f), expect = quatFromAxisAngle(PI_F / 4, 0, 0, 1);
    EXPECT_NEAR(h.w, expect.w, 1e-6);
    EXPECT_NEAR(h.z, expect.z, 1e-6);
    Quaternion c{0.9999995f, 0.001f, 0, 0};
    // The angle between these keys is about 0.001, so the slerp weights would divide by a sine
    // close to zero. A plain blend gives x = 0.00025.
    Quaternion l = quatSlerp(a, c, 0, 0.25f);
    EXPECT_FLOAT_EQ(l.x, 0.25f * 0.001f);
    // No shortest-arc flip: a and -a interpolate through the long way, not to a.
    Quaternion m = quatSlerp(a, Quaternion{-0.0f, 0, 0, 1}, 0, 0.5f);
    EXPECT_NEAR(m.w, std::sqrt(0.5f), 1e-6);
}

TEST(Mat, UnscaleRowsAndOrthogonalInverse) {
    Matrix4 a;  // axes scaled by 2 along x
    a[0] = 2;
    // Row 0 is (2, 0, 0) with squared length 4, so 2 / 4 = 0.5. Plain normalising would give 1.
    Matrix4 u = matUnscaleRows(a);
    EXPECT_FLOAT_EQ(u[0], 0.5f);  // divided by the squared length
    Matrix4 r = quatToMatrix(quatFromAxisAngle(0.7f, 0, 1, 0));
    // Translation sits in entries 12 to 14, as GL stores it.
    r[12] = 1, r[13] = 2, r[14] = 3;
    Matrix4 inv = matInvertOrthogonal(r);
    Vector3 p{0.3f, -2, 5};
    // Going through the matrix and then its inverse must return the point, which checks both the
    // rotation and the translation part.
    Vector3 q = matTransformPoint(matTransformPoint(p, matTranspose(r)), matTranspose(inv));
    EXPECT_NEAR(q.x, p.x, 1e-5);
    EXPECT_NEAR(q.y, p.y, 1e-5);
    EXPECT_NEAR(q.z, p.z, 1e-5);
}

// d is the whole segment and not a unit direction, so t is the fraction of d travelled: from z = 1
// with d.z = -2 the plane is met at t = 0.5. The t of a miss is not compared.
struct HitCase {
    const char* what;
    Vector3 origin, d;
    bool rejectBack, hit;
    float t;
};

// Triangle (0,0,0), (1,0,0), (0,1,0) in the z = 0 plane, normal +z.
const HitCase kHitCases[] = {
    {"t = 0 (starts on the face)", {0.25f, 0.25f, 0}, {0, 0, -1}, false, true, 0},
    {"t = 1 (ends on the face)", {0.25f, 0.25f, 1}, {0, 0, -1}, false, true, 1},
    {"u = 0 (on edge a-c)", {0, 0.5f, 1}, {0, 0, -2}, false, true, 0.5f},
    {"u + w = 1 (on edge b-c)", {0.5f, 0.5f, 1}, {0, 0, -2}, false, true, 0.5f},
    {"misses beside the face", {0.75f, 0.75f, 1}, {0, 0, -2}, false, false, 0},
    {"too short", {0.25f, 0.25f, 2}, {0, 0, -1}, false, false, 0},
    {"back face hit without rejection", {0.25f, 0.25f, -1}, {0, 0, 2}, false, true, 0.5f},
    {"back face rejected", {0.25f, 0.25f, -1}, {0, 0, 2}, true, false, 0},
    {"perpendicular to d rejected as back", {-1, 0.25f, 0}, {2, 0, 0}, true, false, 0},
    {"determinant below the threshold", {0.25f, 0.25f, 1}, {0, 0, -0.00009f}, false, false, 0},
};

// The determinant here is -d.z. It is 0 for the segment parallel to the plane and 0.00009 in the
// last row, where a segment too short to judge counts as a miss although it points at the face.
TEST(Segment, HitsTriangleTable) {
    for (const HitCase& c : kHitCases) {
        float t = -1;
        Vector3 n;
        bool hit = segmentHitsTriangle(c.origin, c.d, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, t, n, c.rejectBack, true);
        EXPECT_EQ(hit, c.hit) << c.what;
        EXPECT_EQ(n.z, 1) << c.what << ": the normal is always written";
        if (c.hit) {
            EXPECT_FLOAT_EQ(t, c.t) << c.what;
        }
    }
}

TEST(Scalar, FloorAndCeilToInt) {
    struct Case { float x; int32_t f, c; };
    // A plain cast would turn -1.5 into -1 for the floor too. Whole numbers must not be moved a
    // step, 3e10 is held at INT32_MAX and NaN becomes 0.
    const Case cases[] = {{1.5f, 1, 2}, {-1.5f, -2, -1}, {2, 2, 2}, {-0.0f, 0, 0}, {-3, -3, -3},
                          {3e10f, INT32_MAX, INT32_MAX}, {NAN, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(floorToInt(c.x), c.f) << c.x;
        EXPECT_EQ(ceilToInt(c.x), c.c) << c.x;
    }
    for (int i = 0; i < 100; i++) {
        // The upper limit is excluded, so 7 allows 0 to 6.
        int32_t r = randomInt(7);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 7);
    }
}

TEST(Box, TrianglesIndexTheEightCorners) {
    for (int i : BOX_TRIANGLES) {
        EXPECT_GE(i, 0);
        EXPECT_LT(i, 8);
    }
    // The range check alone would accept a reordered table, so its two ends are pinned.
    EXPECT_EQ(BOX_TRIANGLES[0], 4);
    EXPECT_EQ(BOX_TRIANGLES[35], 6);
}
