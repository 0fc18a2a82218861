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
