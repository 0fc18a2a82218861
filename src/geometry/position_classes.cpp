// Classes of equal positions, the hash behind the fast edge list and the normal weld.
#include <algorithm>  // sort
#include <cmath>      // isnan

#include "geometry/geometry.h"

// Sorting by value puts every run of equal positions together (-0 and 0 compare equal, as they
// do in vec3Equal). A position with a NaN equals nothing, not even itself, so it stays alone.
std::vector<uint32_t> positionClasses(const std::vector<Vector3>& positions) {
    const uint32_t n = uint32_t(positions.size());
    std::vector<uint32_t> cls(n);
    std::vector<uint32_t> order;
    order.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        const Vector3& p = positions[i];
        cls[i] = i;
        if (!std::isnan(p.x) && !std::isnan(p.y) && !std::isnan(p.z)) order.push_back(i);
    }
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const Vector3 &p = positions[a], &q = positions[b];
        if (p.x != q.x) return p.x < q.x;
        if (p.y != q.y) return p.y < q.y;
        if (p.z != q.z) return p.z < q.z;
        return a < b;
    });
    for (size_t k = 1; k < order.size(); k++) {
        if (vec3Equal(positions[order[k]], positions[order[k - 1]])) cls[order[k]] = cls[order[k - 1]];
    }
    return cls;
}
