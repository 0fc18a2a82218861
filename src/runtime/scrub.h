#pragma once
// Stepping through the show for authors: a frame at a time, half and quarter speed, and jumps
// to the timeline's event starts and markers. Every move is a seek (a time jump, as the other
// moving keys make).
#include <cstdint>

struct Sequence;

// The stream time of the tick before (direction -1) or after (+1) the one at ms.
int32_t scrubFrameTargetMs(int32_t ms, int direction);
// The nearest start of an event on a drawn layer after (+1) or before (-1) tick, or -1 when
// there is none. A start at tick 0 counts as tick 1, where seeks land.
int32_t scrubEventStartTick(const Sequence& sequence, int32_t tick, int direction);
// The same for the timeline's markers.
int32_t scrubMarkerTick(const Sequence& sequence, int32_t tick, int direction);

// The keys: a frame step pauses first; the jumps keep playing or paused as they were.
void scrubStepFrame(int direction);
void scrubJumpToEvent(int direction);
void scrubJumpToMarker(int direction);
// Full, half and quarter speed, one step at a time.
void scrubSlower();
void scrubFaster();
