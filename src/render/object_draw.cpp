// drawObject: the visibility test, the surface preparations, then the material stages from the
// stage table, with the state the stages change put back afterwards.
#include <algorithm>

#include "geometry/flex.h"
#include "render/frame_stats.h"
#include "render/glcaps.h"
#include "render/object_draw.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "render/shadows.h"

namespace {

// The state drawObject gives back as it found it.
struct ObjectSavedState {
    GLboolean lighting, texture2d, blend, fog, depthMask;
    GLint blendSrc, blendDst, envMode;
    GLfloat colour[4];
};

void setEnabled(GLenum cap, GLboolean on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// Within an object pass a material equal to the one sent last is not sent again.
void setMaterial(const SceneObject& o) {
    // The memory holds only if setMaterial is the sole sender of materials during a pass. Outside
    // a pass nothing is compared or recorded and the material is always sent.
    MaterialMemory& memory = renderState().material;
    if (memory.active) {
        if (memory.known && std::equal(o.surface, o.surface + 10, memory.values)) return;
        std::copy(o.surface, o.surface + 10, memory.values);
        memory.known = true;
    }
    // surface holds ambient in 0..2, diffuse in 3..5, specular in 6..8 and shininess as a fraction
    // in 9.
    const GLfloat ambient[4] = {o.surface[0], o.surface[1], o.surface[2], 1};
    const GLfloat diffuse[4] = {o.surface[3], o.surface[4], o.surface[5], 1};
    const GLfloat specular[4] = {o.surface[6], o.surface[7], o.surface[8], 1};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    // GL rejects a shininess outside 0..128, hence the clamp: 0.5 gives 64, while 2 would give 256
    // and is held at 128.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(o.surface[9] * 128, 0.0f, 128.0f));
}

void prepareSurfaces(SceneObject& o, Scene3D& scene, int32_t time, const Vector3* lightPositions) {
    const int32_t lights = sceneLightCount(scene);
    // The steps that change the shape come first, so that light data, toon coordinates and shadow
    // flags are worked out on this frame's surface. A period of 0 is kept out because morphStep
    // works with a fraction of it.
    if (o.frameCount > 0 && o.morphPeriod > 0) morphStep(o, time);
    if (o.flexible) rebuildFlexSurface(o);
    if (o.bumpMapped) prepareBump(o, time, lights, lightPositions);
    if (o.toon) prepareToon(o, lights, lightPositions);
    if (o.refractive) prepareRefraction(o);
    if (o.castsShadow) computeShadowFlags(o, scene);
}

// Arrays a damaged or half-built object may lack: such an object is not drawn at all.
bool drawable(const SceneObject& o) {
    // glDrawElements does not check array lengths, so a short array would be read past its end:
    // 100 vertices with 99 normals are refused. A negative vertexCount turns into a huge size_t
    // and is refused too.
    const size_t n = size_t(o.vertexCount);
    return o.faceCount > 0 && o.positions.size() >= n && o.normals.size() >= n && o.texCoords.size() >= n &&
           o.triangles.size() >= size_t(o.faceCount);
}

}  // namespace

void drawObject(SceneObject& object, Scene3D& scene, int32_t time, const Vector3* lightPositions) {
    if (object.dummy) return;
    object.visible = 1;
    if (object.cullEnabled) object.visible = objectInView(object, readViewMatrices());
    if (!object.visible) {
        // An object outside the view can still throw a shadow into it, so its flags are kept up to
        // date although nothing else is prepared.
        if (object.castsShadow) computeShadowFlags(object, scene);
        return;
    }
    prepareSurfaces(object, scene, time, lightPositions);
    // Tested after the preparations, which can rebuild the arrays, and before any GL state is
    // changed here, so this return has nothing to restore.
    if (!drawable(object)) return;

    ObjectSavedState saved;
    glGetFloatv(GL_CURRENT_COLOR, saved.colour);
    // Only the caller's alpha is kept: (0.2, 0.4, 0.6, 0.5) becomes (1, 1, 1, 0.5), so a fade set
    // by the caller still reaches the stages.
    glColor4f(1, 1, 1, saved.colour[3]);
    setMaterial(object);
    saved.lighting = glIsEnabled(GL_LIGHTING);
    // With GL_REPLACE the texture overrides the lit colour, so lighting would be wasted. The flag
    // must be saved before this line, or the restore would bring back the changed state.
    if ((!object.textured && !object.glossMapped) || object.textureEnvMode == GL_REPLACE) glDisable(GL_LIGHTING);
    saved.texture2d = glIsEnabled(GL_TEXTURE_2D);
    saved.blend = glIsEnabled(GL_BLEND);
    saved.fog = glIsEnabled(GL_FOG);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &saved.depthMask);
    glGetIntegerv(GL_BLEND_SRC, &saved.blendSrc);
    glGetIntegerv(GL_BLEND_DST, &saved.blendDst);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &saved.envMode);  // so later 2D drawing finds its mode

    const GlCaps& caps = glCaps();
    StageContext context;
    // Read afresh for each object, so the viewer's switches take effect at the next one drawn.
    context.dot3 = caps.dot3;
    context.multitexture = caps.multitexture && caps.activeTextureProc && caps.clientActiveTextureProc;
    context.combine = caps.envCombine;
    context.add = caps.envAdd;
    context.fogWasOn = saved.fog;
    context.blendWasOn = saved.blend;
    context.depthWasOn = saved.depthMask;
    context.blendSrc = saved.blendSrc;
    context.blendDst = saved.blendDst;
    // One context serves all stages, so table order matters. An object with only envMapped,
    // glossMapped and a silhouetteWidth of 2 runs environment, gloss and outline, in that order.
    for (const MaterialStage& stage : MATERIAL_STAGES)
        if (stage.applies(object)) stage.draw(object, context);

    // Texturing and the environment mode belong to the active unit, so the stages must have
    // returned to the unit that was active at the save. The material is not put back, which is why
    // MaterialMemory can skip equal ones.
    setEnabled(GL_LIGHTING, saved.lighting);
    setEnabled(GL_TEXTURE_2D, saved.texture2d);
    setEnabled(GL_BLEND, saved.blend);
    setEnabled(GL_FOG, saved.fog);
    glDepthMask(saved.depthMask);
    glColor4fv(saved.colour);
    glBlendFunc(GLenum(saved.blendSrc), GLenum(saved.blendDst));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, saved.envMode);
    FrameStats& stats = frameStats();
    stats.objectsDrawn += 1;
    // Faces count once per object, however many stages drew them.
    stats.objectPolys += object.faceCount;
}
