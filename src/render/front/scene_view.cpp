// Projection of points to the window as gluProject does it, on the CPU, and the visibility test
// of an object's bounds box built on it.
#include "render/front/scene_list.h"

namespace {

void transform(const double m[16], const double in[4], double out[4]) {
    for (int r = 0; r < 4; r++) out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// a × b, column-major as GL keeps them.
void multiply(const double a[16], const double b[16], double out[16]) {
    for (int c = 0; c < 4; c++) transform(a, &b[c * 4], &out[c * 4]);
}

// Clip coordinates to the window, as gluProject finishes.
bool clipToWindow(const ViewMatrices& view, const double clip[4], double& winX, double& winY, double& winZ) {
    if (clip[3] == 0.0) return false;
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    winX = view.viewport[0] + (nx * 0.5 + 0.5) * view.viewport[2];
    winY = view.viewport[1] + (ny * 0.5 + 0.5) * view.viewport[3];
    winZ = nz * 0.5 + 0.5;
    return true;
}

}  // namespace

bool projectPoint(const ViewMatrices& view, const Vector3& p, double& winX, double& winY, double& winZ) {
    const double in[4] = {p.x, p.y, p.z, 1};
    double eye[4], clip[4];
    transform(view.modelview, in, eye);
    transform(view.projection, eye, clip);
    return clipToWindow(view, clip, winX, winY, winZ);
}

// The box is out of view when all eight corners lie beyond one and the same limit; a corner that
// does not project counts as beyond all of them. The two matrices are joined once for the eight
// corners.
bool objectInView(SceneObject& object, const ViewMatrices& view) {
    ViewLimitCount limits;
    const double w = view.viewport[2], h = view.viewport[3];
    double joined[16];
    multiply(view.projection, view.modelview, joined);
    for (int c = 0; c < 8; c++) {
        double x, y, z;
        const Vector3& p = object.bounds.corner[c];
        const double in[4] = {p.x, p.y, p.z, 1};
        double clip[4];
        transform(joined, in, clip);
        if (!clipToWindow(view, clip, x, y, z)) {
            object.screenBounds[size_t(c)] = {0, 0, 0};
            limits.addUnprojected();
            continue;
        }
        object.screenBounds[size_t(c)] = {float(x - w * 0.5), float(y - h * 0.5), float(z)};
        limits.add(x, y, z, w, h);
    }
    return !limits.outOfView();
}
