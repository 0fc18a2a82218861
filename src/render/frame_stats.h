#pragma once
// Per-frame counters the scene renderer adds to and the statistics overlay shows, with the work
// dropped because a fixed list was full.
#include <cstdint>

struct FrameStats {
    int32_t objectPolys = 0;
    int32_t objectsDrawn = 0;
    int32_t particleSystems = 0;
    int32_t outlineFacesHidden = 0;  // back faces the outline left out: its lines were behind the front faces
    int32_t outlineFacesSent = 0;
    int32_t dropped = 0;  // items of work past a fixed cap this frame (draw instances, particles and their steps, shadow strips, terrain leaves and instances)
};

FrameStats& frameStats();
// Adds to the dropped count, which stays at INT32_MAX however much a damaged show drops.
void frameStatsAddDropped(int64_t count);
