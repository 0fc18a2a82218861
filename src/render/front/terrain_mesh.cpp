// The terrain mesh of one frame, built on the CPU: the quadtree over the height samples is refined
// near the camera and where the ground is rough, small nodes out of view are dropped, leaves are
// split where a neighbour is more than one level finer, and every leaf becomes a fan of up to
// eight triangles into the terrain's object.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/frame_stats.h"
#include "render/terrain.h"

namespace {

constexpr int32_t TERRAIN_LEVELS = 13;  // a 4096-sample edge has 12 levels of nodes
constexpr float DISTANCE_FACTOR[TERRAIN_MAX_DETAIL + 1] = {1.5f, 2.25f, 3.0f, 3.75f, 4.5f};
constexpr float ERROR_FACTOR = 1.0f;
constexpr float HEIGHT_UNIT = 0.003921568f;  // 1 / 255

// Scratch kept between frames so a frame does not allocate: the node map and the centres written
// into it (to reset them at the next build), and the leaves of each level for the balancing.
struct TerrainMeshState {
    std::vector<uint8_t> nodeMap;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> touched;
    std::vector<uint32_t> leaves[TERRAIN_LEVELS];
};

TerrainMeshState& meshState() {
    static TerrainMeshState state;
    return state;
}

struct Build {
    LodTerrain& terrain;
    SceneObject& object;
    TerrainMeshState& state;
    uint8_t* map;
    int32_t width, height, widthMask, heightMask, widthShift;
    float eyeX, eyeY, eyeZ;
    float distanceFactor;
    float invWidth, invHeight;
    double clip[16];  // projection x modelview, column order
    double viewport[4];
    TerrainMeshStats stats;
};

void mark(Build& b, uint32_t index, uint8_t value) {
    if (b.map[index] == TERRAIN_NODE_UNSEEN) b.state.touched.push_back(index);
    b.map[index] = value;
}

void markLeaf(Build& b, uint32_t index, int32_t level) {
    mark(b, index, TERRAIN_NODE_LEAF);
    b.state.leaves[level].push_back(index);
}

// The eight corners of a node's box (full height range) against the view, as gluProject would
// place them: culled when all eight lie beyond one of the six limits.
bool outOfView(const Build& b, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    const LodTerrain& t = b.terrain;
    const double xs[2] = {(double(x - dx) * b.invWidth - 0.5) * t.sizeX, (double(x + dx) * b.invWidth - 0.5) * t.sizeX};
    const double ys[2] = {(double(y - dy) * b.invHeight - 0.5) * t.sizeY,
                          (double(y + dy) * b.invHeight - 0.5) * t.sizeY};
    const double zs[2] = {0.0, t.heightScale};
    ViewLimitCount limits;
    const double* m = b.clip;
    for (int32_t c = 0; c < 8; c++) {
        const double px = xs[(c >> 1) & 1], py = ys[(c >> 2) & 1], pz = zs[c & 1];
        const double w = m[3] * px + m[7] * py + m[11] * pz + m[15];
        if (w == 0.0) {
            limits.addUnprojected();
            continue;
        }
        const double nx = (m[0] * px + m[4] * py + m[8] * pz + m[12]) / w;
        const double ny = (m[1] * px + m[5] * py + m[9] * pz + m[13]) / w;
        const double nz = (m[2] * px + m[6] * py + m[10] * pz + m[14]) / w;
        const double winX = b.viewport[0] + (nx * 0.5 + 0.5) * b.viewport[2];
        const double winY = b.viewport[1] + (ny * 0.5 + 0.5) * b.viewport[3];
        const double winZ = nz * 0.5 + 0.5;
        limits.add(winX, winY, winZ, b.viewport[2], b.viewport[3]);
    }
    return limits.outOfView();
}

void refine(Build& b, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t level) {
    const uint32_t index = uint32_t(y) * uint32_t(b.width) + uint32_t(x);
    if (dx == 1 || dy == 1) {
        markLeaf(b, index, level);
        return;
    }
    const LodTerrain& t = b.terrain;
    const float ddx = b.eyeX - (float(x) * b.invWidth - 0.5f) * t.sizeX;
    const float ddy = b.eyeY - (float(y) * b.invHeight - 0.5f) * t.sizeY;
    const float s = float(2 * dx);
    const float e = std::max(float(t.lodMap[index]) * ERROR_FACTOR / s, 1.0f);
    const float ratio = std::sqrt(ddx * ddx + ddy * ddy + b.eyeZ * b.eyeZ) / (b.distanceFactor * s * e);
    if (ratio > 1) {
        markLeaf(b, index, level);
        return;
    }
    if (dx < b.width / 8 && dy < b.height / 8 && dx >= 3 && dy >= 3 && outOfView(b, x, y, dx, dy)) {
        mark(b, index, TERRAIN_NODE_CULLED);
        return;
    }
    mark(b, index, TERRAIN_NODE_REFINED);
    const int32_t hx = dx / 2, hy = dy / 2;
    refine(b, x - hx, y - hy, hx, hy, level + 1);
    refine(b, x - hx, y + hy, hx, hy, level + 1);
    refine(b, x + hx, y + hy, hx, hy, level + 1);
    refine(b, x + hx, y - hy, hx, hy, level + 1);
}

// Centre of the node of the given level that holds sample coordinate c (half size half).
int32_t ancestorCentre(int32_t c, int32_t half) { return (c / (4 * half)) * (4 * half) + 2 * half; }

// Makes the node at (qx, qy) of level qLevel part of the tree: the leaf that covers it is split,
// and the child holding it again, until the node itself is a leaf. Nothing when the covering node
// was culled (no ground is drawn there).
void splitDownTo(Build& b, int32_t qx, int32_t qy, int32_t qLevel) {
    int32_t xs[TERRAIN_LEVELS], ys[TERRAIN_LEVELS];
    int32_t level = qLevel, x = qx, y = qy;
    xs[level] = x, ys[level] = y;
    while (level > 0 && b.map[uint32_t(y) * b.width + x] == TERRAIN_NODE_UNSEEN) {
        const int32_t hx = b.width >> (level + 1), hy = b.height >> (level + 1);
        x = ancestorCentre(x, hx), y = ancestorCentre(y, hy);
        level--;
        xs[level] = x, ys[level] = y;
    }
    if (b.map[uint32_t(y) * b.width + x] != TERRAIN_NODE_LEAF) return;
    for (; level < qLevel; level++) {
        const int32_t cx = xs[level], cy = ys[level];
        const int32_t hx = b.width >> (level + 2), hy = b.height >> (level + 2);
        mark(b, uint32_t(cy) * b.width + cx, TERRAIN_NODE_SPLIT);
        b.stats.forcedSplits++;
        markLeaf(b, uint32_t(cy - hy) * b.width + (cx - hx), level + 1);
        markLeaf(b, uint32_t(cy + hy) * b.width + (cx - hx), level + 1);
        markLeaf(b, uint32_t(cy + hy) * b.width + (cx + hx), level + 1);
        markLeaf(b, uint32_t(cy - hy) * b.width + (cx + hx), level + 1);
    }
}

// Restricts the tree so that leaves sharing an edge differ by at most one level, the most the
// fans can join without cracks. Deepest leaves first: a leaf needs the node of its parent's level
// across each of its two outer sides to be in the tree; splits only make leaves of shallower
// levels, which are checked after. Sides on the terrain's border have no ground beyond.
void balance(Build& b, int32_t deepest) {
    for (int32_t level = deepest; level >= 2; level--) {
        const int32_t hx = b.width >> (level + 1), hy = b.height >> (level + 1);
        std::vector<uint32_t>& list = b.state.leaves[level];
        for (size_t i = 0; i < list.size(); i++) {
            const uint32_t index = list[i];
            if (b.map[index] != TERRAIN_NODE_LEAF) continue;
            const int32_t x = int32_t(index & uint32_t(b.widthMask)), y = int32_t(index >> b.widthShift);
            const int32_t px = ancestorCentre(x, hx), py = ancestorCentre(y, hy);
            const int32_t qx = x < px ? px - 4 * hx : px + 4 * hx;
            const int32_t qy = y < py ? py - 4 * hy : py + 4 * hy;
            if (qx >= 0 && qx < b.width && b.map[uint32_t(py) * b.width + qx] == TERRAIN_NODE_UNSEEN)
                splitDownTo(b, qx, py, level - 1);
            if (qy >= 0 && qy < b.height && b.map[uint32_t(qy) * b.width + px] == TERRAIN_NODE_UNSEEN)
                splitDownTo(b, px, qy, level - 1);
        }
    }
}

// Arrays of the object grow in steps and never shrink; new normals point up.
void reserveMesh(LodTerrain& t, SceneObject& o) {
    if (o.vertexCount + 10 >= t.vertexCapacity) t.vertexCapacity += TERRAIN_ARRAY_STEP;
    if (o.faceCount + 10 >= t.triangleCapacity) t.triangleCapacity += TERRAIN_ARRAY_STEP;
    if (o.positions.size() < size_t(t.vertexCapacity)) o.positions.resize(size_t(t.vertexCapacity));
    if (o.texCoords.size() < size_t(t.vertexCapacity)) o.texCoords.resize(size_t(t.vertexCapacity));
    if (o.normals.size() < size_t(t.vertexCapacity)) o.normals.resize(size_t(t.vertexCapacity), Vector3{0, 0, 1});
    if (o.triangles.size() < size_t(t.triangleCapacity)) o.triangles.resize(size_t(t.triangleCapacity));
}

void putVertex(Build& b, int32_t slot, int32_t x, int32_t y) {
    const LodTerrain& t = b.terrain;
    SceneObject& o = b.object;
    const float h = float(t.heights[uint32_t(y & b.heightMask) * b.width + (x & b.widthMask)]);
    const float u = float(x) * b.invWidth, v = float(y) * b.invHeight;
    o.positions[slot] = Vector3{(u - 0.5f) * t.sizeX, (v - 0.5f) * t.sizeY, h * HEIGHT_UNIT * t.heightScale};
    o.texCoords[slot] = TexCoord2{u, v};
}

uint8_t nodeAt(const Build& b, int32_t x, int32_t y) {
    return b.map[uint32_t(y & b.heightMask) * b.width + (x & b.widthMask)];
}

void emitLeaf(Build& b, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    SceneObject& o = b.object;
    if (o.vertexCount + 9 > TERRAIN_MAX_VERTICES) {
        b.stats.droppedLeaves++;
        return;
    }
    reserveMesh(b.terrain, o);
    const int32_t c = o.vertexCount;
    putVertex(b, c, x, y);
    putVertex(b, c + 1, x - dx, y - dy);
    putVertex(b, c + 2, x, y - dy);
    putVertex(b, c + 3, x + dx, y - dy);
    putVertex(b, c + 4, x + dx, y);
    putVertex(b, c + 5, x + dx, y + dy);
    putVertex(b, c + 6, x, y + dy);
    putVertex(b, c + 7, x - dx, y + dy);
    putVertex(b, c + 8, x - dx, y);
    o.vertexCount += 9;
    // Side k runs from corner 2k+1 over midpoint 2k+2 to corner 2k+3; a coarser neighbour (its
    // node of this size never visited) has no vertex at the midpoint, so the side is one triangle.
    const bool coarser[4] = {nodeAt(b, x, y - 2 * dy) == TERRAIN_NODE_UNSEEN,
                             nodeAt(b, x + 2 * dx, y) == TERRAIN_NODE_UNSEEN,
                             nodeAt(b, x, y + 2 * dy) == TERRAIN_NODE_UNSEEN,
                             nodeAt(b, x - 2 * dx, y) == TERRAIN_NODE_UNSEEN};
    Triangle* tri = o.triangles.data() + o.faceCount;
    int32_t n = 0;
    for (int32_t k = 0; k < 4; k++) {
        const int32_t first = c + 2 * k + 1, middle = c + 2 * k + 2, last = k == 3 ? c + 1 : c + 2 * k + 3;
        if (coarser[k]) {
            tri[n++] = Triangle{c, first, last};
        } else {
            tri[n++] = Triangle{c, first, middle};
            tri[n++] = Triangle{c, middle, last};
        }
    }
    o.faceCount += n;
    b.stats.leaves++;
}

void recordInstance(Build& b, uint32_t index, int32_t x, int32_t y) {
    const uint8_t k = b.terrain.scatterMap[index];
    if (k == 0) return;
    LodTerrain& t = b.terrain;
    if (t.instanceCount >= TERRAIN_MAX_INSTANCES) {
        b.stats.droppedInstances++;
        return;
    }
    const float h = float(t.heights[index]);
    TerrainInstance& in = t.instances[t.instanceCount++];
    in.object = k - 1;
    in.angle = h * 1.4f;
    in.position = Vector3{(float(x) * b.invWidth - 0.5f) * t.sizeX, (float(y) * b.invHeight - 0.5f) * t.sizeY,
                          h * HEIGHT_UNIT * t.heightScale};
}

void emit(Build& b, int32_t x, int32_t y, int32_t dx, int32_t dy) {
    const uint32_t index = uint32_t(y) * uint32_t(b.width) + uint32_t(x);
    const uint8_t value = b.map[index];
    if (value == TERRAIN_NODE_LEAF) {
        emitLeaf(b, x, y, dx, dy);
    } else if (value == TERRAIN_NODE_REFINED || value == TERRAIN_NODE_SPLIT) {
        if (value == TERRAIN_NODE_REFINED) recordInstance(b, index, x, y);  // only where refinement put a node
        const int32_t hx = dx / 2, hy = dy / 2;
        emit(b, x - hx, y - hy, hx, hy);
        emit(b, x - hx, y + hy, hx, hy);
        emit(b, x + hx, y + hy, hx, hy);
        emit(b, x + hx, y - hy, hx, hy);
    }
}

// A clean node map of the terrain's size: only what the last build wrote is reset.
uint8_t* freshNodeMap(TerrainMeshState& s, int32_t width, int32_t height) {
    if (s.width != width || s.height != height) {
        s.nodeMap.assign(size_t(width) * size_t(height), TERRAIN_NODE_UNSEEN);
        s.width = width, s.height = height;
    } else {
        for (uint32_t i : s.touched) s.nodeMap[i] = TERRAIN_NODE_UNSEEN;
    }
    s.touched.clear();
    for (std::vector<uint32_t>& l : s.leaves) l.clear();
    return s.nodeMap.data();
}

bool buildable(const LodTerrain& t) {
    auto powerOfTwo = [](int32_t n) { return n >= 2 && n <= TERRAIN_MAX_EDGE && (n & (n - 1)) == 0; };
    const size_t samples = size_t(std::max(t.width, 0)) * size_t(std::max(t.height, 0));
    return powerOfTwo(t.width) && powerOfTwo(t.height) && t.heights.size() >= samples && t.lodMap.size() >= samples &&
           t.scatterMap.size() >= samples;
}

}  // namespace

TerrainMeshStats buildTerrainMesh(LodTerrain& terrain, SceneObject& object, const Vector3& eye,
                                  const ViewMatrices& view) {
    object.vertexCount = 0;
    object.faceCount = 0;
    terrain.instanceCount = 0;
    terrain.instancesDropped = 0;
    if (!buildable(terrain)) return {};
    TerrainMeshState& state = meshState();
    Build b{terrain, object, state, freshNodeMap(state, terrain.width, terrain.height), terrain.width, terrain.height,
            terrain.width - 1, terrain.height - 1, 0, eye.x, eye.y, eye.z,
            DISTANCE_FACTOR[std::clamp(terrain.detailLevel, 0, TERRAIN_MAX_DETAIL)], 1.0f / float(terrain.width),
            1.0f / float(terrain.height), {}, {}, {}};
    while ((1 << b.widthShift) < terrain.width) b.widthShift++;
    for (int32_t col = 0; col < 4; col++)
        for (int32_t row = 0; row < 4; row++) {
            double sum = 0;
            for (int32_t k = 0; k < 4; k++) sum += view.projection[k * 4 + row] * view.modelview[col * 4 + k];
            b.clip[col * 4 + row] = sum;
        }
    for (int32_t k = 0; k < 4; k++) b.viewport[k] = view.viewport[k];

    reserveMesh(terrain, object);
    const int32_t rootX = terrain.width / 2, rootY = terrain.height / 2;
    refine(b, rootX, rootY, rootX, rootY, 0);
    int32_t deepest = 0;
    while ((terrain.width >> (deepest + 1)) > 1 && (terrain.height >> (deepest + 1)) > 1) deepest++;
    balance(b, deepest);
    emit(b, rootX, rootY, rootX, rootY);

    terrain.instancesDropped = b.stats.droppedInstances;
    renderCapDropped(RenderCap::TerrainInstances, b.stats.droppedInstances);
    renderCapDropped(RenderCap::TerrainLeaves, b.stats.droppedLeaves);
    return b.stats;
}

const uint8_t* terrainNodeMap() { return meshState().nodeMap.data(); }

void terrainMeshReset() { meshState() = TerrainMeshState{}; }
