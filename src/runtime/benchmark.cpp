// Benchmark mode: drives the display callback itself, with the virtual music clock set to the
// real time since the show began, so the show plays as a viewer would see it on this machine,
// only without waiting for the screen's refresh.
#include "runtime/benchmark.h"

#include <GL/freeglut.h>  // event processing

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/audio.h"
#include "platform/cpu_sampler.h"
#include "runtime/clock.h"
#include "runtime/offline_start.h"
#include "runtime/runtime.h"
#include "sequence/sequence.h"

namespace {

// The main thread is sampled every 0.5 ms of its processor time.
constexpr int32_t SAMPLE_INTERVAL_US = 500;

double benchmarkSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct FrameMark {
    std::chrono::steady_clock::time_point wall;
    double thread = 0, process = 0;
    CpuSamples samples;
};

FrameMark benchmarkMark() {
    return FrameMark{std::chrono::steady_clock::now(), cpuThreadSeconds(), cpuProcessSeconds(), cpuSamplerRead()};
}

BenchmarkFrame benchmarkFrame(int32_t showMs, const FrameMark& a, const FrameMark& b) {
    BenchmarkFrame f;
    f.showMs = showMs;
    f.wallMs = std::chrono::duration<double, std::milli>(b.wall - a.wall).count();
    f.threadCpuMs = (b.thread - a.thread) * 1000.0;
    f.processCpuMs = (b.process - a.process) * 1000.0;
    f.ownSamples = b.samples.own - a.samples.own;
    f.otherSamples = b.samples.other - a.samples.other;
    return f;
}

}  // namespace

void benchmarkRun(const RuntimeOptions& o) {
    BenchmarkRun run;
    run.width = o.width;
    run.height = o.height;
    double load[1];
    if (getloadavg(load, 1) == 1) run.loadAverage = load[0];
    const OfflineRange range = offlineLoadShow(o);
    run.loadingSeconds = range.loadingSeconds;
    cpuSamplerStart(SAMPLE_INTERVAL_US);
    const Sequence& root = rootSequence();
    const int32_t startMs = range.startMs, endMs = range.endMs;
    if (endMs < startMs) {
        std::fprintf(stderr, "tovexa: the benchmark range %.2f-%.2f s holds no frame\n", startMs / 1000.0,
                     endMs / 1000.0);
        platformExit(2);
    }
    run.fromMs = startMs;
    run.toMs = endMs;
    for (int16_t m : root.markers) run.segmentStartsMs.push_back(clockTicksToMs(uint16_t(m)));
    run.frames.reserve(size_t(endMs - startMs) / 2 + 16);

    const auto showStart = std::chrono::steady_clock::now();
    for (;;) {
        const int32_t ms = startMs + int32_t(std::lround(benchmarkSecondsSince(showStart) * 1000.0));
        if (ms > endMs || clockMsToTicks(ms) > root.end) break;
        audioVirtualSetTimeMs(ms);
        const FrameMark before = benchmarkMark();
        glutMainLoopEvent();
        displayFrame();
        run.frames.push_back(benchmarkFrame(ms, before, benchmarkMark()));
    }
    std::fputs(benchmarkReport(run).c_str(), stdout);
    std::fflush(stdout);
    platformExit(0);
}
