#pragma once
// What the renderer's command files share: the rows of the "GL" and "SCENE3D" kinds and their
// handlers.
#include "render/commands.h"
#include "sequence/sequence.h"

std::vector<SequenceAction> screenCommandActions();
std::vector<SequenceAction> scene3DCommandActions();

// GL STATE: the handler, and each NAME with the VALUE it accepts for the table's rule.
void screenStateCommand(const CommandRun& run);
std::vector<ParamChoice> screenStateChoices();
// GL VIEWPORT and GRAB.
void screenViewportCommand(const CommandRun& run, const CommandPass& pass);
void screenGrabCommand(const CommandRun& run, CommandPass& pass);
// The viewport a VIEWPORT or time grab replaced, put back.
void restoreSavedViewport();
// Whether a one-colour layer drawn now (blending as state holds it, no depth test) leaves every
// pixel as it was; the frame's alpha counts only where frameAlpha says it has one.
struct GlStateCache;
bool screenLayerLeavesFrame(const GlStateCache& state, const float colour[4], bool frameAlpha);

// SCENE3D commands, each the handler of its row: rendering scenes, switching cameras,
// recolouring lights, distorting objects (OBJ has no handler: it does nothing).
void sceneRenderCommand(const CommandRun& run);
void sceneCameraCommand(const CommandRun& run);
void sceneLightCommand(const CommandRun& run);
void sceneDistortCommand(const CommandRun& run);
