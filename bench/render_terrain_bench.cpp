// The terrain mesh built for a camera low over a generated landscape, at detail level 4, for
// terrains of 256, 1024 and 2048 samples a side (the same 200 units wide): milliseconds per frame
// and triangles emitted. Beside it the same build with the node map allocated and filled afresh
// every frame, as a build without kept scratch would do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "geometry/vecmath.h"
#include "render/terrain.h"
#include "script/terrain_section.h"  // terrainHeightRecipe

namespace {

LodTerrain landscape(int32_t size) {
    std::srand(1);
    LodTerrain t;
    t.width = t.height = size;
    t.detailLevel = 4;
    t.sizeX = t.sizeY = 200;
    t.heightScale = 12;
    t.heights.resize(size_t(size) * size);
    t.lodMap.resize(t.heights.size());
    t.scatterMap.assign(t.heights.size(), 0);
    terrainHeightRecipe(t.heights.data(), size, size, 8);
    buildTerrainLodMap(t.heights.data(), t.lodMap.data(), size, size);
    return t;
}

// The show's projection (45 degrees, aspect 1.3333, near 1, far 50) looking from eye to target.
ViewMatrices showView(const Vector3& eye, const Vector3& target) {
    ViewMatrices v;
    const double f = 1 / std::tan(22.5 * 3.14159265358979 / 180), n = 1, fa = 50;
    double* p = v.projection;
    for (int i = 0; i < 16; i++) p[i] = 0;
    p[0] = f / 1.3333, p[5] = f, p[10] = (fa + n) / (n - fa), p[11] = -1, p[14] = 2 * fa * n / (n - fa);
    Vector3 forward = vec3Sub(target, eye);
    vec3Normalize(forward);
    Vector3 side = vec3Cross(forward, Vector3{0, 0, 1});
    vec3Normalize(side);
    const Vector3 up = vec3Cross(side, forward);
    const Vector3 rows[3] = {side, up, Vector3{-forward.x, -forward.y, -forward.z}};
    for (int r = 0; r < 3; r++) {
        v.modelview[r] = rows[r].x, v.modelview[4 + r] = rows[r].y, v.modelview[8 + r] = rows[r].z;
        v.modelview[12 + r] = -vec3Dot(rows[r], eye);
    }
    v.modelview[3] = v.modelview[7] = v.modelview[11] = 0, v.modelview[15] = 1;
    v.viewport[2] = 1024, v.viewport[3] = 768;
    return v;
}

void meshBuild(benchmark::State& state, bool freshScratch) {
    LodTerrain t = landscape(int32_t(state.range(0)));
    SceneObject ground;
    const Vector3 eye{3, -20, 2.5f};
    const ViewMatrices view = showView(eye, {3, 10, 0});
    terrainMeshReset();
    TerrainMeshStats stats;
    for (auto _ : state) {
        if (freshScratch) terrainMeshReset();
        stats = buildTerrainMesh(t, ground, eye, view);
        benchmark::DoNotOptimize(ground.faceCount);
    }
    state.counters["triangles"] = ground.faceCount;
    state.counters["leaves"] = stats.leaves;
    state.counters["forcedSplits"] = stats.forcedSplits;
}

void BM_TerrainMesh(benchmark::State& state) { meshBuild(state, false); }
void BM_TerrainMeshFreshNodeMap(benchmark::State& state) { meshBuild(state, true); }

}  // namespace

BENCHMARK(BM_TerrainMesh)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainMeshFreshNodeMap)->Arg(256)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
