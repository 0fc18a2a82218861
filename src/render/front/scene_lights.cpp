// The lights of a scene frame on the CPU: their colours with the pulse, their keyed positions
// with their place on screen, and the lights in an object's own space.
#include <algorithm>
#include <cmath>

#include "render/front/scene_list.h"
#include "render/placement.h"

int32_t sceneLightCount(const Scene3D& scene) {
    return std::clamp<int32_t>(std::min<int32_t>(scene.lightCount, int32_t(scene.lights.size())), 0,
                               MAX_SCENE_LIGHTS);
}

bool sceneLit(const Scene3D& scene) { return scene.lightingOn && sceneLightCount(scene) > 0; }

void lightDiffuse(const SceneLight& light, int32_t time, float out[3]) {
    const float pulse =
        std::sin((light.pulsePhase + float(time)) * PI_F * light.pulseFrequency) * light.pulseAmplitude;
    for (int k = 0; k < 3; k++) out[k] = std::clamp(light.colour[k] + pulse, 0.0f, 1.0f);
}

// Every light's keyed position and where it lands on screen (relative to the viewport centre)
// for the flares.
void placeLights(Scene3D& scene, const SceneView& sceneView, int32_t time) {
    const ViewMatrices& view = sceneView.matrices;
    const int32_t count = std::min<int32_t>(scene.lightCount, int32_t(scene.lights.size()));
    for (int32_t i = 0; i < count; i++) {
        SceneLight& light = scene.lights[size_t(i)];
        keyListSpline(light.positionTrack, time, light.position.x, light.position.y, light.position.z);
        double wx, wy, wz;
        const double w = view.viewport[2], h = view.viewport[3];
        if (projectPoint(view, light.position, wx, wy, wz)) {
            light.screenPos = {float(wx - w * 0.5), float(wy - h * 0.5), float(wz)};
            light.onScreen = wx >= 0 && wx < w && wy >= 0 && wy < h && wz >= 0 && wz <= 1;
        } else {
            light.screenPos = {0, 0, 0};
            light.onScreen = 0;
        }
    }
}

// The inverse placement on the CPU. A COPY instance is drawn at offset x placement, so its
// inverse is the inverse placement after undoing the offset.
void objectLightPositions(const Scene3D& scene, int32_t objectIndex, int32_t time, const Vector3& offset,
                          Vector3* out) {
    Matrix4 m;
    placeObject(m, scene, objectIndex, time, true, true);
    matTranslate(m, -offset.x, -offset.y, -offset.z);
    const Matrix4 rows = matTranspose(m);
    const int32_t count = sceneLightCount(scene);
    for (int32_t j = 0; j < count; j++) out[j] = matTransformPoint(scene.lights[size_t(j)].position, rows);
}
