// Tangent frames for bump mapping without texture-env-dot3.
#include "geometry/geometry.h"

// Derives each vertex's frame from its normal alone, crossed with the fixed diagonal (1, 1, 1). A
// normal with three equal components gives zero tangent and binormal.
void computeTangentFrames(SceneObject& object) {
    const size_t n = object.normals.size();
    object.tangents.resize(n);
    object.binormals.resize(n);
    Vector3 d{1, 1, 1};
    vec3Normalize(d);
    for (size_t v = 0; v < n; v++) {
        Vector3 t = vec3Cross(object.normals[v], d);
        vec3Normalize(t);
        Vector3 b = vec3Cross(object.normals[v], t);
        vec3Normalize(b);
        object.tangents[v] = t;
        object.binormals[v] = b;
    }
}
