#pragma once
// The one owner of the OpenGL state the whole show relies on: the state set at start-up, the
// standard state every frame ends with, the window size, and the 2D drawing space.
#include <cstdint>

// Sprites are drawn in x 0 .. SPRITE_ASPECT, y 0 .. 1 over the viewport, whatever its shape.
constexpr double SPRITE_ASPECT = 1.3333;

// The 3D view: vertical field of view 45 degrees, the sprite aspect whatever the window's shape,
// near 1, far 50.
struct ViewSettings {
    float fieldOfView = 45.0f;
    float aspectFactor = 1.0f;
    float nearDistance = 1.0f;
    float farDistance = 50.0f;
};
constexpr ViewSettings VIEW_SETTINGS{};

// The state every drawing part assumes (client arrays, texturing, normalisation, depth test,
// back-face culling, clear values): set once when the display is open, then three cleared
// frames so nothing of an earlier program shows.
void renderStartState();

// Copies of the screen into textures of every format the show's textures may take, into textures
// made for it and deleted again: done while loading, so that the first grab or refraction of the
// show does not wait for the GL to prepare the copy. Nothing drawn changes.
void renderPrepareScreenCopies();

// What the sequencer leaves behind after every frame: no stencil or blending, white colour,
// texturing and depth writes and test on, all colour channels written.
void renderStandardState();

// The current window's size in pixels; 0 x 0 without a GLUT window (tests without a display,
// loaders run outside the player). Asks GLUT, not the GL.
void renderWindowSize(int32_t& width, int32_t& height);

// The 3D projection as gluPerspective makes it (field of view in degrees, width over height,
// near and far distance), loaded and kept in the state cache for the scene frames; the
// modelview matrix is current afterwards. Nothing happens for a degenerate view, as there.
void renderPerspective(double fieldOfView, double aspect, double nearDistance, double farDistance);

// Begin and end of drawing in a flat space x 0 .. right, y 0 .. 1: the projection and modelview
// matrices are pushed and replaced, and popped again by renderEnd2D, which leaves the modelview
// matrix current.
void renderBegin2D(double right);
void renderEnd2D();

// One quad over the whole viewport in the colour and blending that are set (the 2D space is
// begun and ended around it).
void renderFullScreenQuad();
// The same draw with its four corners on one point: no pixel is touched, but the GL goes through
// the state and matrices of the drawn quad, which later drawing follows to the last bit.
void renderFullScreenQuadUnseen();
