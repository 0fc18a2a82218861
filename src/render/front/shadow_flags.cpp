// Per-object shadow decisions: which lights' volumes can be seen, and which faces face them.
#include <algorithm>  // std::min

#include "render/front/scene_list.h"  // sceneLightCount
#include "render/shadows.h"

namespace {

// The segment from the view centre to the light's projection against the projected box: a
// light behind the object as seen from the centre throws no visible shadow from it.
bool lightBehindBox(const SceneObject& object, const Vector3& screenPos) {
    const Vector3 origin{0, 0, 0};
    for (int i = 0; i < 36; i += 3) {
        float t;
        Vector3 n;
        if (segmentHitsTriangle(origin, screenPos, object.screenBounds[BOX_TRIANGLES[i]],
                                object.screenBounds[BOX_TRIANGLES[i + 1]], object.screenBounds[BOX_TRIANGLES[i + 2]],
                                t, n, false, false))
            return true;
    }
    return false;
}

// An object out of view still throws a visible shadow unless the light is on screen, or the
// light and the whole box lie on opposite sides of the centre, or the box lies farther out
// than the light, or the light lies behind the box.
uint8_t invisibleFlag(const SceneObject& object, const SceneLight& light) {
    if (light.onScreen) return 0;
    int opposite = 0, beyond = 0;
    const float lightLength = vec3Length(light.screenPos);
    for (const Vector3& c : object.screenBounds) {
        if (vec3Dot(light.screenPos, c) <= 0) opposite++;
        if (vec3Length(c) >= lightLength) beyond++;
    }
    if (opposite == 8 || beyond == 8) return 0;
    return lightBehindBox(object, light.screenPos) ? 0 : 1;
}

// All six outcode bits set: the box reaches both sides of the centre in x and y and has corners
// before and behind the near side, so it surrounds the camera and no volume is drawn.
bool boxSurroundsCamera(const SceneObject& object) {
    int code = 0;
    for (const Vector3& c : object.screenBounds) {
        code |= (c.x < 0 ? 1 : 8) | (c.y < 0 ? 2 : 16) | (c.z < 0 ? 4 : 32);
        if (code == 63) return true;
    }
    return false;
}

}  // namespace

void computeShadowFlags(SceneObject& object, const Scene3D& scene) {
    const int32_t lights = sceneLightCount(scene);
    for (uint8_t& f : object.lightShadowFlags) f = 0;
    if (!object.visible) {
        bool any = false;
        for (int32_t p = 0; p < lights; p++) {
            object.lightShadowFlags[p] = invisibleFlag(object, scene.lights[p]);
            any |= object.lightShadowFlags[p] != 0;
        }
        if (any) object.visible = 1;  // for the shadow pass only; drawObject stops after this
    } else if (!object.cullEnabled) {
        for (int32_t p = 0; p < lights; p++) object.lightShadowFlags[p] = 1;
    } else if (!boxSurroundsCamera(object)) {
        for (int32_t p = 0; p < lights; p++)
            object.lightShadowFlags[p] = lightBehindBox(object, scene.lights[p].screenPos) ? 0 : 1;
    }
}

void markFacingLights(SceneObject& object, const Scene3D& scene, const Vector3* lightPositions) {
    if (object.dummy || !object.visible || !lightPositions) return;
    const int32_t faces = std::min({object.faceCount, int32_t(object.triangles.size()),
                                    int32_t(object.faceNormals.size())});
    if (faces <= 0) return;
    if (int32_t(object.faceFlags.size()) < faces) object.faceFlags.resize(size_t(faces), 0);
    const int32_t vertices = int32_t(object.positions.size());
    const int32_t lights = sceneLightCount(scene);
    for (int32_t p = 0; p < lights; p++) {
        if (!object.lightShadowFlags[p]) continue;
        const uint16_t bit = uint16_t(1u << (15 - p));
        const Vector3 l = lightPositions[p];
        for (int32_t f = 0; f < faces; f++) {
            const int32_t a = object.triangles[f].a;
            if (a < 0 || a >= vertices) continue;  // a broken face faces nothing
            const Vector3 d = vec3Sub(l, object.positions[a]);
            if (vec3Dot(object.faceNormals[f], d) >= 0)  // edge-on counts as lit
                object.faceFlags[f] |= bit;
            else
                object.faceFlags[f] &= uint16_t(~bit);
        }
    }
}
