#pragma once
// The start of a run that drives the display callback itself (the benchmark, the shader
// warming): the window appears, the view takes its size, and the show loads at --from, as a
// start time on the command line starts it.
#include <cstdint>

#include "runtime/options.h"

struct OfflineRange {
    int32_t startMs = 0, endMs = 0;  // the show time --from..--to covers; empty when end < start
    double loadingSeconds = 0;       // the first frame, which loads the show
};

OfflineRange offlineLoadShow(const RuntimeOptions& options);
