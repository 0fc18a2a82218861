// Mesh preparation that depends on what the GL offers.
#include "geometry/geometry.h"
#include "render/glcaps.h"  // glCaps().dot3
#include "render/render.h"

void computeTangents(SceneObject& object) {
    if (object.dummy || glCaps().dot3) return;  // the dot3 path does not use them
    computeTangentFrames(object);
}
