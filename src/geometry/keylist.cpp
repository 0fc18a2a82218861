// Key list construction and evaluation.
#include "geometry/keylist.h"

void keyListInit(KeyList& list, uint32_t capacity) {
    list.capacity = capacity;
    list.count = 0;
    list.keys.assign(capacity, PathKey{});
}

void keyListAppend(KeyList& list, int32_t time, float tension, float x, float y, float z) {
    if (list.count >= list.capacity || list.count >= list.keys.size()) return;
    PathKey& k = list.keys[list.count++];
    k.time = time;
    k.tension = tension;
    k.value[0] = x;
    k.value[1] = y;
    k.value[2] = z;
}

// Tangents are per key index, not scaled by segment length: segments of different durations
// share the same tangent magnitudes.
void keyListTangents(KeyList& list) {
    if (list.count > 2) {
        for (uint32_t i = 1; i + 1 < list.count; i++) {
            PathKey& k = list.keys[i];
            for (int c = 0; c < 3; c++)
                k.tangent[c] = (list.keys[i + 1].value[c] - list.keys[i - 1].value[c]) * k.tension;
        }
    }
    if (list.count > 0) {
        for (int c = 0; c < 3; c++) {
            list.keys[0].tangent[c] = 0;
            list.keys[list.count - 1].tangent[c] = 0;
        }
    }
}

namespace {
// The position of t between two keys; times from files may lie far apart, so the differences
// are taken in 64 bits.
float keyListFraction(int32_t t, const PathKey& a, const PathKey& b) {
    return float(int64_t(t) - a.time) / float(int64_t(b.time) - a.time);
}

void keyListOut(const PathKey& k, float& x, float& y, float& z) {
    x = k.value[0];
    y = k.value[1];
    z = k.value[2];
}

// The shared start of both evaluators: empty, before the first key, one or two keys.
// Returns true when the outputs are settled.
bool keyListShortCases(const KeyList& list, int32_t t, float& x, float& y, float& z) {
    if (list.count == 0) return true;
    const PathKey& a = list.keys[0];
    if (t <= a.time || list.count == 1) { keyListOut(a, x, y, z); return true; }
    if (list.count == 2) {
        const PathKey& b = list.keys[1];
        if (t <= b.time) {
            float s = keyListFraction(t, a, b);
            x = a.value[0] + (b.value[0] - a.value[0]) * s;
            y = a.value[1] + (b.value[1] - a.value[1]) * s;
            z = a.value[2] + (b.value[2] - a.value[2]) * s;
        } else {
            keyListOut(b, x, y, z);
        }
        return true;
    }
    return false;
}

// First i with key[i].time <= t < key[i+1].time, or -1 when t is at or after the last key.
int keyListSegment(const KeyList& list, int32_t t) {
    for (uint32_t i = 0; i + 1 < list.count; i++)
        if (list.keys[i].time <= t && t < list.keys[i + 1].time) return int(i);
    return -1;
}
}  // namespace

namespace {

// The cases both evaluators share, then between(a, b, fraction) on the segment holding t.
template <typename Between>
void keyListEvaluate(const KeyList& list, int32_t t, float& x, float& y, float& z, Between between) {
    if (keyListShortCases(list, t, x, y, z)) return;
    const int i = keyListSegment(list, t);
    if (i < 0) {
        keyListOut(list.keys[list.count - 1], x, y, z);
        return;
    }
    const PathKey& a = list.keys[i];
    const PathKey& b = list.keys[i + 1];
    float out[3];
    between(a, b, keyListFraction(t, a, b), out);
    x = out[0];
    y = out[1];
    z = out[2];
}

}  // namespace

void keyListSpline(const KeyList& list, int32_t t, float& x, float& y, float& z) {
    keyListEvaluate(list, t, x, y, z, keyListHermite);
}

void keyListLinear(const KeyList& list, int32_t t, float& x, float& y, float& z) {
    keyListEvaluate(list, t, x, y, z, [](const PathKey& a, const PathKey& b, float s, float out[3]) {
        for (int k = 0; k < 3; k++) out[k] = a.value[k] + (b.value[k] - a.value[k]) * s;
    });
}
