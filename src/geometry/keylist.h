#pragma once
// Key lists: the one animation-curve type. Fixed capacity, keys appended in ascending time,
// evaluated linearly or as a cubic Hermite spline with per-index Catmull-Rom tangents.
#include <cstdint>
#include <vector>

struct PathKey {
    int32_t time = 0;
    float tension = 0.5f;
    float value[3] = {0, 0, 0};
    float tangent[3] = {0, 0, 0};
};

struct KeyList {
    uint32_t capacity = 0;
    uint32_t count = 0;
    std::vector<PathKey> keys;  // capacity slots
};

void keyListInit(KeyList& list, uint32_t capacity);
void keyListAppend(KeyList& list, int32_t time, float tension, float x, float y, float z);
void keyListTangents(KeyList& list);
void keyListSpline(const KeyList& list, int32_t t, float& x, float& y, float& z);
void keyListLinear(const KeyList& list, int32_t t, float& x, float& y, float& z);

// The cubic Hermite point at fraction s between keys a and b: what keyListSpline returns inside
// a segment, for callers that walk a segment themselves.
inline void keyListHermite(const PathKey& a, const PathKey& b, float s, float out[3]) {
    const float s2 = s * s, s3 = s2 * s;
    const float h1 = 2 * s3 - 3 * s2 + 1, h2 = -2 * s3 + 3 * s2, h3 = s3 - 2 * s2 + s, h4 = s3 - s2;
    for (int c = 0; c < 3; c++) out[c] = h1 * a.value[c] + h2 * b.value[c] + h3 * a.tangent[c] + h4 * b.tangent[c];
}
