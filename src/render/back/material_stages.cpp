// The material stages of an object as a table: how each draws (the front end's plan says when). The bump,
// base, environment and gloss stages are in their own files; the toon ramp and the outline here.
#include "render/back/object_draw.h"
#include "render/back/scene_passes.h"
#include "render/frame_stats.h"
#include "render/glcaps.h"
#include "render/gl_state_cache.h"


const MaterialStage MATERIAL_STAGES[MATERIAL_STAGE_COUNT] = {
    {"bump", drawBumpStage}, {"base", drawBaseStage},  {"environment", drawEnvironmentStage},
    {"gloss", drawGlossStage}, {"toon", drawToonStage}, {"outline", drawOutlineStage},
};

// The ramp's u is the light intensity worked out by prepareToon; over a reflection the ramp is
// blended with the object's toon blend.
void drawToonStage(SceneObject& o, StageContext&) {
    glCacheDisable(GL_LIGHTING);
    glCacheDisable(GL_TEXTURE_2D);
    glCacheEnable(GL_TEXTURE_1D);
    glCacheBindTexture(GL_TEXTURE_1D, GLuint(o.toonTexture));
    if (o.toonEnvMode != 0) glCacheTexEnvMode(o.toonEnvMode);
    if (o.envMapped) {
        glCacheEnable(GL_BLEND);
        glCacheBlendFunc(GLenum(o.toonBlendSrc), GLenum(o.toonBlendDst));
        glCacheColour(1, 1, 1, 1);
    }
    drawArrays(o, false, false, true);
    if (o.envMapped) glCacheDisable(GL_BLEND);
    glCacheDisable(GL_TEXTURE_1D);
}

namespace {

// The faces the outline sends: null for all of them, else the list without those its culling
// drops and those the front faces hide. Only where the state lets a fragment failing the depth
// test change nothing (no stencil op on the way) and the front faces' depths are in place.
// Polygon offset is never switched on by this program, and the depth range stays 0..1; the
// viewport and scissor are those the front faces were drawn with.
const std::vector<Triangle>* outlineFaces(const SceneObject& o) {
    RenderState& state = renderState();
    const GlStateCache& c = glCache();
    const auto on = [&c](GlCap cap) { return c.enabled[size_t(cap)] != 0; };
    const bool stencilQuiet = !on(GlCap::StencilTest) || (c.stencilOps.fail == GL_KEEP && c.stencilOps.depthFail == GL_KEEP);
    if (!state.outlineCulling || !state.frontDepthsWritten || !state.objectDraw || !on(GlCap::DepthTest) ||
        (c.depthFunc != GL_LESS && c.depthFunc != GL_LEQUAL) || !stencilQuiet || !on(GlCap::CullFace) ||
        c.cullFace != GL_FRONT || c.frontFace != GL_CCW || o.positions.size() < size_t(o.vertexCount) ||
        o.triangles.size() < size_t(o.faceCount))
        return nullptr;
    const OutlineCullInput in = outlineCullInput(o, state.objectDraw->modelview, c);
    OutlineCullResult result;
    const std::vector<Triangle>* faces = nullptr;
    if (!outlineJobTake(state.objectDraw, in, result, faces) && outlineCullFaces(in, state.outlineCull, result))
        faces = &state.outlineCull.faces;
    if (faces) frameStats().outlineFacesHidden += result.hidden;
    return faces;
}

}  // namespace

// Back faces drawn as wide black lines: only their edges along the silhouette show round the
// front faces.
void drawOutlineStage(SceneObject& o, StageContext&) {
    glCacheColour(0, 0, 0, 1);
    glCacheDisable(GL_LIGHTING);
    glCacheDisable(GL_TEXTURE_2D);
    glCacheCullFace(GL_FRONT);
    glLineWidth(float(o.silhouetteWidth));
    glCachePolygonMode(GL_BACK, GL_LINE);
    if (o.silhouetteSmooth) {
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glCacheEnable(GL_LINE_SMOOTH);
        glCacheEnable(GL_BLEND);
        glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    const std::vector<Triangle>* faces = outlineFaces(o);
    frameStats().outlineFacesSent += faces ? int32_t(faces->size()) : o.faceCount;
    drawArraysLikeImmediate(o, false, false, true, faces);
    if (o.silhouetteSmooth) {
        glCacheDisable(GL_LINE_SMOOTH);
        glCacheDisable(GL_BLEND);
    }
    glCachePolygonMode(GL_BACK, GL_FILL);
    glLineWidth(1);
    glCacheCullFace(GL_BACK);
}
