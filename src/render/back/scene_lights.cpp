// The lights of a scene frame on the GL: ambient and diffuse colours with their pulse, fog, and
// the placed lights' positions.
#include <algorithm>

#include "render/back/scene_passes.h"
#include "render/gl_state_cache.h"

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

// With the camera's modelview current: the first eight lights' positions.
void sendLightPositions(const Scene3D& scene) {
    const int32_t count = std::min<int32_t>(std::min<int32_t>(scene.lightCount, int32_t(scene.lights.size())),
                                            MAX_SCENE_LIGHTS);
    for (int32_t i = 0; i < count; i++) {
        const Vector3& p = scene.lights[size_t(i)].position;
        const GLfloat position[4] = {p.x, p.y, p.z, 1};
        glLightfv(GLenum(GL_LIGHT0 + i), GL_POSITION, position);
    }
}
