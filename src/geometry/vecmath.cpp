// Vector, quaternion and matrix operations.
#include "geometry/vecmath.h"

#include <cmath>   // sqrt, sin, cos, acos
#include <cstdlib> // rand

// Two triangles per face, as indices into the eight corners. In the numbering
// computeParticleBounds uses (bit 0 high z, bit 1 high x, bit 2 high y) the faces are low z, high
// x, high z, low x, low y and high y, each wound counter-clockwise seen from outside.
const int32_t BOX_TRIANGLES[36] = {4, 2, 0, 4, 6, 2, 6, 3, 2, 6, 7, 3, 7, 1, 3, 7, 5, 1,
                                   5, 0, 1, 5, 4, 0, 0, 3, 1, 0, 2, 3, 5, 6, 4, 5, 7, 6};


void vec3Normalize(Vector3& v) {
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Without this a zero vector would become NaN, as infinity times 0.
    if (len == 0.0f) {
        v = Vector3{0, 0, 0};
        return;
    }
    float inv = 1.0f / len;
    v.x *= inv;
    v.y *= inv;
    v.z *= inv;
}

Vector3 vec3Cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}

float vec3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float vec3Length(const Vector3& v) { return std::sqrt(vec3Dot(v, v)); }

void vec3Scale(Vector3& v, float s) {
    v.x *= s;
    v.y *= s;
    v.z *= s;
}

bool vec3Equal(const Vector3& a, const Vector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

bool vertexSame(const Vector3* positions, int32_t i, int32_t j) {
    return i == j || vec3Equal(positions[i], positions[j]);
}

// Mirrors i in the plane across n, which must have unit length: (1, -1, 0) on the normal (0, 1, 0)
// gives (1, 1, 0).
Vector3 vec3Reflect(const Vector3& n, const Vector3& i) {
    float d = 2 * vec3Dot(n, i);
    return Vector3{i.x - d * n.x, i.y - d * n.y, i.z - d * n.z};
}

Vector3 vec3Add(const Vector3& a, const Vector3& b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 vec3Sub(const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }

// The angle is in radians, and the axis must have unit length for the result to be a unit
// quaternion.
Quaternion quatFromAxisAngle(float angle, float x, float y, float z) {
    float s = std::sin(angle / 2);
    return Quaternion{std::cos(angle / 2), x * s, y * s, z * s};
}

// The order matters: the product turns by b first, then by a, when applied through quatToMatrix
// and matTransformPoint.
Quaternion quatMultiply(const Quaternion& a, const Quaternion& b) {
    return Quaternion{a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z,
                      a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                      a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                      a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x};
}

Quaternion quatConjugate(const Quaternion& q) { return Quaternion{q.w, -q.x, -q.y, -q.z}; }

float quatDot(const Quaternion& a, const Quaternion& b) {
    return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}

// Needs a unit quaternion. The rows lie in consecutive elements, as matTransformPoint reads them;
// matMultiply and matTranslate use the GL's column order, for which matTranspose converts.
Matrix4 quatToMatrix(const Quaternion& q) {
    float x2 = 2 * q.x, y2 = 2 * q.y, z2 = 2 * q.z;
    float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
    float xx = q.x * x2, xy = q.x * y2, xz = q.x * z2;
    float yy = q.y * y2, yz = q.y * z2, zz = q.z * z2;
    Matrix4 r;
    r[0] = 1 - (yy + zz), r[1] = xy - wz, r[2] = xz + wy, r[3] = 0;
    r[4] = xy + wz, r[5] = 1 - (xx + zz), r[6] = yz - wx, r[7] = 0;
    r[8] = xz - wy, r[9] = yz + wx, r[10] = 1 - (xx + yy), r[11] = 0;
    r[12] = 0, r[13] = 0, r[14] = 0, r[15] = 1;
    return r;
}

Quaternion quatSlerp(const Quaternion& a, const Quaternion& b, float spin, float t) {
    float c = quatDot(a, b);
    float p, s;
    // Nearly parallel quaternions make sin(theta) vanish, so they are blended linearly and spin is
    // ignored. A dot product rounded past 1 also lands here, which keeps acos within its domain.
    if (1 - std::fabs(c) < 0.000001f) {
        p = 1 - t;
        s = t;
    } else {
        float theta = std::acos(c);
        // Each whole spin adds a half turn to the arc between the quaternions; an odd count ends
        // at -b, which is the same rotation as b.
        float phi = theta + spin * PI_F;
        float st = std::sin(theta);
        p = std::sin(theta - t * phi) / st;
        s = std::sin(t * phi) / st;
    }
    return Quaternion{p * a.w + s * b.w, p * a.x + s * b.x, p * a.y + s * b.y, p * a.z + s * b.z};
}

Matrix4 matTranspose(const Matrix4& m) {
    Matrix4 r;
    for (int row = 0; row < 4; row++)
        for (int c = 0; c < 4; c++) r[row * 4 + c] = m[c * 4 + row];
    return r;
}

// The translation is read from elements 3, 7 and 11; the last row is ignored and there is no
// division by w.
Vector3 matTransformPoint(const Vector3& p, const Matrix4& m) {
    return Vector3{m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
                   m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                   m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

Matrix4 matUnscaleRows(const Matrix4& a) {
    Matrix4 r;
    for (int i = 0; i < 3; i++) {
        // Dividing by the squared length turns a row of length 2 into one of length 0.5, not 1. A
        // row of zeros would divide by zero.
        float s = a[i] * a[i] + a[i + 4] * a[i + 4] + a[i + 8] * a[i + 8];
        r[i] = a[i] / s;
        r[i + 4] = a[i + 4] / s;
        r[i + 8] = a[i + 8] / s;
        r[12 + i] = a[12 + i];
    }
    r[3] = r[7] = r[11] = 0;
    r[15] = 1;
    return r;
}

Matrix4 matInvertOrthogonal(const Matrix4& a) {
    Matrix4 r;
    for (int i = 0; i < 3; i++) {
        float s = a[i] * a[i] + a[i + 4] * a[i + 4] + a[i + 8] * a[i + 8];
        for (int k = 0; k < 3; k++) r[i + 4 * k] = a[4 * i + k] / s;
    }
    // Uses the finished 3x3 part, so it must follow the loop: with scale 2 and no rotation, a
    // translation of 4 becomes -2.
    for (int i = 0; i < 3; i++) r[12 + i] = -(r[i] * a[12] + r[i + 4] * a[13] + r[i + 8] * a[14]);
    r[3] = r[7] = r[11] = 0;
    r[15] = 1;
    return r;
}

// The segment runs from origin to origin + d, so t is a fraction of d from 0 to 1. normal is
// written even on a miss, and t can be, so use them only when the result is true.
bool segmentHitsTriangle(const Vector3& origin, const Vector3& d, const Vector3& a, const Vector3& b,
                         const Vector3& c, float& t, Vector3& normal, bool rejectBack,
                         bool normalizeNormal) {
    Vector3 e1 = vec3Sub(b, a), e2 = vec3Sub(c, a);
    normal = vec3Cross(e1, e2);
    if (rejectBack && vec3Dot(normal, d) >= 0) return false;
    Vector3 p = vec3Cross(d, e2);
    float det = vec3Dot(e1, p);
    // det is minus the dot product of normal and d, so this fixed limit depends on triangle area
    // and segment length as well as on the angle.
    if (det > -0.0001f && det < 0.0001f) return false;
    float inv = 1 / det;
    Vector3 s = vec3Sub(origin, a);
    float u = vec3Dot(s, p) * inv;
    if (u < 0 || u > 1) return false;
    Vector3 q = vec3Cross(s, e1);
    float w = vec3Dot(d, q) * inv;
    if (w < 0 || u + w > 1) return false;
    t = vec3Dot(e2, q) * inv;
    if (t < 0 || t > 1) return false;
    if (normalizeNormal) vec3Normalize(normal);
    return true;
}

namespace {
// Truncation of a value outside the int32 range saturates (NaN gives 0).
int32_t truncateToInt(float x) {
    if (!(x == x)) return 0;
    // As a float this literal is 2147483648; the next float below it fits an int32.
    if (x >= 2147483647.0f) return INT32_MAX;
    if (x <= -2147483648.0f) return INT32_MIN;
    return int32_t(x);
}
}  // namespace

int32_t floorToInt(float x) {
    int32_t i = truncateToInt(x);
    // Truncation goes towards zero, so only negative fractions need the step down: -2.5 truncates
    // to -2 and becomes -3. The INT32_MIN check prevents overflow.
    return (x - float(i) < 0 && i != INT32_MIN) ? i - 1 : i;
}

int32_t ceilToInt(float x) {
    int32_t i = truncateToInt(x);
    return (x - float(i) > 0 && i != INT32_MAX) ? i + 1 : i;
}

int32_t randomInt(int32_t n) {
    // Adding 1 in double avoids integer overflow and keeps the quotient below 1, so a positive n
    // gives 0 to n - 1.
    return int32_t(double(std::rand()) / (double(RAND_MAX) + 1.0) * n);
}

void randomReset() { std::srand(1); }  // the C run-time starts as if seeded with 1
