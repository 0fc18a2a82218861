// One frame of a FLEX body: the scene frame's twenty steps for an icosphere of 162, 642 or 2,562
// control points next to a box, falling freely and resting on the box (where every step takes
// several attempts). The contact search is timed on its own, the grid against the pairwise rule
// as written, since it is the part that grows with the square of the points.
#include <benchmark/benchmark.h>

#include "support/flex_scene.h"

namespace {

int32_t levelOf(int64_t points) { return points == 162 ? 2 : points == 642 ? 3 : 4; }

// The body's radius follows its point spacing, so a finer sphere is the same jelly, not a
// self-colliding one.
void valuesFor(int64_t points, float out[FLEX_VALUE_COUNT]) {
    for (int k = 0; k < FLEX_VALUE_COUNT; k++) out[k] = FLEX_TEST_VALUES[k];
    out[FLEX_RADIUS] = points == 162 ? 0.06f : points == 642 ? 0.04f : 0.02f;
}

// "next to": the body hangs beside the box, its bounds overlapping the box's, and falls.
Scene3D nextToBox(int64_t points) {
    float v[FLEX_VALUE_COUNT];
    valuesFor(points, v);
    flexReset();
    Scene3D scene = flexDropScene(levelOf(points), v, 0.5f);
    for (Vector3& p : scene.objects[1].flex[0].positions) p.x += 3.1f;
    computeFlexBounds(scene.objects[1]);
    return scene;
}

Scene3D restingOnBox(int64_t points) {
    float v[FLEX_VALUE_COUNT];
    valuesFor(points, v);
    flexReset();
    Scene3D scene = flexDropScene(levelOf(points), v, 1.2f);
    for (int frame = 0; frame < 120; frame++) flexStepScene(scene, 2);
    return scene;
}

void BM_FlexFrameNextToBox(benchmark::State& state) {
    const Scene3D start = nextToBox(state.range(0));
    Scene3D scene = start;
    int frames = 0;
    for (auto _ : state) {
        if (++frames % 30 == 0) scene = start;  // keep it beside the box, not below it
        flexStepScene(scene, 2);
        benchmark::DoNotOptimize(scene.objects[1].flex[0].positions.data());
    }
    state.SetLabel("20 steps, 30 fps frame");
}
BENCHMARK(BM_FlexFrameNextToBox)->Arg(162)->Arg(642)->Arg(2562)->Unit(benchmark::kMillisecond);

// The 642-point body collapses on the box and blows up over and over (see flexParametersStable):
// its points then lie too far apart for the grid, and the search along x takes over. The peer
// searches every pair as the rule is written.
void restingFrame(benchmark::State& state, bool plain) {
    Scene3D scene = restingOnBox(state.range(0));
    flexSim().plainSearch = plain;
    for (auto _ : state) {
        flexStepScene(scene, 2);
        benchmark::DoNotOptimize(scene.objects[1].flex[0].positions.data());
    }
    flexSim().plainSearch = false;
    state.SetLabel("20 steps on the box, up to 5 attempts each");
}
void BM_FlexFrameResting(benchmark::State& state) { restingFrame(state, false); }
void BM_FlexFrameRestingPairwise(benchmark::State& state) { restingFrame(state, true); }
BENCHMARK(BM_FlexFrameResting)->Arg(162)->Arg(642)->Arg(2562)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlexFrameRestingPairwise)->Arg(162)->Arg(642)->Unit(benchmark::kMillisecond);

// The contact search of one attempt: the box and the body's own points.
void contactSearch(benchmark::State& state, bool plain) {
    Scene3D scene = nextToBox(state.range(0));
    flexSim().plainSearch = plain;
    for (auto _ : state) {
        collectFlexContacts(scene, 1);
        benchmark::DoNotOptimize(flexSim().contactCount);
    }
    flexSim().plainSearch = false;
}
void BM_FlexContactsGrid(benchmark::State& state) { contactSearch(state, false); }
void BM_FlexContactsPairwise(benchmark::State& state) { contactSearch(state, true); }
BENCHMARK(BM_FlexContactsGrid)->Arg(162)->Arg(642)->Arg(2562)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlexContactsPairwise)->Arg(162)->Arg(642)->Arg(2562)->Unit(benchmark::kMicrosecond);

// The forces of one stage (springs and their edge ends), four of them per attempt.
void BM_FlexForces(benchmark::State& state) {
    Scene3D scene = nextToBox(state.range(0));
    for (auto _ : state) {
        evaluateFlexForces(scene.objects[1], 0);
        benchmark::DoNotOptimize(scene.objects[1].flex[0].motion.data());
    }
}
BENCHMARK(BM_FlexForces)->Arg(162)->Arg(642)->Arg(2562)->Unit(benchmark::kMicrosecond);

// The surface the drawing rebuilds once per frame.
void BM_FlexSurface(benchmark::State& state) {
    Scene3D scene = nextToBox(state.range(0));
    for (auto _ : state) {
        rebuildFlexSurface(scene.objects[1]);
        benchmark::DoNotOptimize(scene.objects[1].positions.data());
    }
}
BENCHMARK(BM_FlexSurface)->Arg(162)->Arg(642)->Arg(2562)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
