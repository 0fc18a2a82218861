// Stencil shadows (filled in by the shadow renderer).
#include "render/shadows.h"

void computeShadowFlags(SceneObject&, const Scene3D&) {}
void markFacingLights(SceneObject&, const Scene3D&, const Vector3*) {}
void drawShadowVolumes(const Scene3D&, int32_t, const Vector3*, int32_t) {}
void renderShadowPass(Scene3D&, int32_t) {}
