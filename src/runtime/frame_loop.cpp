// The display callbacks: loading on the first frame, then clock, checks, sequencer, overlay and
// swap on every later one. The frame loop itself never clears the screen.
#include <GL/freeglut.h>  // swap, redisplay
#include <GL/glu.h>       // gluPerspective

#include <chrono>
#include <thread>

#include "pack/pack.h"
#include "runtime/clock.h"
#include "runtime/free_camera.h"
#include "runtime/music.h"
#include "runtime/overlay.h"
#include "runtime/playback.h"
#include "runtime/runtime.h"
#include "runtime/shader_warmup.h"
#include "fx2d/fx2d.h"             // the 2D commands
#include "fx2d/sprites_section.h"  // the SPRITES and MOVELISTS sections
#include "runtime/studio_hook.h"
#include "runtime/watch.h"
#include "platform/message_box.h"
#include "render/gl_context.h"
#include "script/script.h"
#include "sequence/sequence.h"
#include "render/gl_state_cache.h"


namespace {
constexpr const ViewSettings& kView = VIEW_SETTINGS;
}  // namespace

RuntimeState& runtimeState() {
    static RuntimeState state;
    return state;
}

void runtimeReset() {
    RuntimeState& rt = runtimeState();
    std::vector<std::string> positional = rt.positional;
    int argc = rt.argc;
    char** argv = rt.argv;
    rt = RuntimeState{};
    rt.positional = positional;
    rt.argc = argc;
    rt.argv = argv;
    overlayState() = OverlayState{};
    playbackReset();
    freeCameraReset();
}

void runtimeSwapBuffers(bool loadingFrame) {
    RuntimeState& rt = runtimeState();
    if (rt.beforeSwap) rt.beforeSwap(loadingFrame);
    glutSwapBuffers();
}

void reshapeView(int width, int height) {
    const GLenum mode = glCache().matrixMode;
    if (height == 0) height = 1;
    glCacheViewport(0, 0, width, height);
    glCache().stencilZero = 0;  // a new window size may bring new buffers
    renderPerspective(kView.fieldOfView, SPRITE_ASPECT * kView.aspectFactor, kView.nearDistance, kView.farDistance);
    glCacheMatrixMode(mode);
}

// GLUT draws no frame for a window nobody can see, but the show goes on with its music and must
// still end at its end: a covered window's frames are drawn from here (nothing of them shows).
void idleRedraw() {
    if (runtimeState().windowCovered)
        displayFrame();
    else
        glutPostRedisplay();
}

void runtimeWindowStatus(int state) {
    runtimeState().windowCovered = state == GLUT_HIDDEN || state == GLUT_FULLY_COVERED;
}

namespace {
void firstFrame() {
    RuntimeState& rt = runtimeState();
    Sequence& root = rootSequence();
    if (watchActive())
        watchLoadShow();
    else
        runtimeLoadShow();
    warmupWait();  // the shaders the show draws with are compiled and stored by then
    int32_t startTick = 0;
    std::string error;
    if (!clockStartTick(rt.positional, root.start, root.end, startTick, error)) {
        messageBox(error, "Tovexa");
        platformExit(1);
    }
    root.start = startTick;
    musicStart();
    platformAtExit(musicShutdown);
    rt.demoClock = startTick;
    overlayRestartRateWindow(clockTicksToMs(startTick));
    overlayState().fpsText = "thinking!";
    musicSync(clockTicksToMs(startTick));
    rt.firstFrame = false;
}

// A paused show holds its picture: the sequencer does not run (feedback pictures and
// explosions would move on), the frame kept on pausing is put back under a live overlay.
bool pausedFrame() {
    const PlaybackState& pb = playbackState();
    if (!pb.paused || pb.drawPaused || !playbackShowHeldFrame()) return false;
    RuntimeState& rt = runtimeState();
    overlayDraw(rt.frameTimeMs, clockTicksToMs(rootSequence().start));
    runtimeSwapBuffers(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));  // nothing moves: no need to spin
    return true;
}

void laterFrame() {
    RuntimeState& rt = runtimeState();
    Sequence& root = rootSequence();
    PlaybackState& pb = playbackState();
    watchPoll();
    runtimeStudioFrame();
    if (pausedFrame()) return;
    playbackApplyLoop(musicTimeMs());
    rt.previousClock = rt.demoClock;
    int32_t ms = musicTimeMs();
    rt.frameTimeMs = ms;
    rt.demoClock = clockMsToTicks(ms);
    // A time jump (seek, loop, pause, reload): this frame starts from the new time with a step
    // of 0, as the first frame of a show started there would. Everything that integrates
    // elapsed time reads it from the previous and current clocks (the explosion's steps, the
    // renderer's soft bodies, particles and flares through the scene's previous local time),
    // so none of it runs a burst of catch-up work over the jumped interval.
    playbackClockRead();
    if (pb.timeJumped) {
        rt.previousClock = rt.demoClock;
        pb.timeJumped = false;
        overlayRestartRates(ms, rt.framesTotal);
    }
    switch (clockFrameCheck(rt.demoClock, root.end, musicIsPlaying())) {
        case FrameVerdict::EndOfShow:
            // While the author edits, the end of the show is not the end of the program.
            if (watchActive()) {
                playbackHoldAtEnd();
                return;
            }
            platformExit(0);
        case FrameVerdict::SyncLost: musicSyncLost();
        case FrameVerdict::Continue: break;
    }
    freeCameraBeginFrame();
    runSequence(root, {rt.demoClock, rt.previousClock});
    if (pb.paused) playbackHoldFrame();
    overlayDraw(ms, clockTicksToMs(root.start));
    rt.framesTotal += 1;
    runtimeSwapBuffers(false);
}
}  // namespace

void displayFrame() {
    if (runtimeState().firstFrame)
        firstFrame();
    else
        laterFrame();
}
