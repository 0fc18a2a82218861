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
// False where the point projects to w = 0.
bool projectPoint(const ViewMatrices& view, const Vector3& p, double& winX, double& winY, double& winZ);
ViewMatrices readViewMatrices();  // from the current GL state
