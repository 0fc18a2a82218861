// The frame's counters.
#include "render/frame_stats.h"

#include <algorithm>

FrameStats& frameStats() {
    static FrameStats stats;
    return stats;
}

void frameStatsAddDropped(int64_t count) {
    if (count <= 0) return;
    const int64_t sum = int64_t(frameStats().dropped) + count;
    // Clamped before narrowing so the cast stays in range: 2147483647 plus 5 remains 2147483647.
    frameStats().dropped = int32_t(std::min<int64_t>(sum, INT32_MAX));
}
