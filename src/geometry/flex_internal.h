#pragma once
// What the FLEX files share: the small vector operations of the inner loops, inline (the
// geometry library's are out of line, and a call per operation costs more than the arithmetic),
// computed exactly as vec3Add, vec3Sub, vec3Dot and vertexSame are, so results do not change.
#include <cmath>  // sqrt

#include "geometry/flex.h"

inline Vector3 flexAdd(const Vector3& a, const Vector3& b) { return Vector3{a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 flexSub(const Vector3& a, const Vector3& b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float flexDot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float flexLength(const Vector3& v) { return std::sqrt(flexDot(v, v)); }
inline bool flexSame(const Vector3* p, int32_t i, int32_t j) {
    return i == j || (p[i].x == p[j].x && p[i].y == p[j].y && p[i].z == p[j].z);
}

// Whether v is the same vertex as a corner of t. The index tests come first: for a shared
// corner they answer without comparing positions, and the answer is the same either way.
inline bool flexSameCorner(const Vector3* p, int32_t v, const Triangle& t) {
    if (v == t.a || v == t.b || v == t.c) return true;
    return flexSame(p, v, t.a) || flexSame(p, v, t.b) || flexSame(p, v, t.c);
}

// flexEdgeEnds for the inner loops.
inline std::pair<int32_t, int32_t> flexEdgeEndsOf(const Triangle* faces, const EdgeEntry& edge, const Vector3* p) {
    const Triangle& a = faces[edge.faceA];
    const Triangle& b = faces[edge.faceB];
    const int o = flexSameCorner(p, a.a, b) ? 0 : 1;
    int u = 2;
    for (int k = o + 1; k <= 2; k++) {
        if (flexSameCorner(p, a[k], b)) {
            u = k;
            break;
        }
    }
    return {a[o], a[u]};
}
