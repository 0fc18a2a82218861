// The outline's CPU side for one frame of the sample show's knot (7,680 faces, seen close by its
// first camera): which back faces the front faces hide, at 800 x 600 and 1920 x 1080. It runs on
// the main thread before the outline's draw, so its time adds to the frame's; beside it, the
// projection of the same corners alone, the least any such test must do.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "geometry/scene3d.h"
#include "geometry/vecmath.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"
#include "render/front/outline_cull.h"

namespace {

struct KnotView {
    Scene3D scene;
    Matrix4 modelview;
    double projection[16];
};

// The show's knot, and a camera that has it fill the picture, crossing itself.
const KnotView& knotView() {
    static KnotView view;
    if (!view.scene.objects.empty()) return view;
    std::vector<std::string> errors;
    const std::vector<uint8_t> bytes =
        compile3dsDescription("mesh KNOT\n  smooth 1\n  knot 3 2 2.0 0.8 0.45 240 16\ncamera CAM 0 -6 2 0 0 0\n",
                              "KNOT.3DS", errors);
    load3dsSceneFromBytes(bytes, "KNOT.3DS", view.scene);
    matLookAt(view.modelview, {0, -5.5f, 2.2f}, {0, 0, 0}, {0, 0, 1});
    matPerspective(45, 16.0 / 9.0, 1, 50, view.projection);
    for (double& v : view.projection) v = double(float(v));
    return view;
}

OutlineCullInput knotInput(int32_t width, int32_t height) {
    const KnotView& v = knotView();
    const SceneObject& o = v.scene.objects[0];
    OutlineCullInput in;
    in.positions = o.positions.data();
    in.vertexCount = o.vertexCount;
    in.triangles = o.triangles.data();
    in.faceCount = o.faceCount;
    in.modelview = v.modelview.m;
    in.projection = v.projection;
    in.viewport[2] = width, in.viewport[3] = height;
    in.lineWidth = 2;
    in.smooth = true;
    in.depthBits = 24;
    return in;
}

void BM_OutlineCull(benchmark::State& state) {
    const OutlineCullInput in = knotInput(int32_t(state.range(0)), int32_t(state.range(1)));
    OutlineCullScratch scratch;
    OutlineCullResult result;
    for (auto _ : state) {
        outlineCullFaces(in, scratch, result);
        benchmark::DoNotOptimize(scratch.faces.data());
    }
    state.counters["faces"] = in.faceCount;
    state.counters["hidden"] = result.hidden;
    state.counters["sent"] = double(scratch.faces.size());
}
BENCHMARK(BM_OutlineCull)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

// The corners alone through the same matrices, in double precision.
void BM_OutlineProjectOnly(benchmark::State& state) {
    const OutlineCullInput in = knotInput(1920, 1080);
    std::vector<double> out(size_t(in.vertexCount) * 3);
    double m[16];
    for (int r = 0; r < 4; r++)
        for (int k = 0; k < 4; k++) {
            m[k * 4 + r] = 0;
            for (int j = 0; j < 4; j++) m[k * 4 + r] += in.projection[j * 4 + r] * in.modelview[k * 4 + j];
        }
    for (auto _ : state) {
        for (int32_t i = 0; i < in.vertexCount; i++) {
            const Vector3& p = in.positions[i];
            double c[4];
            for (int r = 0; r < 4; r++) c[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
            out[size_t(i) * 3] = c[0] / c[3], out[size_t(i) * 3 + 1] = c[1] / c[3], out[size_t(i) * 3 + 2] = c[2] / c[3];
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_OutlineProjectOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
