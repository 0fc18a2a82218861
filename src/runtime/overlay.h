#pragma once
// Screen output outside the sequenced show: one line of stroke-font text, the loading frames
// and the statistics overlay.
#include <cstdint>
#include <string>
#include <vector>

struct OverlayState {
    int32_t loadingSteps = 0;
    int32_t fpsWindowFrames = 0;
    int32_t fpsWindowStart = 0;  // stream ms at which the rate window began
    std::string fpsText = "thinking!";
};

OverlayState& overlayState();

void drawText(const std::string& text, float x, float y, float scaleX, float scaleY, float r, float g, float b);
void drawLoadingStep();

// The eight overlay lines for this frame, in drawing order (time, scenes, maxtexsize, objpolys,
// parsys, objs, avfps, fps); advances the rate window and resets the frame counters.
std::vector<std::string> overlayStatsLines(int32_t ms, int32_t startMs);
void drawStatsOverlay(int32_t ms, int32_t startMs);
// With the overlay off, the rate window keeps restarting at the current time.
void overlayRestartRateWindow(int32_t ms);
