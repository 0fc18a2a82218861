// The scene frame's back end for objects: the opaque pass with COPY grids and texture tiles, the
// blended pass, and the refracting objects drawn last over what is on screen.
#include "render/render.h"
#include "render/back/scene_passes.h"
#include "render/gl_state_cache.h"

void frameRestoreState(const GlStateCache& s) {
    glCacheColourv(s.colour);
    glCacheSetEnabled(GL_BLEND, glCacheWasEnabled(s, GL_BLEND));
    glCacheBlendFunc(s.blendSrc, s.blendDst);
}

namespace {

// Texture tiling of a COPY grid: each copy shows its own tile of one texture (unrounded counts).
void pushCopyTile(const SceneObject& o, const SceneDraw& d) {
    const float cx = o.copyCount.x, cy = o.copyCount.y;
    glCacheMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glTranslatef((cx + float(d.ix)) / (2 * cx + 1), (cy + float(d.iy)) / (2 * cy + 1), 0);
    glScalef(1 / (2 * cx + 1), 1 / (2 * cy + 1), 0);
    glCacheMatrixMode(GL_MODELVIEW);
}

void popCopyTile() {
    glCacheMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glCacheMatrixMode(GL_MODELVIEW);
}

// One instance of the blended or refractive pass: no grid, no tiling.
void drawSingle(Scene3D& scene, const SceneDraw& d) {
    glPushMatrix();
    drawSceneEntry(d, scene);
    glPopMatrix();
}

}  // namespace

void drawOpaquePass(Scene3D& scene, const SceneDrawList& list, const GlStateCache& saved) {
    materialMemoryBegin();
    for (int32_t k = 0; k < list.count; k++) {
        const SceneDraw& d = list.draws[size_t(k)];
        if (d.pass != ScenePass::Opaque) continue;
        frameRestoreState(saved);
        if (!d.visible) continue;
        glPushMatrix();
        if (d.tiled) pushCopyTile(scene.objects[size_t(d.object)], d);
        drawSceneEntry(d, scene);
        if (d.tiled) popCopyTile();
        glPopMatrix();
    }
    materialMemoryEnd();
}

namespace {

// The lit single-instance passes: lighting on where the scene is lit, then each entry of pass
// after before(entry) has set up its state, inside one material memory.
template <typename Before>
void drawSinglePass(Scene3D& scene, const SceneDrawList& list, ScenePass pass, Before before) {
    if (sceneLit(scene)) glCacheEnable(GL_LIGHTING);
    materialMemoryBegin();
    for (int32_t k = 0; k < list.count; k++) {
        const SceneDraw& d = list.draws[size_t(k)];
        if (d.pass != pass) continue;
        before(scene.objects[size_t(d.object)]);
        drawSingle(scene, d);
    }
    materialMemoryEnd();
}

}  // namespace

void drawBlendedPass(Scene3D& scene, const SceneDrawList& list, const GlStateCache& saved) {
    drawSinglePass(scene, list, ScenePass::Blended, [&](const SceneObject& o) {
        glCacheColourv(saved.colour);
        glCacheEnable(GL_BLEND);
        glCacheBlendFunc(GLenum(o.blendSrc), GLenum(o.blendDst));
        glCacheDepthMask(GL_FALSE);
        glCacheDisable(GL_CULL_FACE);
        // Additive objects would brighten the fog colour too, so they go without it.
        glCacheSetEnabled(GL_FOG, scene.fogOn && o.blendSrc != GL_ONE);
    });
    glCacheEnable(GL_CULL_FACE);
    glCacheDepthMask(GL_TRUE);
    glCacheDisable(GL_BLEND);
    glCacheDisable(GL_FOG);
    glCacheDisable(GL_LIGHTING);
}

void drawRefractivePass(Scene3D& scene, const SceneDrawList& list, const GlStateCache& saved) {
    drawSinglePass(scene, list, ScenePass::Refractive, [&](const SceneObject&) { frameRestoreState(saved); });
    glCacheDisable(GL_LIGHTING);
}
