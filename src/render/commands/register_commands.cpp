// Wiring the renderer's kinds into the sequencer's command table.
#include "render/commands/commands_internal.h"

#include "render/gl_context.h"  // the standard state

namespace {

// The main pass ends with the viewport a VIEWPORT changed put back and the standard state.
void screenFrameEnd() {
    if (sequenceState().viewportChanged) restoreSavedViewport();
    renderStandardState();
}

}  // namespace

void renderRegisterCommands() {
    sequenceRegisterKind("GL", screenCommandActions());
    sequenceRegisterKind("SCENE3D", scene3DCommandActions());
    sequenceRegisterFrameEnd(screenFrameEnd);
}
