// The terrain's maps and its per-frame mesh, built on the CPU from small hand-made and random
// height fields: errors, scatter placement, refinement by distance, view culling, fans, growth of
// the arrays, and that neighbouring fans always meet without T-junctions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>

#include "render/frame_stats.h"
#include "render/terrain.h"

namespace {

// Builds a terrain record ready for buildTerrainMesh. The heights are row-major and must hold w *
// h samples, because the error map is worked out from them here. The scatter map stays zero, so no
// instances are recorded until a test writes to it.
LodTerrain makeTerrain(int32_t w, int32_t h, std::vector<uint8_t> heights, float size = 0, float heightScale = 2,
                       int32_t detail = 2) {
    LodTerrain t;
    t.width = w, t.height = h;
    t.detailLevel = detail;
    t.heights = std::move(heights);
    t.lodMap.assign(size_t(w * h), 0);
    t.scatterMap.assign(size_t(w * h), 0);
    t.sizeX = size ? size : float(w);  // by default a world unit per sample, centred
    // Keeps samples square in world units: 128 x 64 samples with size 80 give 80 by 80 * 64 / 128
    // = 40.
    t.sizeY = size ? size * h / w : float(h);
    t.heightScale = heightScale;
    // Has to follow the move into t.heights and the sizing of lodMap, since it works through raw
    // pointers into both.
    buildTerrainLodMap(t.heights.data(), t.lodMap.data(), w, h);
    return t;
}

// The phases and the noise both come from the caller's generator, so a fixed seed gives the same
// terrain each run, and a second call with the same generator gives a different one.
std::vector<uint8_t> randomHeights(int32_t w, int32_t h, std::mt19937& rng) {
    // Smooth-ish hills with some rough patches, so that errors vary from node to node.
    std::vector<uint8_t> v(size_t(w * h));
    std::uniform_real_distribution<float> phase(0, 6.28f);
    const float a = phase(rng), b = phase(rng);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            float z = 100 + 60 * std::sin(x * 6.28f / w + a) * std::cos(y * 6.28f / h * 2 + b);
            // Picks diagonal bands of 8 x 8 patches and adds 0 to 59 to each sample in them.
            // Sample (16, 24) is in patch (2, 3), whose sum 5 divides by 5, so it is rough.
            if ((x / 8 + y / 8) % 5 == 0) z += float(rng() % 60);
            // The hills span 40 to 160 and the noise adds at most 59, so values fit a byte
            // already. The clamp matters if those figures change, as converting an out-of-range
            // float to uint8_t is undefined.
            v[size_t(y * w + x)] = uint8_t(std::clamp(z, 0.0f, 255.0f));
        }
    return v;
}

// A view that sees the whole terrain: x and y scaled to within half the viewport, heights to
// within the depth range.
ViewMatrices wholeView(const LodTerrain& t) {
    // Sets just the three scales and the viewport size; the other entries keep the values
    // ViewMatrices starts with. World x runs from -sizeX / 2 to sizeX / 2, so its scale gives -0.5
    // to 0.5, half the clip range.
    ViewMatrices v;
    v.projection[0] = 1.0 / t.sizeX;
    v.projection[5] = 1.0 / t.sizeY;
    // The added 1 keeps the largest height just under 0.5 in depth and avoids a division by zero
    // for a height scale of 0.
    v.projection[10] = 0.5 / (t.heightScale + 1);
    v.viewport[2] = v.viewport[3] = 100;
    return v;
}

// gluPerspective and gluLookAt as matrices.
ViewMatrices lookAt(const Vector3& eye, const Vector3& centre, int32_t width = 320, int32_t height = 240) {
    // Matrices are column-major, as OpenGL has them. The centre must differ from the eye in x or
    // y: looking straight up or down makes the side vector zero, and its normalisation divides by
    // zero.
    ViewMatrices v;
    const double fovy = 45.0 * 3.14159265358979 / 180.0, aspect = 1.3333, zNear = 1, zFar = 50;
    const double f = 1.0 / std::tan(fovy / 2);
    std::fill(v.projection, v.projection + 16, 0.0);
    v.projection[0] = f / aspect;
    v.projection[5] = f;
    v.projection[10] = (zFar + zNear) / (zNear - zFar);
    // Makes clip w the negated eye-space z, so it is positive in front of the camera. inView
    // relies on that sign.
    v.projection[11] = -1;
    v.projection[14] = 2 * zFar * zNear / (zNear - zFar);
    double F[3] = {centre.x - eye.x, centre.y - eye.y, centre.z - eye.z};
    double n = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
    for (double& c : F) c /= n;
    double s[3] = {F[1] * 1 - F[2] * 0, F[2] * 0 - F[0] * 1, 0};  // F x (0, 0, 1)
    n = std::sqrt(s[0] * s[0] + s[1] * s[1]);
    s[0] /= n, s[1] /= n;
    // Needs no normalising, because s and F are already unit vectors at right angles.
    const double u[3] = {s[1] * F[2] - s[2] * F[1], s[2] * F[0] - s[0] * F[2], s[0] * F[1] - s[1] * F[0]};
    double* m = v.modelview;
    m[0] = s[0], m[4] = s[1], m[8] = s[2];
    m[1] = u[0], m[5] = u[1], m[9] = u[2];
    m[2] = -F[0], m[6] = -F[1], m[10] = -F[2];
    m[3] = m[7] = m[11] = 0;
    // The translation is the eye rotated and negated, which puts the eye at the origin. The third
    // row holds -F, so its term in m[14] comes out positive.
    m[12] = -(s[0] * eye.x + s[1] * eye.y + s[2] * eye.z);
    m[13] = -(u[0] * eye.x + u[1] * eye.y + u[2] * eye.z);
    m[14] = F[0] * eye.x + F[1] * eye.y + F[2] * eye.z;
    m[15] = 1;
    v.viewport[2] = width, v.viewport[3] = height;
    return v;
}

// Where a world point lands in the window, and whether it is inside the viewport and depth range.
bool inView(const ViewMatrices& v, double x, double y, double z) {
    double eye[4], clip[4];
    for (int r = 0; r < 4; r++) eye[r] = v.modelview[r] * x + v.modelview[4 + r] * y + v.modelview[8 + r] * z + v.modelview[12 + r];
    for (int r = 0; r < 4; r++)
        clip[r] = v.projection[r] * eye[0] + v.projection[4 + r] * eye[1] + v.projection[8 + r] * eye[2] +
                  v.projection[12 + r] * eye[3];
    // Points at or behind the eye plane have no valid projection. Dividing by a negative w would
    // mirror them back into the window, so they are turned away first.
    if (clip[3] <= 0) return false;
    // Takes the viewport's origin as 0, 0. Normalised -1 lands on 0 and +1 on the full width,
    // which the half-open test below leaves out.
    const double wx = (clip[0] / clip[3] * 0.5 + 0.5) * v.viewport[2], wy = (clip[1] / clip[3] * 0.5 + 0.5) * v.viewport[3];
    const double wz = clip[2] / clip[3] * 0.5 + 0.5;
    return wx >= 0 && wx < v.viewport[2] && wy >= 0 && wy < v.viewport[3] && wz >= 0 && wz <= 1;
}

// Sample coordinates of emitted vertex i (from its unwrapped texture coordinate).
std::pair<int32_t, int32_t> sampleOf(const LodTerrain& t, const SceneObject& o, int32_t i) {
    // Rounding undoes the float error of the stored quotient. Results run from 0 to the width
    // inclusive: on 64 samples u = 1 gives 64, not 0, so opposite borders stay apart.
    return {int32_t(std::lround(o.texCoords[i].u * t.width)), int32_t(std::lround(o.texCoords[i].v * t.height))};
}

// A 4 x 4 field and the errors it should give. Indices are y * 4 + x: 10 is the root's centre (2,
// 2), and 5, 7, 13 and 15 are its four children.
struct LodCase {
    const char* what;
    std::vector<uint8_t> heights;                // 4 x 4
    // Indices left out are not node centres and must keep the value the map had before the call.
    std::map<int, int> expected;                 // centre index -> error
};

TEST(TerrainLodMap, HandMadeFields) {
    // In the third field the root compares 70 with its corners' 10, giving 60. Child 5 has corners
    // 10, 30, 70 and 0: its left edge averages 40 against a middle of 0, hence 40. The diagonal
    // from 30 to 70 would give 50, so the centre is not measured. The first field's root stays 0
    // above children of 100, so errors are not passed up.
    const LodCase cases[] = {
        {"one bump on the top row touches the two nodes whose edges meet it across the wrap",
         {0, 100, 0, 0, /**/ 0, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 0, 0, 0, 0},
         {{10, 0}, {5, 100}, {13, 100}, {15, 0}, {7, 0}}},
        {"halves are taken with integer division",
         {3, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 0, 0, 0, 0, /**/ 0, 0, 0, 0},
         {{10, 3}, {5, 1}, {13, 1}, {15, 1}, {7, 1}}},
        {"the root's edges are its corners against the middles of the wrapped sides",
         {10, 0, 30, 0, /**/ 0, 0, 0, 0, /**/ 70, 0, 0, 0, /**/ 0, 0, 0, 0},
         {{10, 60}, {5, 40}, {13, 40}, {15, 40}, {7, 40}}},
    };
    for (const LodCase& c : cases) {
        // 222 is not an expected error in these cases, so an entry written by mistake shows up.
        std::vector<uint8_t> lod(16, 222);
        buildTerrainLodMap(c.heights.data(), lod.data(), 4, 4);
        for (int i = 0; i < 16; i++) {
            auto e = c.expected.find(i);
            EXPECT_EQ(int(lod[i]), e == c.expected.end() ? 222 : e->second) << c.what << ", index " << i;
        }
    }
}

TEST(TerrainScatterMap, OnlyRoughNodesAboveTheSmallestSizeGetObjects) {
    // The scatter map starts at 9 so that the zero sum below proves the call clears old contents.
    std::vector<uint8_t> lod(64 * 64, 0), scatter(64 * 64, 9);
    buildTerrainScatterMap(lod.data(), scatter.data(), 64, 64, 4, 0, 3);
    EXPECT_EQ(std::accumulate(scatter.begin(), scatter.end(), 0), 0) << "smooth ground: nothing, and cleared";

    lod.assign(64 * 64, 255);
    std::srand(7);
    buildTerrainScatterMap(lod.data(), scatter.data(), 64, 64, 4, 6, 3);  // 255 >> 6 = 3 > 1
    int placed = 0;
    for (int32_t i = 0; i < 64 * 64; i++) {
        if (!scatter[i]) continue;
        placed++;
        EXPECT_LE(scatter[i], 3);
        const int32_t x = i % 64, y = i / 64;
        // x & -x keeps the lowest set bit: 48 gives 16, and 48 is 3 * 16. Row or column 0 gives 0
        // and fails the size check below.
        const int32_t half = x & -x;  // a node centre is an odd multiple of its half size
        EXPECT_EQ(y & -y, half);
        EXPECT_GE(half, 4) << "no node below the smallest half size";
    }
    // Without this an empty map would pass the loop. Half sizes 32, 16, 8 and 4 offer 1 + 4 + 16 +
    // 64 = 85 possible nodes.
    EXPECT_GT(placed, 10);
    std::vector<uint8_t> none(64 * 64, 0);
    buildTerrainScatterMap(lod.data(), none.data(), 64, 64, 4, 7, 3);  // 255 >> 7 = 1: not above 1
    EXPECT_EQ(std::accumulate(none.begin(), none.end(), 0), 0);
}

TEST(TerrainMesh, FarCameraDrawsTheWholeTerrainAsOneFan) {
    std::vector<uint8_t> heights(16, 0);
    heights[0] = 255, heights[2 * 4 + 2] = 51;
    LodTerrain t = makeTerrain(4, 4, heights, 8, 5);
    SceneObject o;
    // The root's error is large here, 255 at the corners against 0 at the side middles, so it is
    // the camera's distance that keeps it whole.
    const TerrainMeshStats stats = buildTerrainMesh(t, o, {0, 0, 1e6f}, wholeView(t));
    EXPECT_EQ(stats.leaves, 1);
    ASSERT_EQ(o.vertexCount, 9);
    ASSERT_EQ(o.faceCount, 8);
    // Vertex 0 is the centre and 1 to 8 go round the border, so the last triangle closes the fan
    // by returning to vertex 1.
    const int32_t expected[8][3] = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5},
                                    {0, 5, 6}, {0, 6, 7}, {0, 7, 8}, {0, 8, 1}};
    for (int f = 0; f < 8; f++) {
        EXPECT_EQ(o.triangles[f].a, expected[f][0]);
        EXPECT_EQ(o.triangles[f].b, expected[f][1]);
        EXPECT_EQ(o.triangles[f].c, expected[f][2]);
    }
    EXPECT_FLOAT_EQ(o.positions[0].z, 1.0f);  // 51 of 255 at height scale 5
    // Column 0 of 4 is at (0 / 4 - 0.5) * 8 = -4, and column 4 at +4.
    EXPECT_FLOAT_EQ(o.positions[1].x, -4);
    EXPECT_FLOAT_EQ(o.positions[3].x, 4);
    EXPECT_FLOAT_EQ(o.positions[3].z, 5);  // (4, 0) wraps onto sample (0, 0)
    EXPECT_FLOAT_EQ(o.texCoords[3].u, 1);  // but its texture coordinate does not
    EXPECT_FLOAT_EQ(o.texCoords[5].v, 1);
    for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(o.normals[i].z, 1);
}

// Walks the node map from the root and calls visit for every node it reaches.
template <typename Visit>
void walkNodes(const LodTerrain& t, Visit visit) {
    // The map is fetched without naming a terrain, so the walk belongs right after building the
    // mesh of this same t, whose width is used to index it.
    const uint8_t* map = terrainNodeMap();
    struct Walk {
        const LodTerrain& t;
        const uint8_t* map;
        Visit& visit;
        void node(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t level) {
            const uint8_t value = map[y * t.width + x];
            visit(x, y, dx, dy, level, value);
            // Leaves, culled and unseen nodes end the descent; entries beneath them are not read.
            if (value != TERRAIN_NODE_REFINED && value != TERRAIN_NODE_SPLIT) return;
            // Children lie half the half size away: (32, 32) with half 32 leads to 16 and 48 with
            // half 16. At half size 1 the step becomes 0 and the node would visit itself without
            // end, so such a node must not be marked refined or split.
            node(x - dx / 2, y - dy / 2, dx / 2, dy / 2, level + 1);
            node(x - dx / 2, y + dy / 2, dx / 2, dy / 2, level + 1);
            node(x + dx / 2, y + dy / 2, dx / 2, dy / 2, level + 1);
            node(x + dx / 2, y - dy / 2, dx / 2, dy / 2, level + 1);
        }
    } walk{t, map, visit};
    walk.node(t.width / 2, t.height / 2, t.width / 2, t.height / 2, 0);
}

TEST(TerrainMesh, FlatGroundIsRefinedByDistanceAlone) {
    LodTerrain t = makeTerrain(64, 64, std::vector<uint8_t>(64 * 64, 0), 16);
    const Vector3 eye{1.3f, -2.1f, 0.7f};
    SceneObject o;
    const TerrainMeshStats stats = buildTerrainMesh(t, o, eye, wholeView(t));
    EXPECT_EQ(stats.forcedSplits, 0);
    int refined = 0, leaves = 0;
    walkNodes(t, [&](int32_t x, int32_t y, int32_t dx, int32_t, int32_t, uint8_t value) {
        ASSERT_NE(value, TERRAIN_NODE_UNSEEN);
        ASSERT_NE(value, TERRAIN_NODE_CULLED);
        const float wx = (x / 64.0f - 0.5f) * 16, wy = (y / 64.0f - 0.5f) * 16;
        const float d = std::sqrt((eye.x - wx) * (eye.x - wx) + (eye.y - wy) * (eye.y - wy) + eye.z * eye.z);
        // The distance is in world units but dx is in samples. Half size 4 refines within 24
        // units, which covers this 16-unit terrain from this eye, while half size 2 stops at 12,
        // so both outcomes occur. Half size 1 cannot be divided.
        const bool shouldRefine = dx > 1 && d <= 3.0f * 2 * dx;  // detail level 2
        EXPECT_EQ(value == TERRAIN_NODE_REFINED, shouldRefine) << x << "," << y << " half " << dx;
        (value == TERRAIN_NODE_REFINED ? refined : leaves)++;
    });
    EXPECT_EQ(leaves, stats.leaves);
    EXPECT_GT(refined, 5);
    // Each leaf has its own nine vertices; neighbouring fans do not share any.
    EXPECT_EQ(o.vertexCount, 9 * leaves);
}

TEST(TerrainMesh, CulledNodesLeaveHolesOnlyOutOfView) {
    std::mt19937 rng(3);
    LodTerrain t = makeTerrain(128, 128, randomHeights(128, 128, rng), 32, 3, 4);
    // The eye drives refinement and the matrices drive culling, so both must describe the same
    // camera.
    const ViewMatrices view = lookAt({-2, -12, 3}, {6, 4, 0});
    SceneObject o;
    buildTerrainMesh(t, o, {-2, -12, 3}, view);
    int culled = 0;
    std::vector<std::array<int32_t, 4>> holes;
    walkNodes(t, [&](int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t, uint8_t value) {
        if (value == TERRAIN_NODE_CULLED) culled++, holes.push_back({x, y, dx, dy});
    });
    ASSERT_GT(culled, 3);
    for (const auto& h : holes) {
        // Every ground point of a hole lies outside the view...
        for (int32_t y = h[1] - h[3]; y <= h[1] + h[3]; y++)
            for (int32_t x = h[0] - h[2]; x <= h[0] + h[2]; x++) {
                // The mask wraps sample 128 to 0, as the terrain does at its far border. It works
                // because 128 is a power of two.
                const uint8_t z = t.heights[size_t((y & 127) * 128 + (x & 127))];
                ASSERT_FALSE(inView(view, (x / 128.0 - 0.5) * 32, (y / 128.0 - 0.5) * 32, z / 255.0 * 3))
                    << "sample " << x << "," << y << " in hole " << h[0] << "," << h[1];
            }
        // ...and no emitted vertex lies inside it.
        for (int32_t i = 0; i < o.vertexCount; i++) {
            const auto [sx, sy] = sampleOf(t, o, i);
            // The comparison is strict because fans next to a hole rightly have vertices on its
            // border.
            ASSERT_FALSE(std::abs(sx - h[0]) < h[2] && std::abs(sy - h[1]) < h[3]);
        }
    }
}

TEST(TerrainMesh, ScatterRecordsInstancesAtRefinedNodesOnly) {
    // Height 100 at scale 2.55 is 100 / 255 * 2.55 = 1, the z expected of the instance.
    LodTerrain t = makeTerrain(64, 64, std::vector<uint8_t>(64 * 64, 100), 16, 2.55f);
    SceneObject o;
    const Vector3 eye{0, 0, 0.5f};
    buildTerrainMesh(t, o, eye, wholeView(t));
    EXPECT_EQ(t.instanceCount, 0) << "scatter value 0 everywhere";

    // The root's centre is refined with the camera above it; give it object 2.
    ASSERT_EQ(terrainNodeMap()[32 * 64 + 32], TERRAIN_NODE_REFINED);
    // Scatter values are one more than the object index, since 0 means no object: 3 selects object
    // 2.
    t.scatterMap[32 * 64 + 32] = 3;
    t.scatterMap[0] = 5;  // not a node centre: never read
    buildTerrainMesh(t, o, eye, wholeView(t));
    ASSERT_EQ(t.instanceCount, 1);
    EXPECT_EQ(t.instances[0].object, 2);
    EXPECT_FLOAT_EQ(t.instances[0].angle, 140);
    EXPECT_FLOAT_EQ(t.instances[0].position.x, 0);
    EXPECT_NEAR(t.instances[0].position.z, 1.0f, 1e-6f);
}

TEST(TerrainMesh, InstancesPastTheListAreDroppedAndCounted) {
    LodTerrain t = makeTerrain(256, 256, std::vector<uint8_t>(256 * 256, 0), 16);
    // Gives every refined node something to record, which is far more than the instance list
    // holds.
    t.scatterMap.assign(t.scatterMap.size(), 1);
    SceneObject o;
    // The frame counters are shared between tests, so drops counted earlier must be cleared before
    // comparing.
    frameStats() = FrameStats{};
    const TerrainMeshStats stats = buildTerrainMesh(t, o, {0, 0, 0.2f}, wholeView(t));
    EXPECT_EQ(t.instanceCount, TERRAIN_MAX_INSTANCES);
    EXPECT_GT(stats.droppedInstances, 0);
    EXPECT_EQ(t.instancesDropped, stats.droppedInstances);
    EXPECT_EQ(frameStats().dropped, stats.droppedInstances);
}

TEST(TerrainMesh, ArraysGrowInStepsWithUpwardNormals) {
    std::mt19937 rng(5);
    LodTerrain t = makeTerrain(256, 256, randomHeights(256, 256, rng), 16);
    SceneObject o;
    buildTerrainMesh(t, o, {0, 0, 0.3f}, wholeView(t));
    // Confirms that the starting room for 7500 vertices was exceeded; otherwise the growth checks
    // would prove nothing.
    ASSERT_GT(o.vertexCount, 7500);
    EXPECT_EQ((t.vertexCapacity - 7500) % TERRAIN_ARRAY_STEP, 0);
    EXPECT_EQ((t.triangleCapacity - 5000) % TERRAIN_ARRAY_STEP, 0);
    EXPECT_LT(o.vertexCount + 10, t.vertexCapacity + 10);
    EXPECT_GE(o.positions.size(), size_t(o.vertexCount));
    EXPECT_GE(o.triangles.size(), size_t(o.faceCount));
    for (int32_t i = 0; i < o.vertexCount; i++) ASSERT_FLOAT_EQ(o.normals[i].z, 1);
    // Capacity lives in the terrain record, so it carries over to later frames.
    const int32_t capacity = t.vertexCapacity;
    buildTerrainMesh(t, o, {0, 0, 1e6f}, wholeView(t));  // a frame with one fan never shrinks them
    EXPECT_EQ(o.vertexCount, 9);
    EXPECT_EQ(t.vertexCapacity, capacity);
}

TEST(TerrainMesh, UnusableRecordsBuildNothing) {
    LodTerrain odd = makeTerrain(4, 4, std::vector<uint8_t>(16, 0));
    // Changed after makeTerrain so that the error map is still built from a valid 4 x 4 field. 6
    // is not a power of two.
    odd.width = 6;
    LodTerrain small = makeTerrain(4, 4, std::vector<uint8_t>(16, 0));
    small.heights.resize(3);
    for (LodTerrain* t : {&odd, &small}) {
        SceneObject o;
        // A leftover count shows that a refused build also empties the object, so an old mesh is
        // not drawn again.
        o.vertexCount = 5;
        buildTerrainMesh(*t, o, {0, 0, 1}, wholeView(*t));
        EXPECT_EQ(o.vertexCount, 0);
        EXPECT_EQ(o.faceCount, 0);
    }
}

// Every edge of every emitted triangle, checked for a mesh vertex strictly inside it: such a
// vertex is a T-junction, where the two sides' surfaces can part.
int tJunctions(const LodTerrain& t, const SceneObject& o) {
    // One more than the width, because unwrapped coordinates include the far border: 0 to 64 on a
    // 64-sample terrain.
    const int32_t stride = t.width + 1;
    std::vector<uint8_t> used(size_t(stride * (t.height + 1)), 0);  // vertices the triangles use
    for (int32_t f = 0; f < o.faceCount; f++)
        for (int k = 0; k < 3; k++) {
            const auto [x, y] = sampleOf(t, o, o.triangles[f][k]);
            used[size_t(y * stride + x)] = 1;
        }
    int found = 0;
    for (int32_t f = 0; f < o.faceCount; f++) {
        const Triangle& tri = o.triangles[f];
        for (int k = 0; k < 3; k++) {
            const auto [ax, ay] = sampleOf(t, o, tri[k]);
            const auto [bx, by] = sampleOf(t, o, tri[(k + 1) % 3]);
            // The number of whole-sample steps along the edge: (0, 0) to (8, 4) has gcd 4, so
            // three points lie between. Vertices sit on whole samples, so no candidate is missed.
            // A zero-length edge gives 0 and skips the loop before any division.
            const int32_t steps = std::gcd(std::abs(bx - ax), std::abs(by - ay));
            for (int32_t s = 1; s < steps; s++)
                found += used[size_t((ay + (by - ay) / steps * s) * stride + ax + (bx - ax) / steps * s)];
        }
    }
    // An edge shared by two triangles is tested from both, so a junction may count twice. The
    // figure is useful as zero or not zero.
    return found;
}

// Leaves that share an edge are at most one level apart.
int levelJumps(const LodTerrain& t) {
    // Cells under culled nodes keep -1 and are left out of the comparison.
    std::vector<int32_t> levelAt(size_t(t.width * t.height), -1);  // sample cell -> level of its leaf
    walkNodes(t, [&](int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t level, uint8_t value) {
        if (value != TERRAIN_NODE_LEAF) return;
        // Half-open ranges let leaves tile the cells without overlap: a leaf at 16 with half 16
        // fills 0 to 31, and its neighbour at 48 starts at 32.
        for (int32_t j = y - dy; j < y + dy; j++)
            for (int32_t i = x - dx; i < x + dx; i++) levelAt[size_t(j * t.width + i)] = level;
    });
    int jumps = 0;
    for (int32_t j = 0; j < t.height; j++)
        for (int32_t i = 0; i < t.width; i++) {
            const int32_t here = levelAt[size_t(j * t.width + i)];
            if (here < 0) continue;
            // The last column and row have no neighbour here: heights wrap across the border, but
            // fans on opposite sides do not touch.
            const int32_t right = i + 1 < t.width ? levelAt[size_t(j * t.width + i + 1)] : -1;
            const int32_t below = j + 1 < t.height ? levelAt[size_t((j + 1) * t.width + i)] : -1;
            jumps += (right >= 0 && std::abs(right - here) > 1) + (below >= 0 && std::abs(below - here) > 1);
        }
    return jumps;
}

TEST(TerrainMesh, NeighbouringFansMeetWithoutCracksFromAnyCamera) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> across(-40, 40), up(0.2f, 12), look(-1, 1);
    int forced = 0, frames = 0;
    for (int32_t size : {64, 128}) {
        LodTerrain t = makeTerrain(size, size, randomHeights(size, size, rng), 80, 6, 0);
        for (int i = 0; i < 60; i++) {
            // Overrides the 0 given to makeTerrain and cycles through detail levels 0 to 4.
            t.detailLevel = i % 5;
            const Vector3 eye{across(rng), across(rng), up(rng)};
            // Every third frame sees the whole terrain, so balancing is also tested without holes
            // from culling.
            const ViewMatrices view = (i % 3 == 0) ? wholeView(t)
                                                  : lookAt(eye, {eye.x + 10 * look(rng), eye.y + 10 * look(rng), 0});
            SceneObject o;
            const TerrainMeshStats stats = buildTerrainMesh(t, o, eye, view);
            forced += stats.forcedSplits;
            // A single fan cannot crack, so just the frames with several leaves count as evidence;
            // over half of the 120 must qualify.
            frames += stats.leaves > 1;
            EXPECT_EQ(levelJumps(t), 0);
            ASSERT_EQ(tJunctions(t, o), 0) << "camera " << eye.x << "," << eye.y << "," << eye.z;
            ASSERT_EQ(levelJumps(t), 0);
        }
    }
    EXPECT_GT(frames, 60);
    EXPECT_GT(forced, 0) << "the cameras never needed a leaf split: the check proves little";
}

// Objects stand only where the refinement put a node, not where the balancing split a leaf so
// that fans meet: one rough chain of nodes towards the centre forces splits across the terrain.
TEST(TerrainMesh, BalancingSplitsRecordNoInstances) {
    LodTerrain t = makeTerrain(64, 64, std::vector<uint8_t>(64 * 64, 0), 16);
    // Each entry is a child of the one before, with half sizes 32, 16, 8, 4 and 2. The tiny leaves
    // this makes beside the centre touch the root's other, undivided children, which must then be
    // split.
    const int32_t chain[5][2] = {{32, 32}, {16, 16}, {24, 24}, {28, 28}, {30, 30}};
    // Written after makeTerrain, which fills this map itself from the flat heights.
    for (const auto& c : chain) t.lodMap[size_t(c[1] * 64 + c[0])] = 255;
    t.scatterMap.assign(t.scatterMap.size(), 1);
    SceneObject o;
    // At detail level 2 flat ground refines within 6 * half size, 192 for the root. From 200 units
    // up, distance alone refines nothing, so the raised errors decide.
    const TerrainMeshStats stats = buildTerrainMesh(t, o, {0, 0, 200}, wholeView(t));
    ASSERT_GT(stats.forcedSplits, 0);
    // Every sample asks for an object, so a split node that recorded one would push the count past
    // 5.
    ASSERT_EQ(t.instanceCount, 5);
    for (int32_t i = 0; i < 5; i++) {
        // Instances come parent before child, matching the chain. The last, 30, lies at (30 / 64 -
        // 0.5) * 16 = -0.5.
        const float x = (chain[i][0] / 64.0f - 0.5f) * 16, y = (chain[i][1] / 64.0f - 0.5f) * 16;
        EXPECT_FLOAT_EQ(t.instances[i].position.x, x);
        EXPECT_FLOAT_EQ(t.instances[i].position.y, y);
    }
    EXPECT_EQ(levelJumps(t), 0);
}

}  // namespace
