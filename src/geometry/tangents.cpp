// Tangent frames for bump mapping without texture-env-dot3.
#include "geometry/geometry.h"

#include <algorithm>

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

void prepareBumpArrays(SceneObject& o, bool dot3) {
    if (o.dummy) return;
    const size_t n = size_t(std::max(o.vertexCount, 0));
    o.texCoords2.assign(n, TexCoord2{});
    // The dot3 form draws refraction from the second coordinates; they start as the first.
    if (o.refractive && dot3) std::copy_n(o.texCoords.begin(), std::min(n, o.texCoords.size()), o.texCoords2.begin());
    o.bumpLightColours.assign(n, Vector3{});
    computeTangentFrames(o);  // both forms may run: the viewer switches dot3 and multitexturing during the show
    o.tangents.resize(n);
    o.binormals.resize(n);
}
