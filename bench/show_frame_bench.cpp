// The sample show's frames at 800 x 600 as the player draws them (the sequencer with every layer,
// 2D and 3D), one benchmark per second of the show's 3D minute (0 to 60 s): each iteration draws the second's
// 60 frames. Reported per frame: wall time (with glFinish, so the software rasteriser's threads
// are waited for) and the CPU time of the thread that runs the engine, which is the engine's own
// work plus the GL's work done in the calling thread (Mesa's vertex stage and state validation),
// without the rasteriser threads; and the GL state queries (glGet*, glIsEnabled) per frame.
// Run under Xvfb with LIBGL_ALWAYS_SOFTWARE=1 after the show is built (build/show). The show
// folder is TOVEXA_SHOW_DIR unless the environment names another one.
#include <benchmark/benchmark.h>

#include <GL/freeglut.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/gl_query_count.h"
#include "pack/pack.h"
#include "render/gl_context.h"
#include "render/glcaps.h"
#include "runtime/runtime.h"
#include "sequence/sequence.h"

namespace {

constexpr int W = 800, H = 600;
constexpr int32_t TICKS_PER_SECOND = 60;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The window, the start state and the whole show loaded once per process.
bool openShow() {
    static int state = 0;
    if (state != 0) return state == 1;
    state = -1;
    const char* dir = std::getenv("TOVEXA_SHOW");
    const std::string show = dir ? dir : TOVEXA_SHOW_DIR;
    if (!std::getenv("DISPLAY") || chdir(show.c_str()) != 0) return false;
    int argc = 1;
    char name[] = "show_frame_bench";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(W, H);
    glutCreateWindow("bench");
    probeGlCaps(GlProbeChoices{});
    renderStartState();
    packOpenArchive("343.dat");
    runtimeLoadShow();
    reshapeView(W, H);
    if (rootSequence().events.empty()) return false;
    state = 1;
    return true;
}

void BM_ShowSecond(benchmark::State& state) {
    if (!openShow()) return state.SkipWithError("no display or no built show");
    const int32_t first = int32_t(state.range(0)) * TICKS_PER_SECOND;
    double cpu = 0, wall = 0;
    int64_t frames = 0;
    const int64_t queriesBefore = glQueryCount();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Frame by frame through the second, as the player steps at 60 frames a second.
        for (int32_t t = first; t < first + TICKS_PER_SECOND; t++) {
            const double before = threadSeconds();
            runSequence(rootSequence(), {t, t - 1});
            cpu += threadSeconds() - before;
            glFinish();
            frames++;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["engine_thread_ms"] = frames ? 1000 * cpu / double(frames) : 0;
    state.counters["frame_ms"] = frames ? 1000 * wall / double(frames) : 0;
    state.counters["gl_queries"] = frames ? double(glQueryCount() - queriesBefore) / double(frames) : 0;
}

}  // namespace

BENCHMARK(BM_ShowSecond)->DenseRange(0, 59)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
