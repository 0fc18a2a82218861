// Loading and preparing big meshes: the 3DS reader with normals and bounds, then the edge list,
// against the pairwise edge rule as written (quadratic) on a smaller mesh for scale.
#include <benchmark/benchmark.h>

#include <cmath>

#include "geometry/geometry.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"

namespace {

// A torus grid of cols × rows quads (2 faces each) whose seam vertices are split, as mapped
// meshes are, so the weld and the position hash have work to do.
void torusGrid(int cols, int rows, std::vector<Vector3>& p, std::vector<Triangle>& t) {
    p.clear();
    t.clear();
    for (int j = 0; j <= rows; j++)
        for (int i = 0; i <= cols; i++) {
            float a = float(i % cols) / cols * 2 * PI_F, b = float(j % rows) / rows * 2 * PI_F;
            float d = 2 + std::cos(b);
            p.push_back({d * std::cos(a), d * std::sin(a), std::sin(b)});
        }
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < cols; i++) {
            int32_t a = j * (cols + 1) + i, b = a + 1, c = a + cols + 1, d = c + 1;
            t.push_back({a, b, d});
            t.push_back({a, d, c});
        }
}

// Two meshes of 50,000 faces each: 100,000 faces in one file (a 3DS mesh holds at most 65,535).
std::vector<uint8_t> hundredThousandFaceFile() {
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x3D3D);
    std::vector<Vector3> p;
    std::vector<Triangle> t;
    torusGrid(250, 100, p, t);
    std::vector<TexCoord2> uv(p.size());
    for (const char* name : {"RING1", "RING2"}) writeMeshChunk(w, name, p, t, uv, {}, nullptr);
    w.end();
    w.end();
    return w.bytes;
}

void BM_LoadAndPrepare100kFaces(benchmark::State& state) {
    const std::vector<uint8_t> bytes = hundredThousandFaceFile();
    for (auto _ : state) {
        Scene3D s;
        load3dsSceneFromBytes(bytes, "BENCH.3DS", s);
        for (SceneObject& o : s.objects) buildEdgeList(o);
        benchmark::DoNotOptimize(s.objects[1].edgeCount);
    }
    state.SetLabel("2 meshes x 50,000 faces: read, normals, bounds, edge list");
}
BENCHMARK(BM_LoadAndPrepare100kFaces)->Unit(benchmark::kMillisecond);

void BM_EdgeListHashed(benchmark::State& state) {
    std::vector<Vector3> p;
    std::vector<Triangle> t;
    int cols = int(state.range(0));
    torusGrid(cols, 50, p, t);
    for (auto _ : state) benchmark::DoNotOptimize(edgeListEntries(p, t).size());
    state.SetLabel(std::to_string(t.size()) + " faces, hashed");
}
BENCHMARK(BM_EdgeListHashed)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_EdgeListPairwise(benchmark::State& state) {
    std::vector<Vector3> p;
    std::vector<Triangle> t;
    torusGrid(50, 50, p, t);
    for (auto _ : state) benchmark::DoNotOptimize(edgeListEntriesPairwise(p, t).size());
    state.SetLabel(std::to_string(t.size()) + " faces, every pair compared");
}
BENCHMARK(BM_EdgeListPairwise)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
