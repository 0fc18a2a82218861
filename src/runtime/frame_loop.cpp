// The display callbacks: loading on the first frame, then clock, checks, sequencer, overlay and
// swap on every later one. The frame loop itself never clears the screen.
#include <GL/freeglut.h>  // swap, redisplay
#include <GL/glu.h>       // gluPerspective

#include "pack/pack.h"
#include "runtime/clock.h"
#include "runtime/music.h"
#include "runtime/overlay.h"
#include "runtime/runtime.h"
#include "fx2d/fx2d.h"             // the 2D commands
#include "fx2d/sprites_section.h"  // the SPRITES and MOVELISTS sections
#include "platform/message_box.h"
#include "render/gl_context.h"
#include "script/script.h"
#include "sequence/sequence.h"

static constexpr const char* SCRIPT_FILE = "scripts\\script.ini";
static constexpr const char* SEQUENCE_FILE = "scripts\\script.sqp";

static constexpr const ViewSettings& kView = VIEW_SETTINGS;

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
}

void runtimeSwapBuffers(bool loadingFrame) {
    RuntimeState& rt = runtimeState();
    if (rt.beforeSwap) rt.beforeSwap(loadingFrame);
    glutSwapBuffers();
}

void reshapeView(int width, int height) {
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    if (height == 0) height = 1;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kView.fieldOfView, SPRITE_ASPECT * kView.aspectFactor, kView.nearDistance, kView.farDistance);
    glMatrixMode(GLenum(mode));
}

void idleRedraw() { glutPostRedisplay(); }

// Everything is loaded in one go, with a loading frame before each step.
static void loadContent() {
    fx2dRegisterCommands();
    drawLoadingStep();
    loadMaterials(SCRIPT_FILE);
    drawLoadingStep();
    loadSpritesAndMoveLists(SCRIPT_FILE);
    drawLoadingStep();
    loadScenes(SCRIPT_FILE);
    drawLoadingStep();
    loadSequence(rootSequence(), SEQUENCE_FILE);
    drawLoadingStep();
    packReleaseLoadArea();
}

static void firstFrame() {
    RuntimeState& rt = runtimeState();
    Sequence& root = rootSequence();
    loadContent();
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

static void laterFrame() {
    RuntimeState& rt = runtimeState();
    Sequence& root = rootSequence();
    rt.previousClock = rt.demoClock;
    int32_t ms = musicTimeMs();
    rt.frameTimeMs = ms;
    rt.demoClock = clockMsToTicks(ms);
    switch (clockFrameCheck(rt.demoClock, root.end, musicIsPlaying())) {
        case FrameVerdict::EndOfShow: platformExit(0);
        case FrameVerdict::SyncLost: musicSyncLost();
        case FrameVerdict::Continue: break;
    }
    runSequence(root, {rt.demoClock, rt.previousClock});
    if (rt.statsVisible)
        drawStatsOverlay(ms, clockTicksToMs(root.start));
    else
        overlayRestartRateWindow(ms);
    rt.framesTotal += 1;
    runtimeSwapBuffers(false);
}

void displayFrame() {
    if (runtimeState().firstFrame)
        firstFrame();
    else
        laterFrame();
}
