#pragma once
// The sequencer's kinds the renderer draws: "GL" (the screen state, full-screen colour layers,
// viewports and grabs) and "SCENE3D" (rendering scenes, cameras, lights, distortions). The
// sequencer sits below the renderer, so these are registered into its command table when the
// player or a tool starts, with the standard state every main pass ends with. renderReset
// registers them too, so a reset renderer is wired to the sequencer.
#include <cstdint>

void renderRegisterCommands();

// Copies the frame-buffer rectangle (x, y, width, height) to the same place in mip level 0 of
// texture; width and height are limited to the maximum texture size.
void copyToTexture(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t texture);
