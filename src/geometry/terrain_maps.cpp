// The two maps of a terrain built while loading: the error of every quadtree node, and where the
// scattered objects stand.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "geometry/vecmath.h"  // randomInt
#include "geometry/lod_terrain.h"

namespace {

struct HeightField {
    const uint8_t* heights;
    int32_t width, height;
    // The tiling height field: coordinates wrap at the border.
    int32_t at(int32_t x, int32_t y) const { return heights[(y & (height - 1)) * width + (x & (width - 1))]; }
};

// How far the middle height lies from the straight line between the two ends: 10 and 21 average to
// 15, so a middle of 18 gives 3. With byte heights it is at most 255.
int32_t edgeError(int32_t endA, int32_t endB, int32_t middle) { return std::abs((endA + endB) / 2 - middle); }

// (x, y) is the node's centre and dx, dy its half size. The largest error among the four edge
// midpoints is stored at the centre; errors of smaller nodes are not carried up. On a width of 8
// the centres lie at 4, then 2 and 6, then 1, 3, 5 and 7. Entries that are no node's centre are
// not written.
void lodNode(const HeightField& h, uint8_t* lodMap, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    const int32_t upper = edgeError(h.at(x - dx, y - dy), h.at(x + dx, y - dy), h.at(x, y - dy));
    const int32_t right = edgeError(h.at(x + dx, y + dy), h.at(x + dx, y - dy), h.at(x + dx, y));
    const int32_t lower = edgeError(h.at(x - dx, y + dy), h.at(x + dx, y + dy), h.at(x, y + dy));
    const int32_t left = edgeError(h.at(x - dx, y - dy), h.at(x - dx, y + dy), h.at(x - dx, y));
    lodMap[y * h.width + x] = uint8_t(std::max(std::max(upper, right), std::max(lower, left)));
    if (dx == 1 || dy == 1) return;
    const int32_t hx = dx / 2, hy = dy / 2;
    lodNode(h, lodMap, x - hx, y - hy, hx, hy);
    lodNode(h, lodMap, x - hx, y + hy, hx, hy);
    lodNode(h, lodMap, x + hx, y + hy, hx, hy);
    lodNode(h, lodMap, x + hx, y - hy, hx, hy);
}

struct ScatterWalk {
    const uint8_t* lodMap;
    uint8_t* scatterMap;
    int32_t width, minHalfSize, shift, objectCount;
};

void scatterNode(const ScatterWalk& w, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    const int32_t i = y * w.width + x;
    // With shift 3 an error must reach 16 to qualify (16 >> 3 is 2), and two in three of those
    // draw a number from 0 to objectCount, 0 being the same as the cleared map. Draws follow the
    // walk, so reordering the children changes which objects appear where.
    if ((w.lodMap[i] >> w.shift) > 1 && randomInt(3) > 0) w.scatterMap[i] = uint8_t(randomInt(w.objectCount + 1));
    // Nodes of half size 1 are the smallest the quadtree has.
    if (w.minHalfSize >= dx || w.minHalfSize >= dy || dx == 1 || dy == 1) return;
    const int32_t hx = dx / 2, hy = dy / 2;
    scatterNode(w, x - hx, y - hy, hx, hy);
    scatterNode(w, x - hx, y + hy, hx, hy);
    scatterNode(w, x + hx, y + hy, hx, hy);
    scatterNode(w, x + hx, y - hy, hx, hy);
}

// HeightField::at wraps by masking, which needs powers of two. An edge of 1 is refused because its
// half size of 0 would never meet the dx == 1 stop of the recursion.
bool usableSize(int32_t width, int32_t height) {
    auto powerOfTwo = [](int32_t n) { return n >= 2 && n <= TERRAIN_MAX_EDGE && (n & (n - 1)) == 0; };
    return powerOfTwo(width) && powerOfTwo(height);
}

}  // namespace

void buildTerrainLodMap(const uint8_t* heights, uint8_t* lodMap, int32_t width, int32_t height) {
    if (!usableSize(width, height)) return;
    lodNode(HeightField{heights, width, height}, lodMap, width / 2, height / 2, width / 2, height / 2);
}

void buildTerrainScatterMap(const uint8_t* lodMap, uint8_t* scatterMap, int32_t width, int32_t height,
                            int32_t minHalfSize, int32_t shift, int32_t objectCount) {
    if (!usableSize(width, height)) return;
    // Cleared before the object count is looked at, so a count of 0 yields an empty map, while an
    // unusable size leaves the map untouched.
    std::memset(scatterMap, 0, size_t(width) * size_t(height));
    if (objectCount <= 0) return;
    // A byte names at most 255 objects; a shift of 8 or more leaves no error above 1.
    const ScatterWalk w{lodMap, scatterMap, width, minHalfSize, std::clamp(shift, 0, 8), std::min(objectCount, 255)};
    scatterNode(w, width / 2, height / 2, width / 2, height / 2);
}
