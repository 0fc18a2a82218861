// The frame's counters.
#include "render/frame_stats.h"

FrameStats& frameStats() {
    static FrameStats stats;
    return stats;
}
