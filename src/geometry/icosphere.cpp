// Icospheres: the round closed meshes of the soft-body tests, benchmarks and sample models.
#include <cmath>  // sqrt
#include <algorithm>  // minmax
#include <map>
#include <utility>

#include "geometry/geometry.h"

// Twelve corners of an icosahedron, every triangle split into four per level, the new points
// pushed out onto the sphere. Points are shared, so the mesh is closed: 10 × 4^n + 2 points.
void meshIcosphere(int32_t subdivisions, float radius, std::vector<Vector3>& positions,
                   std::vector<Triangle>& triangles) {
    const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
    positions = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                 {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    triangles = {{0, 11, 5}, {0, 5, 1},  {0, 1, 7},   {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                 {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                 {3, 8, 9},  {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    for (Vector3& p : positions) vec3Normalize(p);
    for (int32_t level = 0; level < subdivisions; level++) {
        std::map<std::pair<int32_t, int32_t>, int32_t> middles;
        auto middle = [&](int32_t a, int32_t b) {
            auto key = std::minmax(a, b);
            auto it = middles.find(key);
            if (it != middles.end()) return it->second;
            Vector3 m = vec3Add(positions[size_t(a)], positions[size_t(b)]);
            vec3Normalize(m);
            positions.push_back(m);
            return middles[key] = int32_t(positions.size()) - 1;
        };
        std::vector<Triangle> finer;
        for (const Triangle& f : triangles) {
            const int32_t ab = middle(f.a, f.b), bc = middle(f.b, f.c), ca = middle(f.c, f.a);
            finer.push_back({f.a, ab, ca});
            finer.push_back({f.b, bc, ab});
            finer.push_back({f.c, ca, bc});
            finer.push_back({ab, bc, ca});
        }
        triangles = std::move(finer);
    }
    for (Vector3& p : positions) vec3Scale(p, radius);
}
