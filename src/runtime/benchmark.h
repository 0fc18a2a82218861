#pragma once
// Benchmark mode: the show played as fast as the machine draws it, in a window without vsync,
// its clock running in real time from the start, and a report of how smoothly it played.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/options.h"

// One drawn frame: its show time and what it cost.
struct BenchmarkFrame {
    int32_t showMs = 0;
    double wallMs = 0;        // from the start of the frame to the end of its swap
    double threadCpuMs = 0;   // processor time of the main thread
    double processCpuMs = 0;  // processor time of the whole process (the rasteriser's threads too)
    int64_t ownSamples = 0, otherSamples = 0;  // main-thread samples in the player's code and outside it
};

struct BenchmarkRun {
    int width = 0, height = 0;
    int32_t fromMs = 0, toMs = 0;          // the show time covered
    std::vector<int32_t> segmentStartsMs;  // where the show's parts begin (the timeline's markers)
    double loadingSeconds = 0;
    double loadAverage = -1;               // the machine's one-minute load at the start, if known
    std::vector<BenchmarkFrame> frames;
};

// The report printed at the end: frames per second of show time, the slowest whole second, the
// longest frame and where it was, frames over 50 ms, and per part of the show the frame rate and
// where the time of a frame went.
std::string benchmarkReport(const BenchmarkRun& run);

// Plays the show (or the range of --from and --to), prints the report on standard output and
// ends the program; called instead of the GLUT main loop.
[[noreturn]] void benchmarkRun(const RuntimeOptions& options);
