// The scene frame's back end for objects: the opaque pass with COPY grids and texture tiles, the
// blended pass, and the refracting objects drawn last over what is on screen.
#include "render/placement.h"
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

// When this is false the caller leaves its lights array as it was, possibly with an earlier
// object's positions. A new use of the lights in drawObject needs its condition added here.
bool needsLightPositions(const SceneObject& o, bool shadowToo) {
    return o.bumpMapped || o.toon || (shadowToo && o.castsShadow);
}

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
void drawSingle(Scene3D& scene, const SceneDraw& d, int32_t time, const Vector3* lights) {
    SceneObject& o = scene.objects[size_t(d.object)];
    glPushMatrix();
    if (!o.flexible) placeObject(scene, d.object, time, true, false);
    drawObject(o, scene, time, lights);
    glPopMatrix();
}

}  // namespace

void drawOpaquePass(Scene3D& scene, const SceneDrawList& list, int32_t time, const FrameSavedState& saved) {
    Vector3 lights[MAX_SCENE_LIGHTS];
    materialMemoryBegin();
    for (int32_t k = 0; k < list.count; k++) {
        const SceneDraw& d = list.draws[size_t(k)];
        if (d.pass != ScenePass::Opaque) continue;
        SceneObject& o = scene.objects[size_t(d.object)];
        const Vector3 offset = copyGridOffset(o, d.ix, d.iy, d.iz);
        // Taken per copy with its own offset, since each copy stands differently to the lights.
        if (needsLightPositions(o, true)) objectLightPositions(scene, d.object, time, offset, lights);
        frameRestoreState(saved);
        glPushMatrix();
        // Comes before placeObject so that the grid is laid out along the scene's axes, outside
        // the object's own placement.
        glTranslatef(offset.x, offset.y, offset.z);
        if (!o.flexible) placeObject(scene, d.object, time, true, false);  // FLEX points are in scene space
        if (d.tiled) pushCopyTile(o, d);
        drawObject(o, scene, time, lights);
        if (d.tiled) popCopyTile();
        glPopMatrix();
    }
    materialMemoryEnd();
}

void drawBlendedPass(Scene3D& scene, const SceneDrawList& list, int32_t time, const FrameSavedState& saved) {
    if (sceneLit(scene)) glEnable(GL_LIGHTING);
    Vector3 lights[MAX_SCENE_LIGHTS];
    materialMemoryBegin();
    for (int32_t k = 0; k < list.count; k++) {
        const SceneDraw& d = list.draws[size_t(k)];
        if (d.pass != ScenePass::Blended) continue;
        SceneObject& o = scene.objects[size_t(d.object)];
        if (needsLightPositions(o, false)) objectLightPositions(scene, d.object, time, {}, lights);
        // Only the colour is taken from the saved state; the object's own blend factors replace
        // the saved ones just below.
        glColor4fv(saved.colour);
        glEnable(GL_BLEND);
        glBlendFunc(GLenum(o.blendSrc), GLenum(o.blendDst));
        // Without depth writes, a blended surface cannot hide another one that lies behind it but
        // is drawn later. Culling is off too, so the far side of a see-through object shows.
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        // Additive objects would brighten the fog colour too, so they go without it.
        if (scene.fogOn && o.blendSrc != GL_ONE)
            glEnable(GL_FOG);
        else
            glDisable(GL_FOG);
        drawSingle(scene, d, time, lights);
    }
    materialMemoryEnd();
    // The pass leaves fixed values behind, not the ones it found: culling and depth writes on,
    // blending, fog and lighting off.
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
}

// Unlike the blended pass, this sets neither depth writes, culling nor fog itself, so it draws
// with whatever the caller or the previous pass left.
void drawRefractivePass(Scene3D& scene, const SceneDrawList& list, int32_t time, const FrameSavedState& saved) {
    if (sceneLit(scene)) glEnable(GL_LIGHTING);
    Vector3 lights[MAX_SCENE_LIGHTS];
    materialMemoryBegin();
    for (int32_t k = 0; k < list.count; k++) {
        const SceneDraw& d = list.draws[size_t(k)];
        if (d.pass != ScenePass::Refractive) continue;
        SceneObject& o = scene.objects[size_t(d.object)];
        if (needsLightPositions(o, false)) objectLightPositions(scene, d.object, time, {}, lights);
        frameRestoreState(saved);
        drawSingle(scene, d, time, lights);
    }
    materialMemoryEnd();
    glDisable(GL_LIGHTING);
}
