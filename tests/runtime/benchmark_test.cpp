// The benchmark report, from made-up frame lists whose figures are known.
#include <gtest/gtest.h>

#include <string>

#include "runtime/benchmark.h"

namespace {

BenchmarkFrame frameAt(int32_t ms, double wallMs) {
    BenchmarkFrame f;
    f.showMs = ms;
    f.wallMs = wallMs;
    f.threadCpuMs = wallMs / 2;
    f.processCpuMs = wallMs * 2;
    f.ownSamples = 1;
    f.otherSamples = 3;
    return f;
}

// 0.5 s of loading frame, then second 1 with 50 frames, second 2 with 20 (one of them 80 ms
// long, at 2.5 s), and the run ends a quarter into second 3.
BenchmarkRun madeUpRun() {
    BenchmarkRun run;
    run.width = 320;
    run.height = 240;
    run.fromMs = 500;
    run.toMs = 3250;
    run.segmentStartsMs = {0, 2000, 9000};
    run.frames.push_back(frameAt(500, 300));
    for (int i = 0; i < 10; i++) run.frames.push_back(frameAt(550 + i * 40, 10));
    for (int i = 0; i < 50; i++) run.frames.push_back(frameAt(1000 + i * 20, 20));
    for (int i = 0; i < 20; i++) run.frames.push_back(frameAt(2000 + i * 50, i == 10 ? 80 : 50));
    for (int i = 0; i < 5; i++) run.frames.push_back(frameAt(3000 + i * 50, 50));
    return run;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(BenchmarkReport, CountsWholeSecondsAndFindsTheSlowestAndTheLongestFrame) {
    const std::string text = benchmarkReport(madeUpRun());
    EXPECT_TRUE(has(text, "tovexa benchmark: 320x240, show time 0.50-3.25 s")) << text;
    // Seconds 0 and 3 are covered in part and marked; they do not count as the slowest.
    EXPECT_TRUE(has(text, "   0 s    11*   50    20     5*")) << text;
    EXPECT_TRUE(has(text, "slowest second: 2 s with 20 frames")) << text;
    // The 300 ms first frame is reported alone, not as the longest.
    EXPECT_TRUE(has(text, "first frame: 300.0 ms")) << text;
    EXPECT_TRUE(has(text, "longest frame after the first: 80.0 ms at 2.500 s (tick 150)")) << text;
    EXPECT_TRUE(has(text, "frames over 50 ms after the first: 1 (80.0 ms at 2.50 s)")) << text;
}

TEST(BenchmarkReport, SplitsTheRunAtTheMarkersInsideIt) {
    const std::string text = benchmarkReport(madeUpRun());
    // Markers before the range and after it do not split it; the one at 2 s does. The second
    // part: 25 frames over 1.25 s of show time, 20 of them at 50 ms and one at 80 ms; the main
    // thread works half of each frame, a quarter of that in the player's own code, and the
    // other threads one and a half frames.
    EXPECT_TRUE(has(text, "    0.50-  2.00 s       61   40.7")) << text;
    EXPECT_TRUE(has(text, "    2.00-  3.25 s       25   20.0     51.20       6.40      19.20      25.60      76.80"))
        << text;
    EXPECT_TRUE(has(text, "  whole run             86   31.3")) << text;
}

TEST(BenchmarkReport, ARunWithoutAWholeSecondSaysSo) {
    BenchmarkRun run;
    run.fromMs = 100;
    run.toMs = 900;
    run.frames = {frameAt(100, 5), frameAt(500, 5)};
    const std::string text = benchmarkReport(run);
    EXPECT_TRUE(has(text, "slowest second: none")) << text;
    EXPECT_TRUE(has(text, "frames over 50 ms after the first: 0\n")) << text;
}
