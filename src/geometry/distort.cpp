// Object distortions: a radial wave, a bulge with three twists, and three bends, each rewriting
// an object's positions (and for the last two its normals) from an undistorted stored frame.
// The work is done in double precision around the pivot, so that a zero distortion gives back the
// stored shape exactly.
#include "geometry/distort.h"

#include <algorithm>
#include <cmath>

#include "geometry/geometry.h"  // computeBounds

namespace {

struct Point {
    double x = 0, y = 0, z = 0;
};

// Vertices the loops may touch: vertexCount limited by the arrays that are really there, or 0
// when the object is not to be distorted (dummy, out of view last frame, no stored frame).
size_t distortableVertices(const SceneObject& object, int32_t sourceFrame, bool withNormals) {
    if (object.dummy || !object.visible || object.frameCount <= 0) return 0;
    if (sourceFrame < 0 || sourceFrame >= object.frameCount || sourceFrame >= MAX_MORPH_FRAMES) return 0;
    size_t n = std::min<size_t>(size_t(std::max(object.vertexCount, 0)), object.positions.size());
    n = std::min(n, object.frames[sourceFrame].size());
    if (withNormals) n = std::min(n, std::min(object.normals.size(), object.frameNormals[sourceFrame].size()));
    return n;
}

Point pivotPoint(const Vector3& v, const Vector3& pivot) {
    return {double(v.x) + pivot.x, double(v.y) + pivot.y, double(v.z) + pivot.z};
}

Vector3 storedPosition(const Point& q, const Vector3& pivot) {
    return {float(q.x - pivot.x), float(q.y - pivot.y), float(q.z - pivot.z)};
}

Vector3 toVector(const Point& p) { return {float(p.x), float(p.y), float(p.z)}; }

// After the vertices moved: bounds for culling, and for shadow casters unnormalised face normals
// of the deformed faces for the shadow volumes.
void finishDistortion(SceneObject& object) {
    computeBounds(object);
    if (!object.castsShadow) return;
    const size_t faces = std::min(std::min<size_t>(size_t(std::max(object.faceCount, 0)), object.triangles.size()),
                                  object.faceNormals.size());
    const size_t count = object.positions.size();
    for (size_t f = 0; f < faces; f++) {
        const Triangle& t = object.triangles[f];
        if (t.a < 0 || t.b < 0 || t.c < 0 || size_t(t.a) >= count || size_t(t.b) >= count || size_t(t.c) >= count)
            continue;
        const Vector3& a = object.positions[t.a];
        object.faceNormals[f] = vec3Cross(vec3Sub(object.positions[t.b], a), vec3Sub(object.positions[t.c], a));
    }
}

// One rotation of the twist: the angle's sine and cosine, applied to a position and its normal.
struct Turn {
    double c = 1, s = 0;
};

Turn turnBy(double angle) { return Turn{std::cos(angle), std::sin(angle)}; }

// (a, b) turned in their plane: a' = a c - b s, b' = a s + b c.
void turnPlane(double& a, double& b, const Turn& t) {
    const double turned = a * t.c - b * t.s;
    b = a * t.s + b * t.c;
    a = turned;
}

// One bend step in a plane: the vertex's sine and cosine and the radius; flat when the amount is
// too small to bend (the limit of the bend as its amount goes to 0).
struct BendStep {
    double c = 1, s = 0, r = 0;
    bool flat = true;
};

BendStep bendStep(double amount, double along) {
    if (std::fabs(amount) < 0.000001) return {};
    const double theta = amount * along;
    return {std::cos(theta), std::sin(theta), 1.0 / amount, false};
}

// The three bend steps, each in its plane, for a position or (with the vertex's steps) a normal.
void bendYZ(Point& p, const BendStep& b) {
    if (b.flat) return;
    const double y = -b.s * (p.z - b.r);
    p.z = b.c * (p.z - b.r) + b.r;
    p.y = y;
}

void bendXZ(Point& p, const BendStep& b) {
    if (b.flat) return;
    const double x = b.c * (p.x - b.r) + b.r;
    p.z = -b.s * (p.x - b.r);
    p.x = x;
}

void bendXY(Point& p, const BendStep& b) {
    if (b.flat) return;
    const double x = -b.s * (p.y - b.r);
    p.y = b.c * (p.y - b.r) + b.r;
    p.x = x;
}

}  // namespace

void distortRadialWave(SceneObject& object, int32_t sourceFrame, const float angles[3], const float factors[3],
                       float depth) {
    const size_t n = distortableVertices(object, sourceFrame, false);
    if (n == 0) return;
    const std::vector<Vector3>& source = object.frames[sourceFrame];
    for (size_t i = 0; i < n; i++) {
        const Point p = pivotPoint(source[i], object.pivot);
        // The first angle term pairs factor 1 with angle 3, the third factor 3 with angle 1.
        const double m = 1.0 + double(depth) * (3.0 - std::cos(double(factors[0]) * std::atan2(p.x, p.y) + angles[2]) -
                                                std::cos(double(factors[1]) * std::atan2(p.x, p.z) + angles[1]) -
                                                std::cos(double(factors[2]) * std::atan2(p.y, p.z) + angles[0]));
        object.positions[i] = storedPosition({p.x * m, p.y * m, p.z * m}, object.pivot);
    }
    finishDistortion(object);
}

void distortTwist(SceneObject& object, int32_t sourceFrame, const float twists[3], const float bulges[3]) {
    const size_t n = distortableVertices(object, sourceFrame, true);
    if (n == 0) return;
    const std::vector<Vector3>& source = object.frames[sourceFrame];
    const std::vector<Vector3>& sourceNormals = object.frameNormals[sourceFrame];
    const double b1 = bulges[0], b2 = bulges[1], b3 = bulges[2];
    for (size_t i = 0; i < n; i++) {
        const Point p = pivotPoint(source[i], object.pivot);
        const Vector3& nv = sourceNormals[i];
        const double fz = 1 + b1 * std::fabs(p.z), fy = 1 + b2 * std::fabs(p.y), fx = 1 + b3 * std::fabs(p.x);
        Point q{p.x * fz * fy, p.y * fx * fz, p.z * fx * fy};
        Point nb{nv.x * fz * fy, nv.y * fz * fx, nv.z * fx * fy};

        // About z, then y, then x, each by the twist times the point's coordinate on that axis
        // as it is after the turns before.
        const Turn t1 = turnBy(double(twists[0]) * q.z);
        turnPlane(q.x, q.y, t1);
        turnPlane(nb.x, nb.y, t1);
        const Turn t2 = turnBy(double(twists[1]) * q.y);
        turnPlane(q.z, q.x, t2);
        turnPlane(nb.z, nb.x, t2);
        const Turn t3 = turnBy(double(twists[2]) * q.x);
        turnPlane(q.y, q.z, t3);
        turnPlane(nb.y, nb.z, t3);

        object.positions[i] = storedPosition(q, object.pivot);
        object.normals[i] = toVector(nb);  // not normalised: GL_NORMALIZE is on
    }
    finishDistortion(object);
}

void distortBend(SceneObject& object, int32_t sourceFrame, const float amounts[3]) {
    const size_t n = distortableVertices(object, sourceFrame, true);
    if (n == 0) return;
    const std::vector<Vector3>& source = object.frames[sourceFrame];
    const std::vector<Vector3>& sourceNormals = object.frameNormals[sourceFrame];
    for (size_t i = 0; i < n; i++) {
        const Point p = pivotPoint(source[i], object.pivot);
        // Each step's angle follows the coordinate the step before produced.
        Point q = p;
        const BendStep s1 = bendStep(amounts[0], q.y);
        bendYZ(q, s1);
        const BendStep s2 = bendStep(amounts[1], q.z);
        bendXZ(q, s2);
        const BendStep s3 = bendStep(amounts[2], q.x);
        bendXY(q, s3);

        const Vector3& nv = sourceNormals[i];
        Point bent{nv.x, nv.y, nv.z};
        bendYZ(bent, s1);
        bendXZ(bent, s2);
        bendXY(bent, s3);
        object.positions[i] = storedPosition(q, object.pivot);
        object.normals[i] = toVector({0.5 * (nv.x + bent.x), 0.5 * (nv.y + bent.y), 0.5 * (nv.z + bent.z)});
    }
    finishDistortion(object);
}
