#pragma once
// Screen output outside the sequenced show: one line of stroke-font text, the loading frames
// and the statistics overlay.
#include <cstdint>
#include <string>
#include <vector>

struct OverlayState {
    int32_t loadingSteps = 0;
    bool loadingHidden = false;  // a reload draws the loading frames without showing them
    int32_t fpsWindowFrames = 0;
    int32_t fpsWindowStart = 0;  // stream ms at which the rate window began
    std::string fpsText = "thinking!";
    // The average rate counts from the last time jump (seek, pause, loop, reload): its stream
    // time and framesTotal then. -1: from the show's start, as the start frame set it.
    int32_t averageStartMs = -1;
    int32_t averageStartFrames = 0;
    // What the show-time lines name for each event of the root timeline: its label and its place
    // in the text timeline ("timeline/10-opening.txt:112"; none when the show came without it).
    std::vector<std::string> eventLabels;
    std::vector<std::string> eventPlaces;
    std::string message;       // a problem to show over the picture (a source that fails to build)
};

OverlayState& overlayState();

void drawText(const std::string& text, float x, float y, float scaleX, float scaleY, float r, float g, float b);
// drawText over a translucent dark band as wide as the text, so that the overlay reads over
// bright pictures too. Blending must be on.
void drawTextOnBand(const std::string& text, float x, float y, float scaleX, float scaleY, float r, float g, float b);
void drawLoadingStep();

// The overlay lines for this frame, in drawing order (time, scenes, maxtexsize, objpolys,
// parsys, objs, avfps, fps, then dropped: work past a fixed cap); advances the rate window and
// resets the frame counters.
std::vector<std::string> overlayStatsLines(int32_t ms, int32_t startMs);
void drawStatsOverlay(int32_t ms, int32_t startMs);
// The show-time lines: time and tick (with the pause and loop state), then one line per layer
// that has an active event at tick.
std::vector<std::string> overlayShowLines(int32_t ms, int32_t tick);
// Everything the frame loop draws over the show: the statistics and show-time lines when the
// overlay is on (else the rate window restarts), and the message whenever there is one.
void overlayDraw(int32_t ms, int32_t startMs);
// With the overlay off, the rate window keeps restarting at the current time.
void overlayRestartRateWindow(int32_t ms);
// A time jump restarts both rates at ms: the window with no frames in it, and the average from
// framesTotal frames so far.
void overlayRestartRates(int32_t ms, int32_t framesTotal);
