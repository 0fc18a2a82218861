#pragma once
// The matrices a projection reads, as glGet gives them, and the projection itself: the same
// arithmetic as gluProject, so the CPU front end projects without a GL context.
#include <cstdint>

#include "geometry/vecmath.h"

struct ViewMatrices {
    double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t viewport[4] = {0, 0, 1, 1};
};
// The corners of a box counted beyond each of the six limits of the viewport and the depth range
// (window x, y and depth z as gluProject gives them); a corner that does not project counts as
// beyond all six. The box is out of view when all eight lie beyond one and the same limit.
struct ViewLimitCount {
    int32_t beyond[6] = {0, 0, 0, 0, 0, 0};
    void add(double x, double y, double z, double width, double height) {
        beyond[0] += z < 0;
        beyond[1] += x < 0;
        beyond[2] += x >= width;
        beyond[3] += y < 0;
        beyond[4] += y >= height;
        beyond[5] += z > 1;
    }
    void addUnprojected() {
        for (int32_t& b : beyond) b++;
    }
    bool outOfView() const {
        for (int32_t b : beyond)
            if (b >= 8) return true;
        return false;
    }
};

// False where the point projects to w = 0.
bool projectPoint(const ViewMatrices& view, const Vector3& p, double& winX, double& winY, double& winZ);
ViewMatrices readViewMatrices();  // from the current GL state
