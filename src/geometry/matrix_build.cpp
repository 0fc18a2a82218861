// Building transforms on the CPU the way the GL's own matrix stack builds them: the same
// products, in the same order and single precision, so a matrix made here and loaded gives the
// same pixels as the calls it stands for.
#include <cmath>

#include "geometry/vecmath.h"

Matrix4 matMultiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 p;
    for (int i = 0; i < 4; i++) {
        const float a0 = a[i], a1 = a[4 + i], a2 = a[8 + i], a3 = a[12 + i];
        for (int j = 0; j < 4; j++)
            p[j * 4 + i] = a0 * b[j * 4] + a1 * b[j * 4 + 1] + a2 * b[j * 4 + 2] + a3 * b[j * 4 + 3];
    }
    return p;
}

void matTranslate(Matrix4& m, float x, float y, float z) {
    for (int i = 0; i < 4; i++) m[12 + i] = m[i] * x + m[4 + i] * y + m[8 + i] * z + m[12 + i];
}

void matScale(Matrix4& m, float x, float y, float z) {
    for (int i = 0; i < 4; i++) {
        m[i] *= x;
        m[4 + i] *= y;
        m[8 + i] *= z;
    }
}

void matRotateZ(Matrix4& m, float degrees) {
    if (degrees == 0) return;  // as the GL's own turn of no angle
    const float radians = float(double(degrees) * M_PI / 180.0);
    const float s = std::sin(radians), c = std::cos(radians);
    Matrix4 r;
    r[0] = c;
    r[5] = c;
    r[4] = -s;
    r[1] = s;
    m = matMultiply(m, r);
}

// Side, up and the reversed line of sight as rows, then the eye moved to the origin.
void matLookAt(Matrix4& m, const Vector3& eye, const Vector3& target, const Vector3& upHint) {
    auto normalise = [](float v[3]) {
        const float r = float(std::sqrt(double(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])));
        if (r == 0.0f) return;
        v[0] /= r, v[1] /= r, v[2] /= r;
    };
    auto cross = [](const float a[3], const float b[3], float out[3]) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
    };
    float forward[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    float up[3] = {upHint.x, upHint.y, upHint.z}, side[3];
    normalise(forward);
    cross(forward, up, side);
    normalise(side);
    cross(side, forward, up);
    Matrix4 r;
    r[0] = side[0], r[4] = side[1], r[8] = side[2];
    r[1] = up[0], r[5] = up[1], r[9] = up[2];
    r[2] = -forward[0], r[6] = -forward[1], r[10] = -forward[2];
    m = matMultiply(m, r);
    matTranslate(m, -eye.x, -eye.y, -eye.z);
}

bool matPerspective(double fieldOfView, double aspect, double nearDistance, double farDistance, double m[16]) {
    const double radians = fieldOfView / 2 * M_PI / 180;
    const double deltaZ = farDistance - nearDistance, sine = std::sin(radians);
    if (deltaZ == 0 || sine == 0 || aspect == 0) return false;
    const double cotangent = std::cos(radians) / sine;
    for (int i = 0; i < 16; i++) m[i] = i % 5 == 0 ? 1 : 0;
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    m[10] = -(farDistance + nearDistance) / deltaZ;
    m[11] = -1;
    m[14] = -2 * nearDistance * farDistance / deltaZ;
    m[15] = 0;
    return true;
}
