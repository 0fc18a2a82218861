// Object distortions (filled in by the distortion code).
#include "render/distort.h"

void distortRadialWave(SceneObject&, int32_t, const float*, const float*, float) {}
void distortTwist(SceneObject&, int32_t, const float*, const float*) {}
void distortBend(SceneObject&, int32_t, const float*) {}
