// The back end of one prepared instance: its modelview, the uploads its preparation asks for,
// then the material stages the front end chose, with the state the stages change put back.
#include <algorithm>

#include "geometry/flex.h"
#include "render/frame_stats.h"
#include "render/glcaps.h"
#include "render/back/object_draw.h"
#include "render/render.h"
#include "render/back/scene_passes.h"
#include "render/shadows.h"
#include "render/gl_state_cache.h"

namespace {

// Within an object pass a material equal to the one sent last is not sent again.
void setMaterial(const SceneObject& o) {
    // The memory lives in the state record, so glCacheReset forgets it while glCacheReadBack keeps
    // it. While it is not active, the material is sent on each call.
    MaterialMemory& memory = glCache().material;
    if (memory.active) {
        if (memory.known && std::equal(o.surface, o.surface + 10, memory.values)) return;
        std::copy(o.surface, o.surface + 10, memory.values);
        memory.known = true;
    }
    const GLfloat ambient[4] = {o.surface[0], o.surface[1], o.surface[2], 1};
    const GLfloat diffuse[4] = {o.surface[3], o.surface[4], o.surface[5], 1};
    const GLfloat specular[4] = {o.surface[6], o.surface[7], o.surface[8], 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    // The last surface value is scaled to the GL's exponent range: 0.5 gives 64, and 1.5 gives
    // 192, clamped to 128. The GL refuses values outside 0 to 128.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(o.surface[9] * 128, 0.0f, 128.0f));
}

}  // namespace

// Draws one prepared instance. Matrix and uploads come first, then the state is saved, the stages
// run, and the state is put back. An invisible entry returns before touching the GL or the
// counters.
void drawSceneEntry(const SceneDraw& draw, Scene3D& scene) {
    if (!draw.visible) return;
    SceneObject& object = scene.objects[size_t(draw.object)];
    if (draw.prepareAgain) prepareInstanceSurfaces(draw, object, scene, renderState().view);
    glLoadMatrixf(draw.modelview.m);
    // outlineFaces takes the modelview from this pointer. It is cleared after the stages, because
    // the draw may be a local of drawObject.
    renderState().objectDraw = &draw;
    // Depths from an earlier instance say nothing about this one; drawBoundArrays sets the flag
    // again once this object's front faces are in the depth buffer.
    renderState().frontDepthsWritten = false;
    if (object.bumpMapped) uploadBumpFrame(object, renderState().view.bumpDot3);
    if (object.refractive && renderState().view.bumpDot3) copyRefractionScreen(object);

    // What the stages change is put back from the cache as it was before them.
    const GlStateCache saved = glCache();
    // White leaves texture colours as they are, and the caller's alpha is kept: 0.5 gives (1, 1,
    // 1, 0.5).
    glCacheColour(1, 1, 1, saved.colour[3]);
    setMaterial(object);
    // With GL_REPLACE the texture's colour takes the place of the lit one, so lighting would be
    // wasted.
    if ((!object.textured && !object.glossMapped) || object.textureEnvMode == GL_REPLACE) glCacheDisable(GL_LIGHTING);

    const GlCaps& caps = glCaps();
    StageContext context;
    context.dot3 = caps.dot3;
    context.multitexture = caps.multitexture && caps.activeTextureProc && caps.clientActiveTextureProc;
    context.combine = caps.envCombine;
    context.add = caps.envAdd;
    context.bumpDot3 = renderState().view.bumpDot3;
    // The saved copy is asked, so the stages see the caller's state and not changes made since.
    context.fogWasOn = glCacheWasEnabled(saved, GL_FOG);
    context.blendWasOn = glCacheWasEnabled(saved, GL_BLEND);
    context.depthWasOn = saved.depthMask;
    context.blendSrc = GLint(saved.blendSrc);
    context.blendDst = GLint(saved.blendDst);
    // Bit k picks row k of the table and lower rows draw first: a mask of 34 (2 + 32) runs base,
    // then outline. The outline comes last so that it can use the depths of the front faces.
    for (int k = 0; k < MATERIAL_STAGE_COUNT; k++)
        if (draw.stages & (1u << k)) MATERIAL_STAGES[k].draw(object, context);

    renderState().objectDraw = nullptr;
    renderState().frontDepthsWritten = false;

    // Only these switches and the values below are put back here; a stage that changes anything
    // else, such as the culled face or 1D texturing, must undo it itself. The record is not simply
    // copied back, since that would change nothing in the GL and would lose the material just
    // remembered.
    for (GLenum cap : {GL_LIGHTING, GL_TEXTURE_2D, GL_BLEND, GL_FOG}) glCacheSetEnabled(cap, glCacheWasEnabled(saved, cap));
    glCacheDepthMask(saved.depthMask);
    glCacheColourv(saved.colour);
    glCacheBlendFunc(saved.blendSrc, saved.blendDst);
    glCacheTexEnvMode(saved.envMode[std::clamp(saved.activeUnit, 0, GL_CACHE_UNITS - 1)]);  // later 2D drawing finds its mode
    FrameStats& stats = frameStats();
    stats.objectsDrawn += 1;
    stats.objectPolys += object.faceCount;
}

void drawObject(Scene3D& scene, int32_t objectIndex, const SceneView& view, const Matrix4& modelview, int32_t time,
                const Vector3* lightPositions) {
    // An index outside the scene draws nothing.
    if (objectIndex < 0 || size_t(objectIndex) >= scene.objects.size()) return;
    SceneDraw draw;
    draw.object = objectIndex;
    draw.modelview = modelview;
    if (lightPositions)
        for (int32_t i = 0; i < sceneLightCount(scene); i++) draw.lights[i] = lightPositions[i];
    // Object, matrix and lights must be filled in before this call, which completes the draw for
    // drawSceneEntry. With null light positions, the lights keep the values SceneDraw starts with.
    prepareSceneDraw(draw, scene.objects[size_t(objectIndex)], scene, view, time);
    drawSceneEntry(draw, scene);
}
