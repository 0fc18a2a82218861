#pragma once
// The scene renderer: one frame of a 3D scene and what it needs prepared while loading.
#include "geometry/scene_object.h"

// Per-vertex tangents and binormals for bump mapping; nothing for dummies or when the GL offers
// texture-env-dot3 (that path does not use them).
void computeTangents(SceneObject& object);
