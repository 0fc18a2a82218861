#pragma once
// Lens flares of the lights: the glow, the six streaks, the fade when something hides a light.
#include <cstdint>

#include "geometry/scene3d.h"

// time and step (this frame's time minus the previous one's) are scene-local ticks; the caller
// pushes and pops the modelview matrix around the call.
void drawLightFlares(Scene3D& scene, uint32_t time, uint32_t step);
// One textured quad centred on the current origin and spanned by u and v.
void drawFlareQuad(const SceneLight& light, const Vector3& u, const Vector3& v);
