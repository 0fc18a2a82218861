// Frame steps, slower playing and jumps to event starts and markers.
#include "runtime/scrub.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/audio.h"
#include "runtime/clock.h"
#include "runtime/playback.h"
#include "runtime/runtime.h"
#include "sequence/sequence.h"

namespace {

// Paused, the stream holds exactly the last seek, so steps pressed faster than frames add up.
int32_t scrubBaseMs() { return audioStreamPaused() ? audioStreamTimeMs() : playbackBaseMs(); }

int32_t nearestTick(const std::vector<int32_t>& ticks, int32_t tick, int direction) {
    int32_t best = -1;
    for (int32_t t : ticks) {
        t = std::max(t, 1);
        if (direction > 0 && t > tick && (best < 0 || t < best)) best = t;
        if (direction < 0 && t < tick && (best < 0 || t > best)) best = t;
    }
    return best;
}

void seekToTick(int32_t tick) {
    if (tick >= 0) playbackSeekToMs(clockTicksToMs(tick));
}

const double kRates[] = {1, 0.5, 0.25};
const char* const kRateNames[] = {"full", "half", "quarter"};

void setRateStep(int step) {
    step = std::clamp(step, 0, 2);
    audioStreamSetRate(kRates[step]);
    std::fprintf(stderr, "tovexa: playing at %s speed\n", kRateNames[step]);
}

int rateStep() {
    double rate = audioStreamRate();
    return rate >= 1 ? 0 : rate >= 0.5 ? 1 : 2;
}

}  // namespace

int32_t scrubFrameTargetMs(int32_t ms, int direction) {
    return clockTicksToMs(clockMsToTicks(ms) + (direction < 0 ? -1 : 1));
}

int32_t scrubEventStartTick(const Sequence& sequence, int32_t tick, int direction) {
    std::vector<int32_t> starts;
    for (const SequenceEvent& e : sequence.events)
        if (e.layer >= SEQUENCE_FIRST_LAYER && e.layer <= SEQUENCE_LAST_LAYER) starts.push_back(e.start);
    return nearestTick(starts, tick, direction);
}

int32_t scrubMarkerTick(const Sequence& sequence, int32_t tick, int direction) {
    std::vector<int32_t> marks;
    for (int16_t m : sequence.markers) marks.push_back(uint16_t(m));  // stored as the low 16 bits
    return nearestTick(marks, tick, direction);
}

// A step forward from a drawn frame runs the show on by that tick, as playing would (particles,
// soft bodies and explosions advance one step); a step back is a time jump like any seek.
void scrubStepFrame(int direction) {
    PlaybackState& pb = playbackState();
    if (!pb.paused) playbackTogglePause();
    bool jumped = pb.timeJumped;
    playbackSeekToMs(scrubFrameTargetMs(scrubBaseMs(), direction));
    if (direction > 0 && !jumped) pb.timeJumped = false;
}

void scrubJumpToEvent(int direction) {
    seekToTick(scrubEventStartTick(rootSequence(), clockMsToTicks(scrubBaseMs()), direction));
}

void scrubJumpToMarker(int direction) {
    seekToTick(scrubMarkerTick(rootSequence(), clockMsToTicks(scrubBaseMs()), direction));
}

void scrubSlower() { setRateStep(rateStep() + 1); }
void scrubFaster() { setRateStep(rateStep() - 1); }
