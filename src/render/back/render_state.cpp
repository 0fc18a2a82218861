// What the scene renderer keeps between frames, and its reset.
#include "render/back/scene_passes.h"
#include "render/effects_state.h"
#include "render/commands.h"
#include "render/render.h"
#include "render/terrain.h"

// Built on the first call, and the same instance is shared by every pass and frame.
RenderState& renderState() {
    static RenderState state;
    return state;
}

void renderReset() {
    renderState().drawList.count = 0;
    renderState().drawList.dropped = 0;
    glCache().material = MaterialMemory{};
    // The GL may hand out a deleted texture's name again, and a size kept under it would then be
    // wrong.
    renderState().textureSizes.clear();
    renderState().flight = SceneCameraFlight{};
    renderState().viewsDrawn.clear();
    // Joins the worker, which may still be reading object arrays, and drops jobs that point into
    // the draw list.
    outlineJobsFinish();
    renderState().objectDraw = nullptr;
    renderState().frontDepthsWritten = false;
    renderState().boundPositions = nullptr;
    renderState().outlineCulling = true;
    terrainMeshReset();
    effectsReset();
    renderCapsReset();
    renderRegisterCommands();
}

void renderSetOutlineCulling(bool on) { renderState().outlineCulling = on; }

void renderSetCameraFlight(const SceneCameraFlight& flight) { renderState().flight = flight; }
const SceneCameraFlight& renderCameraFlight() { return renderState().flight; }
// Frames append here and stop at 16 entries, so later views go unrecorded until
// renderClearViewsDrawn is called.
const std::vector<SceneViewDrawn>& renderViewsDrawn() { return renderState().viewsDrawn; }
void renderClearViewsDrawn() { renderState().viewsDrawn.clear(); }

void materialMemoryBegin() { glCache().material = MaterialMemory{true, false, {}}; }

void materialMemoryEnd() { glCache().material = MaterialMemory{}; }
