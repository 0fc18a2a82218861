#pragma once
// FLEX soft bodies: a spring mesh over an object's control points whose smooth surface is rebuilt
// from them every frame. CPU code only.
#include <cstdint>

#include "geometry/scene3d.h"

// values are the FLEX key's values 1 to 11 of the object settings.
void setupFlex(SceneObject& object, const float values[11]);
void computeFlexBounds(SceneObject& object);
void rebuildFlexSurface(SceneObject& object);
// One simulation step of object objectIndex of scene.
void flexStep(Scene3D& scene, int32_t objectIndex, float dt);
