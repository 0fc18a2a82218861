// The GL side of the light flares: the depth read-back that decides whether a light is hidden,
// and the glow and streak quads.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "geometry/nearest.h"
#include "render/effects_state.h"
#include "render/flares.h"
#include "render/back/scene_passes.h"  // sceneLightCount, projectPoint
#include "render/frame_stats.h"
#include "render/gl_state_cache.h"
#include "texture/texture.h"  // textureWriteCount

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

// What the bound texture's texels reach from the centre: looked at once, and again after
// anything wrote into it. Only a texture sampled from its top level alone, whose border colour
// has no alpha, can have a reach.
FlareTextureReach boundTextureReach(GLuint texture) {
    EffectsState& effects = effectsState();
    const uint32_t writes = textureWriteCount(texture);
    const auto found = effects.flareReach.find(texture);
    if (found != effects.flareReach.end() && found->second.known && found->second.writes == writes)
        return found->second;
    GLint packBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    if (packBuffer != 0 || texture == 0) return {};  // the texels would go to the buffer: look later
    FlareTextureReach reach;
    reach.writes = writes;
    reach.known = true;
    GLint minFilter = 0, magFilter = 0, base = -1, width = 0, height = 0;
    GLfloat border[4] = {1, 1, 1, 1};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    const bool oneLevel = (minFilter == GL_LINEAR || minFilter == GL_NEAREST) && base == 0;
    if (oneLevel && border[3] == 0 && width > 0 && height > 0 && width <= 4096 && height <= 4096) {
        std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);  // rows of 4 bytes a texel: any alignment
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const bool linear = minFilter == GL_LINEAR || magFilter != GL_NEAREST;
        const FlareReach r = flareReach(rgba.data(), width, height, linear);
        reach.usable = r.usable;
        reach.radius = r.radius;
    }
    effects.flareReach[texture] = reach;
    return reach;
}

// Fragments of a flare quad beyond its picture's reach sample alpha 0, and add exactly nothing
// to colour and alpha under the additive blend (source x source alpha, plus destination); fog
// changes colour, not alpha. So a scissor box around the reach leaves every pixel as the whole
// quad would, while the rasteriser shades fewer fragments. That holds while the state is the
// flares' own: the texture alone gives the alpha (modulated or replaced, no texture generation,
// no other unit), no stencil test, no scissor box of someone else's.
bool flareBoxesHold() {
    const GlStateCache& c = glCache();
    if (glCacheIsEnabled(GL_SCISSOR_TEST) || glCacheIsEnabled(GL_STENCIL_TEST) || !glCacheIsEnabled(GL_BLEND))
        return false;
    if (c.blendSrc != GL_SRC_ALPHA || c.blendDst != GL_ONE || c.activeUnit != 0) return false;
    if (c.envMode[0] != GL_MODULATE && c.envMode[0] != GL_REPLACE) return false;
    const uint8_t* unit0 = c.unitEnabled[0];
    if (!unit0[size_t(GlUnitCap::Texture2D)]) return false;
    for (GlUnitCap gen : {GlUnitCap::GenS, GlUnitCap::GenT, GlUnitCap::GenR, GlUnitCap::GenQ})
        if (unit0[size_t(gen)]) return false;
    for (int32_t unit = 1; unit < GL_CACHE_UNITS; unit++)
        if (c.unitEnabled[unit][size_t(GlUnitCap::Texture1D)] || c.unitEnabled[unit][size_t(GlUnitCap::Texture2D)])
            return false;
    return true;
}

struct FlareClip {
    bool on = false;  // the boxes hold for this call
    const ViewMatrices* view = nullptr;
};

void bindFlareTexture(int32_t texture, int32_t envMode) {
    glCacheBindTexture(GL_TEXTURE_2D, GLuint(texture));
    glCacheTexEnvMode(envMode ? envMode : GL_MODULATE);
}

// The scissor box for the next quad (centred on centre, spanned by u and v, any turn about its
// centre) with the bound texture, or none when its reach or its box is not known.
void clipFlareQuad(const FlareClip& clip, int32_t texture, const Vector3& centre, const Vector3& u,
                   const Vector3& v) {
    FlareBox box;
    if (clip.on) {
        const FlareTextureReach reach = boundTextureReach(GLuint(texture));
        if (reach.usable && flareBox(*clip.view, centre, u, v, reach.radius, box)) {
            glCacheEnable(GL_SCISSOR_TEST);
            glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            return;
        }
    }
    glCacheDisable(GL_SCISSOR_TEST);
}

Vector3 scaled(const Vector3& v, float s) { return Vector3{v.x * s, v.y * s, v.z * s}; }

struct ViewBasis {
    Vector3 view, side, up, eye;
};

void drawFlare(SceneLight& light, const ViewBasis& b, const FlareClip& clip, bool visible, uint32_t time,
               uint32_t step) {
    const FlareLayout f = flareLayout(light, b.eye, time);
    glPushMatrix();
    glTranslatef(light.position.x, light.position.y, light.position.z);

    bindFlareTexture(light.flareTexture2, light.flareEnvMode2);
    glPushMatrix();
    glScalef(f.glowScale, f.glowScale, f.glowScale);
    glCacheColourv(f.glowColour);
    clipFlareQuad(clip, light.flareTexture2, light.position, scaled(b.up, f.baseSize * f.glowScale),
                  scaled(b.side, f.baseSize * f.glowScale));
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
        clipFlareQuad(clip, light.flareTexture1, light.position, scaled(u, streak.scale), scaled(v, streak.scale));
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
    const FlareClip clip{flareBoxesHold(), &view.matrices};
    for (int32_t i = 0; i < lights; i++) drawFlare(scene.lights[i], b, clip, visible[i], time, step);
    if (clip.on) glCacheDisable(GL_SCISSOR_TEST);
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
