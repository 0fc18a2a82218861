#pragma once
// Per-frame counters the scene renderer adds to and the statistics overlay shows.
#include <cstdint>

struct FrameStats {
    int32_t objectPolys = 0;
    int32_t objectsDrawn = 0;
    int32_t particleSystems = 0;
};

FrameStats& frameStats();
