// Bounding boxes of meshes.
#include "geometry/geometry.h"

void boundsOfPoints(const std::vector<Vector3>& points, float widen, BoxCorners& bounds) {
    Vector3 lo{BOUNDS_START, BOUNDS_START, BOUNDS_START};
    Vector3 hi{-BOUNDS_START, -BOUNDS_START, -BOUNDS_START};
    // The tests are independent, not else-if, because the first point has to set both lo and hi.
    // An empty list leaves the start values in place.
    for (const Vector3& p : points) {
        if (p.x < lo.x) lo.x = p.x;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z < lo.z) lo.z = p.z;
        if (p.x > hi.x) hi.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
    }
    lo = Vector3{lo.x - widen, lo.y - widen, lo.z - widen};
    hi = Vector3{hi.x + widen, hi.y + widen, hi.z + widen};
    for (int c = 0; c < 8; c++) {
        // Bit 0 of c picks z, bit 1 x and bit 2 y: corner 5 is (lo.x, hi.y, hi.z).
        bounds.corner[c] = Vector3{(c & 2) ? hi.x : lo.x, (c & 4) ? hi.y : lo.y, (c & 1) ? hi.z : lo.z};
    }
}

void computeBounds(SceneObject& object) { boundsOfPoints(object.positions, 0.0f, object.bounds); }
