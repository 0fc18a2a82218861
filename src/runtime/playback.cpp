// Seeking, pausing and the loop range.
#include "runtime/playback.h"

#include <GL/freeglut.h>  // special keys

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/audio.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"
#include "runtime/scrub.h"  // the event jumps
#include "sequence/sequence.h"
#include "render/gl_context.h"  // the window size
#include "render/gl_state_cache.h"

// Moves the music stream to a new time, pauses it and repeats a loop range, with one static
// PlaybackState holding what is pending. Relative seeks, loop jumps and the hold at the end go
// through playbackSeekToMs, which clamps the target, sets the stream and marks a time jump. The
// target stays pending until playbackClockRead clears it. For pauses, playbackHoldFrame copies the
// drawn picture and playbackShowHeldFrame puts it back, as long as the window keeps its size.
PlaybackState& playbackState() {
    static PlaybackState state;
    return state;
}

void playbackReset() { playbackState() = PlaybackState{}; }

int32_t playbackClampMs(int32_t ms, int32_t endTick, int32_t streamLengthMs) {
    int32_t last = clockTicksToMs(std::max(endTick, 1));
    // The music's very end reads as stopped; stay a tick before it.
    if (streamLengthMs > 0) last = std::min(last, streamLengthMs - clockTicksToMs(1));
    int32_t first = clockTicksToMs(1);
    // The upper bound is raised to first because std::clamp needs low <= high, which a very short
    // show or piece of music could break. A stream length of 0 leaves the show's end as the only
    // limit.
    return std::clamp(ms, first, std::max(first, last));
}

// With a range of 5000 to 9000, a time of 8999 gives -1 and 9000 gives 5000. An unset end of -1 is
// below any valid start, so an incomplete range gives -1.
int32_t playbackLoopTarget(int32_t ms, int32_t loopStartMs, int32_t loopEndMs) {
    if (loopStartMs < 0 || loopEndMs <= loopStartMs) return -1;
    return ms >= loopEndMs ? loopStartMs : -1;
}

void playbackSeekToMs(int32_t ms) {
    PlaybackState& pb = playbackState();
    pb.seekTargetMs = playbackClampMs(ms, rootSequence().end, audioStreamLengthMs());
    audioStreamSetTimeMs(pb.seekTargetMs);
    pb.timeJumped = true;
    pb.drawPaused = true;
    pb.atEnd = false;
}

int32_t playbackBaseMs() {
    const PlaybackState& pb = playbackState();
    return pb.seekTargetMs >= 0 ? pb.seekTargetMs : runtimeState().frameTimeMs;
}

// From a frame at 30000, two presses of the right key before the next frame give 31000 and then
// 32000. A negative sum is clamped to tick 1.
void playbackSeekBy(int32_t deltaMs) { playbackSeekToMs(playbackBaseMs() + deltaMs); }

void playbackClockRead() { playbackState().seekTargetMs = -1; }

void playbackHoldAtEnd() {
    PlaybackState& pb = playbackState();
    if (pb.atEnd) return;
    int32_t last = playbackClampMs(INT32_MAX, rootSequence().end, audioStreamLengthMs());
    playbackSeekToMs(last);
    pb.paused = true;
    audioStreamPause(true);
    // Set after the seek, which clears it. The early return above then makes repeated calls do
    // nothing until a seek leaves the end.
    pb.atEnd = true;
    std::fprintf(stderr, "tovexa: the show ends at %.2f s; its last frame holds (space plays from the start)\n",
                 last / 1000.0);
}

void playbackTogglePause() {
    PlaybackState& pb = playbackState();
    if (pb.paused && pb.atEnd) playbackSeekToMs(0);
    pb.paused = !pb.paused;
    audioStreamPause(pb.paused);
    // The frame drawn on pausing is held; resuming starts from the held tick with step 0.
    pb.drawPaused = pb.paused;
    pb.timeJumped = true;
    // Swapping with an empty vector gives the memory back, which clear() would keep: 1920000 bytes
    // at 800x600.
    if (!pb.paused) std::vector<uint8_t>().swap(pb.held);
}

void playbackMarkLoopStart(int32_t ms) {
    PlaybackState& pb = playbackState();
    pb.loopStartMs = ms;
    if (pb.loopEndMs >= 0 && pb.loopEndMs <= ms) pb.loopEndMs = -1;
}

void playbackMarkLoopEnd(int32_t ms) {
    PlaybackState& pb = playbackState();
    int32_t start = pb.loopStartMs >= 0 ? pb.loopStartMs : clockTicksToMs(1);
    if (ms <= start) return;
    pb.loopStartMs = start;
    pb.loopEndMs = ms;
}

void playbackClearLoop() { playbackState().loopStartMs = playbackState().loopEndMs = -1; }

void playbackApplyLoop(int32_t ms) {
    const PlaybackState& pb = playbackState();
    int32_t target = playbackLoopTarget(ms, pb.loopStartMs, pb.loopEndMs);
    if (target >= 0) playbackSeekToMs(target);
}

void playbackHoldFrame() {
    PlaybackState& pb = playbackState();
    renderWindowSize(pb.heldWidth, pb.heldHeight);
    pb.held.resize(size_t(pb.heldWidth) * size_t(pb.heldHeight) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pb.heldWidth, pb.heldHeight, GL_RGBA, GL_UNSIGNED_BYTE, pb.held.data());
    pb.drawPaused = false;
}

// The held picture goes back with plain pixel writes; the state it needs is undone afterwards
// as the sequencer's finishing step would leave it.
bool playbackShowHeldFrame() {
    const PlaybackState& pb = playbackState();
    int32_t width = 0, height = 0;
    renderWindowSize(width, height);
    if (pb.held.empty() || pb.heldWidth != width || pb.heldHeight != height) return false;
    const GlStateCache kept = glCache();  // what the attribute stack gives back
    glPushAttrib(GL_ENABLE_BIT | GL_VIEWPORT_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
    // glDrawPixels sends its pixels through the fragment stages, so depth, blending, stencil,
    // texture or fog left on could change or drop parts of the picture.
    glCacheDisable(GL_DEPTH_TEST);
    glCacheDisable(GL_BLEND);
    glCacheDisable(GL_STENCIL_TEST);
    glCacheDisable(GL_TEXTURE_2D);
    glCacheDisable(GL_LIGHTING);
    glCacheDisable(GL_FOG);
    glCacheViewport(0, 0, pb.heldWidth, pb.heldHeight);
    glCacheMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glCacheMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // With both matrices at identity, (-1, -1) is the lower left corner of the viewport, the same
    // corner glReadPixels started from.
    glRasterPos2f(-1, -1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glDrawPixels(pb.heldWidth, pb.heldHeight, GL_RGBA, GL_UNSIGNED_BYTE, pb.held.data());
    glPopMatrix();
    glCacheMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glCacheMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    // glPopAttrib restores the switches and the viewport without the cache noticing; the saved
    // copy brings the cache's record of them back in step.
    glCache() = kept;
    return true;
}

void handleSpecialKey(int key, int, int) {
    switch (key) {
        case GLUT_KEY_LEFT: playbackSeekBy(-1000); break;
        case GLUT_KEY_RIGHT: playbackSeekBy(1000); break;
        case GLUT_KEY_PAGE_UP: playbackSeekBy(10000); break;
        case GLUT_KEY_PAGE_DOWN: playbackSeekBy(-10000); break;
        case GLUT_KEY_HOME: playbackSeekToMs(0); break;
        case GLUT_KEY_UP: scrubJumpToEvent(1); break;
        case GLUT_KEY_DOWN: scrubJumpToEvent(-1); break;
        default: break;
    }
}
