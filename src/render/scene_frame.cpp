// The frame of a 3D scene (filled in by the scene renderer).
#include "render/render.h"

void renderScene3D(Scene3D&, int32_t, int32_t) {}

void drawObject(SceneObject&, Scene3D&, int32_t, const Vector3*) {}
