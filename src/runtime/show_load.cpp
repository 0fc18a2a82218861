// Loading a show, and unloading it again for a reload: every subsystem back to its state at
// program start, so nothing of the old show leaks into the new one.

#include "fx2d/fx2d.h"
#include "fx2d/sprites_section.h"
#include "pack/pack.h"
#include "pack/report.h"
#include "proctex/proctex.h"
#include "render/commands.h"
#include "render/frame_stats.h"
#include "render/gl_context.h"  // the window size
#include "render/glcaps.h"      // what the bump set-up prepares for
#include "runtime/overlay.h"
#include "runtime/playback.h"
#include "runtime/runtime.h"
#include "runtime/watch.h"
#include "script/material.h"
#include "geometry/flex.h"
#include "geometry/scene3d.h"
#include "geometry/vecmath.h"
#include "render/render.h"
#include "script/scene_sections.h"
#include "script/script.h"
#include "script/script_sections.h"
#include "sequence/sequence.h"
#include "sequence/sequence_check.h"
#include "sequence/sequence_file.h"
#include "texture/texture.h"
#include "render/gl_state_cache.h"

namespace {
// The labels the overlay names events by are stored in the timeline file (the player's loader
// skips them).
void showReadEventLabels() {
    OverlayState& ov = overlayState();
    ov.eventLabels.clear();
    PackFile file;
    packFileOpen(file, SEQUENCE_FILE);
    SeqFile seq;
    seqFileRead(packFileBytes(file), seq);
    packFileClose(file);
    for (const SeqFileEvent& e : seq.events) ov.eventLabels.push_back(e.label);
}
}  // namespace

void runtimeLoadShow() {
    runtimeState().showLoads += 1;
    renderRegisterCommands();
    fx2dRegisterCommands();
    overlayState().loadingSteps = 0;
    drawLoadingStep();
    scriptCheckFile(SCRIPT_FILE);  // lines no loader takes are reported, as tovexa-check reports them
    // The loaders prepare for this window and this GL.
    ScriptLoadTarget& target = scriptLoadTarget();
    renderWindowSize(target.windowWidth, target.windowHeight);
    target.bumpDot3 = glCaps().dot3;
    loadMaterials(SCRIPT_FILE);
    drawLoadingStep();
    loadSpritesAndMoveLists(SCRIPT_FILE);
    drawLoadingStep();
    loadScenes(SCRIPT_FILE);
    drawLoadingStep();
    loadSequence(rootSequence(), SEQUENCE_FILE);
    if (rootSequence().events.empty())
        reportWarning(SEQUENCE_FILE, 0, 0, "missing or holds no events: the show has no timeline and ends at once");
    // Names that match nothing, as tovexa-check reports them: otherwise a scene just never shows.
    const SequenceCheckNames names = fx2dCheckNamesLoaded();
    if (!watchCheckTimelineNames(names))
        sequenceCheck(rootSequence(), SEQUENCE_FILE, names, nullptr, SequenceCheckScope::Names);
    showReadEventLabels();
    renderPrepareScreenCopies();
    drawLoadingStep();
    packReleaseLoadArea();
}

// What the soft bodies keep between frames outside the scene records: the contact list and the
// random source. (The particles' and flares' state is the renderer's, reset by renderReset.)
void runtimeResetSceneEffects() { flexReset(); }

void runtimeUnloadShow() {
    textureReleaseAll();
    materialListReset();
    fx2dReset();
    // The 3D side: scenes with their objects, lights, cameras and particle systems, terrains, the
    // scene loader, the renderer's own state (draw list, terrain scratch, the shadow, particle and
    // flare state with the particles' random numbers), and the C run-time's random sequence the
    // terrain recipes and scattering draw from.
    sceneListReset();
    terrainListReset();
    sceneSectionsReset();
    renderReset();
    runtimeResetSceneEffects();
    randomReset();
    sequenceReset();
    genReset();
    frameStats() = FrameStats{};
    // What the sequence's commands may leave switched on; the loading frames set the rest.
    glCacheDisable(GL_POLYGON_STIPPLE);
    glCacheDisable(GL_LIGHTING);
    glCacheDisable(GL_FOG);
    glCacheDisable(GL_STENCIL_TEST);
    glCacheDisable(GL_BLEND);
    glCacheStencilFunc(GL_ALWAYS, 0, ~0u);
    glCacheStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glCacheColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glCacheDepthMask(GL_TRUE);
    glCacheEnable(GL_DEPTH_TEST);
    glCacheMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    int32_t width = 0, height = 0;
    renderWindowSize(width, height);
    reshapeView(width, height);
}

void runtimeReloadShow() {
    runtimeUnloadShow();
    OverlayState& ov = overlayState();
    ov.loadingHidden = true;
    runtimeLoadShow();
    ov.loadingHidden = false;
    // The new show starts where the music is, as a show started there would: step 0.
    playbackState().timeJumped = true;
    playbackState().drawPaused = true;
}
