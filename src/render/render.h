#pragma once
// The scene renderer: one frame of a 3D scene and what it needs prepared while loading. The frame
// calls the terrain, soft bodies, shadows, particles and flares through their own headers
// (terrain.h, geometry/flex.h, shadows.h, particles.h, flares.h).
#include <cstdint>

#include "geometry/scene3d.h"
#include "geometry/scene_object.h"

// Everything the renderer keeps between frames (the draw list, the terrain builds' scratch, the
// shadow, particle and flare state) back to its state at program start; a reload calls it.
void renderReset();

// Whether the outline stage leaves out the back faces whose lines the object's own front faces
// hide (on from the start; off sends every face, with the same pixels).
void renderSetOutlineCulling(bool on);

// One frame of scene at the scene-local times of this and the previous frame (ticks); their
// difference is the frame step. Does not clear any buffer.
void renderScene3D(Scene3D& scene, int32_t time, int32_t previousTime);

// Draws one object of scene at modelview in the frame's view: the visibility test, the surface
// preparations and the material stages; lightPositions are the scene's lights in the object's
// space (one per light, at most MAX_SCENE_LIGHTS; null when it needs none). The current modelview
// matrix is left at modelview.
struct SceneView;
void drawObject(Scene3D& scene, int32_t objectIndex, const SceneView& view, const Matrix4& modelview, int32_t time,
                const Vector3* lightPositions);
