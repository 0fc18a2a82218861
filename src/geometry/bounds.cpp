// Bounding boxes of meshes.
#include "geometry/geometry.h"

void computeBounds(SceneObject& object) {
    Vector3 lo{BOUNDS_START, BOUNDS_START, BOUNDS_START};
    Vector3 hi{-BOUNDS_START, -BOUNDS_START, -BOUNDS_START};
    for (const Vector3& p : object.positions) {
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
    for (int c = 0; c < 8; c++) {
        object.bounds.corner[c] = Vector3{(c & 2) ? hi.x : lo.x, (c & 4) ? hi.y : lo.y,
                                          (c & 1) ? hi.z : lo.z};
    }
}
