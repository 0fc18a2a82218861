// How evenly the music clock advances from frame to frame while playing: every "frame" sleeps to
// the next 60 Hz deadline and reads the stream time; the error is each per-frame delta against
// the ideal clock's delta over the same interval. The null output and SDL's dummy device are
// measured side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/audio.h"

static const std::string kClockMusic = std::string(TOVEXA_BENCH_DATA) + "/runtime/short.mp3";

static void clockSpread(benchmark::State& state, AudioOutput output) {
    using Clock = std::chrono::steady_clock;
    double errorSum = 0, worst = 0;
    long frames = 0;
    for (auto _ : state) {
        std::string error;
        if (!audioInit(output, &error) || !audioStreamOpen(kClockMusic, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        audioStreamPlay();
        auto start = Clock::now();
        auto previousAt = start;
        int32_t previousMs = audioStreamTimeMs();
        for (int f = 1; f <= 90; f++) {  // 1.5 s of frames
            std::this_thread::sleep_until(start + std::chrono::microseconds(f * 16667));
            auto at = Clock::now();
            int32_t ms = audioStreamTimeMs();
            double ideal = std::chrono::duration<double, std::milli>(at - previousAt).count();
            double err = std::fabs(double(ms - previousMs) - ideal);
            if (f > 10) {  // the device settles during the first frames
                errorSum += err;
                worst = std::max(worst, err);
                frames++;
            }
            previousAt = at;
            previousMs = ms;
        }
        audioStreamClose();
        audioClose();
    }
    state.counters["mean_abs_error_ms"] = frames ? errorSum / frames : 0;
    state.counters["worst_error_ms"] = worst;
}

static void BM_ClockNullOutput(benchmark::State& state) { clockSpread(state, AudioOutput::None); }
static void BM_ClockSdlDummyDevice(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    clockSpread(state, AudioOutput::Default);
}
BENCHMARK(BM_ClockNullOutput)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClockSdlDummyDevice)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
