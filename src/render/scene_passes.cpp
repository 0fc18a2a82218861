// The scene frame's back end for objects: the opaque pass with COPY grids and texture tiles, the
// blended pass, and the refracting objects drawn last over what is on screen.
#include "render/render.h"
#include "render/render_internal.h"

// Draws a SceneDrawList in three passes, each walking the whole list and skipping entries that
// belong to another pass. For each draw, a pass fetches light positions if the object needs them,
// sets the colour and blend state, pushes the modelview matrix, places the object unless it is
// flexible, and calls drawObject. The state taken by frameSaveState is the baseline that is
// reapplied between objects, so one object's colour or blending does not leak into the next.
FrameSavedState frameSaveState() {
    FrameSavedState s;
    s.blend = glIsEnabled(GL_BLEND);
    glGetFloatv(GL_CURRENT_COLOR, s.colour);
    glGetIntegerv(GL_BLEND_SRC, &s.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &s.blendDst);
    return s;
}

void frameRestoreState(const FrameSavedState& s) {
    glColor4fv(s.colour);
    if (s.blend)
        glEnable(GL_BLEND);
    else
        glDisable(GL_BLEND);
    glBlendFunc(GLenum(s.blendSrc), GLenum(s.blendDst));
}

namespace {

// Texture tiling of a COPY grid: each copy shows its own tile of one texture (unrounded counts).
void pushCopyTile(const SceneObject& o, const SceneDraw& d) {
    const float cx = o.copyCount.x, cy = o.copyCount.y;
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    // With cx = 1 the copies -1, 0 and 1 start at 0, 1/3 and 2/3 of the texture, and the scale
    // below shrinks each to a third.
    glTranslatef((cx + float(d.ix)) / (2 * cx + 1), (cy + float(d.iy)) / (2 * cy + 1), 0);
    glScalef(1 / (2 * cx + 1), 1 / (2 * cy + 1), 0);
    glMatrixMode(GL_MODELVIEW);
}

// Must end in modelview mode, because the glPopMatrix that follows in drawOpaquePass has to pop
// the object's placement.
void popCopyTile() {
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// One instance of the blended or refractive pass: no grid, no tiling.
void drawSingle(Scene3D& scene, const SceneDraw& d) {
    glPushMatrix();
    drawSceneEntry(d, scene);
    glPopMatrix();
}

}  // namespace

void drawOpaquePass(Scene3D& scene, const SceneDrawList& list, const FrameSavedState& saved) {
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

void drawBlendedPass(Scene3D& scene, const SceneDrawList& list, const FrameSavedState& saved) {
    if (sceneLit(scene)) glEnable(GL_LIGHTING);
    materialMemoryBegin();
    for (int32_t k = 0; k < list.count; k++) {
        const SceneDraw& d = list.draws[size_t(k)];
        if (d.pass != ScenePass::Blended) continue;
        const SceneObject& o = scene.objects[size_t(d.object)];
        glColor4fv(saved.colour);
        glEnable(GL_BLEND);
        glBlendFunc(GLenum(o.blendSrc), GLenum(o.blendDst));
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        // Additive objects would brighten the fog colour too, so they go without it.
        if (scene.fogOn && o.blendSrc != GL_ONE)
            glEnable(GL_FOG);
        else
            glDisable(GL_FOG);
        drawSingle(scene, d);
    }
    materialMemoryEnd();
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
}

void drawRefractivePass(Scene3D& scene, const SceneDrawList& list, const FrameSavedState& saved) {
    if (sceneLit(scene)) glEnable(GL_LIGHTING);
    materialMemoryBegin();
    for (int32_t k = 0; k < list.count; k++) {
        const SceneDraw& d = list.draws[size_t(k)];
        if (d.pass != ScenePass::Refractive) continue;
        frameRestoreState(saved);
        drawSingle(scene, d);
    }
    materialMemoryEnd();
    glDisable(GL_LIGHTING);
}
