// FLEX soft bodies (filled in by the soft-body code).
#include "geometry/flex.h"

void setupFlex(SceneObject&, const float*) {}
void computeFlexBounds(SceneObject&) {}
void rebuildFlexSurface(SceneObject&) {}
void flexStep(Scene3D&, int32_t, float) {}
