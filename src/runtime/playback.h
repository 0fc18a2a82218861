#pragma once
// Moving through the show while it plays: seeking, pausing and a loop range, driven by keys.
// Every move of the clock that is not the music playing on is a time jump: the next frame takes
// the new time with a step of 0, so nothing that integrates elapsed time runs a burst of
// catch-up work.
#include <cstdint>
#include <vector>

struct PlaybackState {
    bool paused = false;
    bool timeJumped = false;    // the next frame starts from the clock as it reads, step 0
    bool drawPaused = false;    // paused: the next frame is drawn (and held) once more
    bool atEnd = false;         // paused on the show's last frame (live editing); space plays from the start
    int32_t seekTargetMs = -1;  // a seek the frame loop has not read yet (-1: none)
    int32_t loopStartMs = -1;   // -1: not set
    int32_t loopEndMs = -1;
    std::vector<uint8_t> held;  // paused: the frame as the sequencer drew it (RGBA)
    int heldWidth = 0, heldHeight = 0;
};

PlaybackState& playbackState();
void playbackReset();

// The stream time a seek lands on: within tick 1 (tick 0 reads as lost sync) and the last tick
// the show and the music both have.
int32_t playbackClampMs(int32_t ms, int32_t endTick, int32_t streamLengthMs);
// Where the loop sends a frame at ms: loopStartMs once ms has reached the end of a complete
// range, else -1.
int32_t playbackLoopTarget(int32_t ms, int32_t loopStartMs, int32_t loopEndMs);

void playbackSeekToMs(int32_t ms);
// Where a move starts from: a seek the frame loop has not read yet, else the frame on screen, so
// that keys pressed faster than frames add up.
int32_t playbackBaseMs();
void playbackSeekBy(int32_t deltaMs);
void playbackTogglePause();
// "[" and "]" take the time of the frame on screen; an end at or before the start is ignored,
// and a new start after the end drops the end.
void playbackMarkLoopStart(int32_t ms);
void playbackMarkLoopEnd(int32_t ms);
void playbackClearLoop();

// The frame loop's share: before the clock is read, the loop range may send the stream back.
void playbackApplyLoop(int32_t ms);
// The frame loop has read the clock: pending seeks are done.
void playbackClockRead();
// Live editing does not end with the show: it pauses on the last tick the show and the music both
// have, and holds that frame while the author edits; space then plays from the start.
void playbackHoldAtEnd();
// Paused frames: keep the picture the sequencer drew, and put it back on later frames.
void playbackHoldFrame();
bool playbackShowHeldFrame();

// GLUT's callback for the arrow, page and home keys.
void handleSpecialKey(int key, int x, int y);
