/*
 * Brings a show to its first frame without GLUT's main loop: it settles the window, sets the
 * virtual stream's time, calls displayFrame once to load, and works out the time range left to
 * play. The stream's time must be set before that call, which waits for the clock to pass tick 0.
 */
#include "runtime/offline_start.h"

#include <GL/freeglut.h>  // event processing

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "platform/audio.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "sequence/sequence.h"

namespace {
void offlineIgnoreRedraw() {}
}  // namespace

OfflineRange offlineLoadShow(const RuntimeOptions& o) {
    // Events pumped while the window appears must not load the show early, outside the timed call
    // below.
    glutDisplayFunc(offlineIgnoreRedraw);
    glutIdleFunc(nullptr);
    for (int i = 0; i < 10; i++) glutMainLoopEvent();  // let the window appear
    reshapeView(o.width, o.height);

    // The first call loads the show; the stream must stand past tick 0 for its synchronisation.
    if (o.from >= 0) runtimeState().positional = {std::to_string(o.from)};
    const int32_t firstMs = std::max(clockTicksToMs(1), int32_t(std::lround(std::max(0.0, o.from) * 1000.0)));
    audioVirtualSetTimeMs(firstMs);
    OfflineRange range;
    const auto loadStart = std::chrono::steady_clock::now();
    glutMainLoopEvent();
    displayFrame();
    range.loadingSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();

    const Sequence& root = rootSequence();
    range.startMs = std::max(firstMs, clockTicksToMs(root.start));
    // The last millisecond lies inside the stream, and a given end can only shorten the range.
    range.endMs = std::min(clockTicksToMs(root.end), audioStreamLengthMs() - 1);
    if (o.to >= 0) range.endMs = std::min(range.endMs, int32_t(std::lround(o.to * 1000.0)));
    return range;
}
