// The move-list warp on a 256 x 256 picture next to a memcpy of the same picture, the plain path
// beside the SSE2 and SSSE3 paths, and RENDER2PIC frames of strokes or circles.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "fx2d/fx2d_internal.h"
#include "fx2d/fx2d.h"

static MoveList benchMoveList() {
    MoveList ml;
    moveListInit(ml, 256, 256, 0);
    std::mt19937 random(1);
    for (uint32_t& p : ml.frontImage) p = random();
    buildWarpMap(ml, 256 * 256, 2.5f, 0.1f, 1);
    buildWarpMap(ml, 256 * 256, 0.1f, 0.5f, 0);
    return ml;
}

static void pixelsPerSecond(benchmark::State& state) {
    state.SetItemsProcessed(int64_t(state.iterations()) * 256 * 256);
    state.SetBytesProcessed(int64_t(state.iterations()) * 256 * 256 * 4);
}

static void BM_Memcpy256(benchmark::State& state) {
    MoveList ml = benchMoveList();
    for (auto _ : state) {
        std::memcpy(ml.backImage.data(), ml.frontImage.data(), ml.frontImage.size() * 4);
        benchmark::DoNotOptimize(ml.backImage.data());
        benchmark::ClobberMemory();
    }
    pixelsPerSecond(state);
}
BENCHMARK(BM_Memcpy256);

static void BM_WarpPicture256(benchmark::State& state) {
    MoveList ml = benchMoveList();
    int32_t amount = 0;
    for (auto _ : state) {
        warpPicture(ml, ml.backMap, amount);
        amount = (amount + 997) & 32767;
        benchmark::ClobberMemory();
    }
    pixelsPerSecond(state);
}
BENCHMARK(BM_WarpPicture256);

// Each path on its own: plain, SSE2 and (where the processor has it) SSSE3, which warpPicture takes.
static void warpPathBench(benchmark::State& state, decltype(&warpPixelsPlain) warp) {
    MoveList ml = benchMoveList();
    for (auto _ : state) {
        warp(ml.frontImage.data(), ml.backImage.data(), ml.frontMap.data(), ml.backMap.data(), 256, 256 * 256, 12345);
        benchmark::ClobberMemory();
    }
    pixelsPerSecond(state);
}
static void BM_WarpPlain256(benchmark::State& state) { warpPathBench(state, warpPixelsPlain); }
BENCHMARK(BM_WarpPlain256);
static void BM_WarpSse2_256(benchmark::State& state) { warpPathBench(state, warpPixelsSimd); }
BENCHMARK(BM_WarpSse2_256);
static void BM_WarpSsse3_256(benchmark::State& state) {
    if (!warpHasSsse3()) state.SkipWithError("no SSSE3 on this processor");
    warpPathBench(state, warpPixelsSsse3);
}
BENCHMARK(BM_WarpSsse3_256);

static void BM_BuildWarpMap256(benchmark::State& state) {
    MoveList ml = benchMoveList();
    for (auto _ : state) buildWarpMap(ml, 256 * 256, 1.5f, 0.4f, 0);
    pixelsPerSecond(state);
}
BENCHMARK(BM_BuildWarpMap256);

// RENDER2PIC with AMOUNT 8: n = 4, (2n + 1)^2 = 81 shapes... AMOUNT 8 gives n = 4; 289 shapes
// need n = 8, AMOUNT 16 or 17. Both are measured.
static void BM_PaintStrokes(benchmark::State& state) {
    MoveList ml = benchMoveList();
    int32_t t = 0;
    for (auto _ : state) paintPicture(ml, t++, 1, int32_t(state.range(0)), 0.003f);
    state.SetLabel(std::to_string((state.range(0) / 2 * 2 + 1) * (state.range(0) / 2 * 2 + 1)) + " strokes");
}
BENCHMARK(BM_PaintStrokes)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

static void BM_PaintCircles(benchmark::State& state) {
    MoveList ml = benchMoveList();
    int32_t t = 0;
    for (auto _ : state) paintPicture(ml, t++, 0, int32_t(state.range(0)), 0.003f);
}
BENCHMARK(BM_PaintCircles)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
