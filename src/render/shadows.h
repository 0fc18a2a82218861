#pragma once
// Stencil shadow volumes of the objects that cast shadows.
#include <cstdint>

#include "geometry/scene3d.h"

// Called by drawObject for a casting object after its visibility test: which lights' volumes to
// draw this frame (lightShadowFlags); may mark an object visible whose shadow can be seen.
void computeShadowFlags(SceneObject& object, const Scene3D& scene);
// The facing bits of every face for every light whose flag is set.
void markFacingLights(SceneObject& object, const Scene3D& scene, const Vector3* lightPositions);
// The volume quads of one object for one light, or for every light when light is -1.
void drawShadowVolumes(const Scene3D& scene, int32_t objectIndex, const Vector3* lightPositions, int32_t light);
// The shadow pass of the scene frame, after the opaque objects.
void renderShadowPass(Scene3D& scene, int32_t time);
