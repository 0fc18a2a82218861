#pragma once
// The small geometric value types of the 3D side and the operations on them. All storage is
// single precision; matrices are in OpenGL column order (element (r, c) is entry c*4 + r).
#include <cstdint>

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct TexCoord2 {
    float u = 0, v = 0;
};

struct Quaternion {  // scalar part first
    float w = 1, x = 0, y = 0, z = 0;
};

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }
};

struct Triangle {  // vertex indices in winding order
    int32_t a = 0, b = 0, c = 0;
    int32_t operator[](int i) const { return i == 0 ? a : i == 1 ? b : c; }
};

// One edge of an edge list. faceB below EDGE_OPEN is the neighbouring face; EDGE_OPEN + k marks
// the edge from corner k to corner (k + 1) mod 3 of faceA as open.
struct EdgeEntry {
    uint16_t faceA = 0, faceB = 0;
};
constexpr uint16_t EDGE_OPEN = 0xFFFD;
constexpr int32_t EDGE_MAX_FACES = 0xFFFD;  // face indices 0..0xFFFC

// Corner c: x from max when bit 1 is set, y when bit 2, z when bit 0; 0 is the minimum, 7 the maximum.
struct BoxCorners {
    Vector3 corner[8];
};

// Twelve triangles over the corners of a BoxCorners box, for segment tests against the box.
extern const int32_t BOX_TRIANGLES[36];

constexpr float PI_F = 3.1415927f;

// Vectors
void vec3Normalize(Vector3& v);
Vector3 vec3Cross(const Vector3& a, const Vector3& b);
float vec3Dot(const Vector3& a, const Vector3& b);
float vec3Length(const Vector3& v);
void vec3Scale(Vector3& v, float s);
bool vec3Equal(const Vector3& a, const Vector3& b);
bool vertexSame(const Vector3* positions, int32_t i, int32_t j);
Vector3 vec3Reflect(const Vector3& n, const Vector3& i);
Vector3 vec3Add(const Vector3& a, const Vector3& b);
Vector3 vec3Sub(const Vector3& a, const Vector3& b);

// Quaternions
Quaternion quatFromAxisAngle(float angle, float x, float y, float z);
Quaternion quatMultiply(const Quaternion& a, const Quaternion& b);
Quaternion quatConjugate(const Quaternion& q);
float quatDot(const Quaternion& a, const Quaternion& b);
Matrix4 quatToMatrix(const Quaternion& q);
// Spherical interpolation with spin extra half turns and no shortest-arc correction; t outside
// 0..1 extrapolates.
Quaternion quatSlerp(const Quaternion& a, const Quaternion& b, float spin, float t);

// Matrices
Matrix4 matTranspose(const Matrix4& m);
Vector3 matTransformPoint(const Vector3& p, const Matrix4& m);  // m read row-major
Matrix4 matUnscaleRows(const Matrix4& a);
Matrix4 matInvertOrthogonal(const Matrix4& a);
// Transforms built as the GL's matrix stack builds them (same products, same order, single
// precision): a x b; m times a translation, a scale, a turn about z in degrees, or the look-at
// view from eye to target with the up hint.
Matrix4 matMultiply(const Matrix4& a, const Matrix4& b);
void matTranslate(Matrix4& m, float x, float y, float z);
void matScale(Matrix4& m, float x, float y, float z);
void matRotateZ(Matrix4& m, float degrees);
void matLookAt(Matrix4& m, const Vector3& eye, const Vector3& target, const Vector3& upHint);
// The perspective projection gluPerspective makes (vertical field of view in degrees, width over
// height, near and far distance), in double as it computes it; false for a degenerate view.
bool matPerspective(double fieldOfView, double aspect, double nearDistance, double farDistance, double m[16]);

// Segment origin .. origin + d against triangle a, b, c; normal (e1 × e2) is always written.
bool segmentHitsTriangle(const Vector3& origin, const Vector3& d, const Vector3& a, const Vector3& b,
                         const Vector3& c, float& t, Vector3& normal, bool rejectBack,
                         bool normalizeNormal);

// Scalars
int32_t floorToInt(float x);
int32_t ceilToInt(float x);
int32_t randomInt(int32_t n);  // 0 .. n-1 from the C run-time's rand()
void randomReset();            // rand() back to its sequence at program start
