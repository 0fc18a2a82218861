// The GL side of the light flares: the depth read-back that decides whether a light is hidden,
// and the glow and streak quads.
#include <GL/gl.h>

#include <algorithm>

#include "geometry/nearest.h"
#include "render/effects_state.h"
#include "render/flares.h"
#include "render/back/scene_passes.h"  // sceneLightCount, projectPoint
#include "render/frame_stats.h"
#include "render/gl_state_cache.h"

namespace {

// Hidden when something nearer was drawn at the light's pixel; a light that does not project is
// hidden, one off screen or outside the depth range is not tested and counts as visible.
bool lightVisible(const SceneLight& light, const ViewMatrices& fv) {
    double x, y, z;
    if (!projectPoint(fv, light.position, x, y, z)) return false;
    if (x < 0 || x >= fv.viewport[2] || y < 0 || y >= fv.viewport[3] || z > 1 || z < 0) return true;
    // Rounding may land on the pixel just past the edge; read the last one instead.
    const int32_t px = std::min(nearest(x), fv.viewport[2] - 1), py = std::min(nearest(y), fv.viewport[3] - 1);
    GLfloat depth = 0;
    glReadPixels(px, py, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth > z;
}

void bindFlareTexture(int32_t texture, int32_t envMode) {
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glCacheTexEnvMode(envMode ? envMode : GL_MODULATE);
}

Vector3 scaled(const Vector3& v, float s) { return Vector3{v.x * s, v.y * s, v.z * s}; }

struct ViewBasis {
    Vector3 view, side, up, eye;
};

void drawFlare(SceneLight& light, const ViewBasis& b, bool visible, uint32_t time, uint32_t step) {
    const FlareLayout f = flareLayout(light, b.eye, time);
    glPushMatrix();
    glTranslatef(light.position.x, light.position.y, light.position.z);

    bindFlareTexture(light.flareTexture2, light.flareEnvMode2);
    glPushMatrix();
    glScalef(f.glowScale, f.glowScale, f.glowScale);
    glCacheColourv(f.glowColour);
    drawFlareQuad(light, scaled(b.up, f.baseSize), scaled(b.side, f.baseSize));
    glPopMatrix();

    light.flareIntensity = flareFade(light.flareIntensity, visible, step);
    const float s = light.flareIntensity * f.baseSize;
    const Vector3 u = scaled(b.up, s), v = scaled(b.side, s);
    bindFlareTexture(light.flareTexture1, light.flareEnvMode1);
    for (const FlareStreak& streak : f.streaks) {
        glPushMatrix();
        glRotatef(streak.angle, b.view.x, b.view.y, b.view.z);
        glScalef(streak.scale, streak.scale, streak.scale);
        glCacheColour(streak.colour[0], streak.colour[1], streak.colour[2], light.flareIntensity);
        drawFlareQuad(light, u, v);
        glPopMatrix();
    }
    glPopMatrix();
}

}  // namespace

void drawLightFlares(Scene3D& scene, const SceneView& view, uint32_t time, uint32_t step) {
    const int32_t lights = sceneLightCount(scene);
    ViewBasis b;
    if (lights <= 0 || !sceneViewBasis(view, b.view, b.side, b.up)) return;
    b.eye = view.eye;
    step = flareStep(step);
    glCacheDisable(GL_LIGHTING);
    glCacheEnable(GL_BLEND);
    glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glCacheDepthMask(GL_FALSE);
    glCacheDisable(GL_CULL_FACE);
    // Every light's depth is read before any flare is drawn: a read waits until the rasteriser
    // has finished all the drawing before it, and the glows and streaks write no depth, so the
    // reads find what they would find between the flares, with one wait instead of one a light.
    bool visible[MAX_SCENE_LIGHTS];
    for (int32_t i = 0; i < lights; i++) visible[i] = lightVisible(scene.lights[i], view.matrices);
    for (int32_t i = 0; i < lights; i++) drawFlare(scene.lights[i], b, visible[i], time, step);
    glCacheEnable(GL_CULL_FACE);
    glCacheDepthMask(GL_TRUE);
    glCacheDisable(GL_BLEND);
    glCacheEnable(GL_LIGHTING);
}

void drawFlareQuad(const SceneLight&, const Vector3& u, const Vector3& v) {
    glTranslatef(-0.5f * (u.x + v.x), -0.5f * (u.y + v.y), -0.5f * (u.z + v.z));
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex3f(0, 0, 0);
    glTexCoord2f(0, 1);
    glVertex3f(u.x, u.y, u.z);
    glTexCoord2f(1, 1);
    glVertex3f(u.x + v.x, u.y + v.y, u.z + v.z);
    glTexCoord2f(1, 0);
    glVertex3f(v.x, v.y, v.z);
    glEnd();
    frameStats().objectPolys += 2;
}
