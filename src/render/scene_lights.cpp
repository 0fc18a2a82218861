// The lights of a scene frame: ambient and diffuse colours with their pulse, fog, the keyed
// positions with their place on screen, and the lights in an object's own space.
#include <GL/glu.h>
#include <algorithm>
#include <cmath>

#include "render/placement.h"
#include "render/render_internal.h"
#include "render/gl_state_cache.h"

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

// Ambient, the eight light switches with their colours, and fog.
void setSceneLighting(const Scene3D& scene, int32_t time) {
    const GLfloat ambient[4] = {scene.ambient[0], scene.ambient[1], scene.ambient[2], 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    for (int i = 0; i < MAX_SCENE_LIGHTS; i++) glCacheDisable(GLenum(GL_LIGHT0 + i));
    if (sceneLit(scene)) {
        glCacheEnable(GL_LIGHTING);
        const GLfloat black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
        for (int32_t i = 0; i < sceneLightCount(scene); i++) {
            float c[3];
            lightDiffuse(scene.lights[size_t(i)], time, c);
            const GLfloat diffuse[4] = {c[0], c[1], c[2], 1};
            const GLenum id = GLenum(GL_LIGHT0 + i);
            glCacheEnable(id);
            glLightfv(id, GL_DIFFUSE, diffuse);
            glLightfv(id, GL_AMBIENT, black);
            glLightfv(id, GL_SPECULAR, white);
        }
    } else {
        glCacheDisable(GL_LIGHTING);
    }
    if (scene.fogOn) {
        glCacheEnable(GL_FOG);
        const GLfloat colour[4] = {scene.fogColour[0], scene.fogColour[1], scene.fogColour[2], 1};
        glFogfv(GL_FOG_COLOR, colour);
        glFogf(GL_FOG_DENSITY, scene.fogDensity);
        glFogf(GL_FOG_START, scene.fogStart);
        glFogf(GL_FOG_END, scene.fogEnd);
    } else {
        glCacheDisable(GL_FOG);
    }
}

// With the camera in place: every light's keyed position, its GL position and where it lands on
// screen (relative to the viewport centre) for the flares.
void updateLights(Scene3D& scene, const SceneView& sceneView, int32_t time) {
    if (scene.lights.empty()) return;
    const ViewMatrices& view = sceneView.matrices;
    const int32_t count = std::min<int32_t>(scene.lightCount, int32_t(scene.lights.size()));
    for (int32_t i = 0; i < count; i++) {
        SceneLight& light = scene.lights[size_t(i)];
        keyListSpline(light.positionTrack, time, light.position.x, light.position.y, light.position.z);
        if (i < MAX_SCENE_LIGHTS) {
            const GLfloat p[4] = {light.position.x, light.position.y, light.position.z, 1};
            glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, p);
        }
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
