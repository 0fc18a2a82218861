#pragma once
// Warming the software rasteriser's shaders before the show starts. Mesa's software GL compiles
// a program for each new combination of GL state on its first draw (100-180 ms at a scene
// start, a visible freeze) and keeps what it compiled in its disk cache. A run of the player of
// its own, with the same window size, texture settings and show, draws the show under a scissor
// box of no pixels: every combination is compiled there and stored, and the player's own draws
// then find them in the cache. The run is a separate process so that nothing of its drawing
// touches the player's state or its GL: the player's frames stay exactly as they were.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/options.h"

// What the warming run needs to draw as the player will.
struct WarmupSettings {
    std::string dataDir;  // absolute
    int width = 800, height = 600;
    int textureDepth = 0;  // 0 default, 1 16-bit, 2 32-bit
    bool compression = false, trilinear = false;
};

struct WarmupState {
    pid_t child = -1;                  // the warming run under way
    std::vector<std::string> command;  // its command line, for the runs after it
    std::chrono::steady_clock::time_point started;
    std::pair<uintmax_t, uintmax_t> cacheBefore;  // Mesa's cache files and bytes before the first run
};
WarmupState& warmupState();

// Whether the player should warm the shaders: only a software GL compiles them on the drawing
// thread, and only a player that shows the show live waits for it.
bool warmupWanted(const RuntimeOptions& options, bool acceleratedGl);
// The warming run's command line (the program's own path first), for the show time from..to in
// seconds (negative: from the start, to the end).
std::vector<std::string> warmupCommand(const std::string& program, const WarmupSettings& settings, double from,
                                       double to);
// Starts the warming run beside the loading player; false when it could not start (the show then
// plays as it would without it).
bool warmupStart(const WarmupSettings& settings, double from, double to);
// Waits for the warming run to end and, while a run stored anything, runs it again (three runs
// at most); up to a time limit after which a run is stopped: the show then plays with whatever
// was stored.
void warmupWait();

// The warming run itself (--warm-shaders): loads the show, draws a frame at every sample time
// under an empty scissor box and ends the program. Called instead of the GLUT main loop.
[[noreturn]] void warmupRun(const RuntimeOptions& options);
