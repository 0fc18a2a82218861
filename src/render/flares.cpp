// Light flares (filled in by the flare renderer).
#include "render/flares.h"

void drawLightFlares(Scene3D&, uint32_t, uint32_t) {}
void drawFlareQuad(const SceneLight&, const Vector3&, const Vector3&) {}
