// The material stages of an object as a table: how each draws (the front end's plan says when). The bump,
// base, environment and gloss stages are in their own files; the toon ramp and the outline here.
#include "render/back/object_draw.h"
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

// Back faces drawn as wide black lines: only their edges along the silhouette show round the
// front faces.
void drawOutlineStage(SceneObject& o, StageContext&) {
    glCacheColour(0, 0, 0, 1);
    glCacheDisable(GL_LIGHTING);
    glCacheDisable(GL_TEXTURE_2D);
    glCullFace(GL_FRONT);
    glLineWidth(float(o.silhouetteWidth));
    glPolygonMode(GL_BACK, GL_LINE);
    if (o.silhouetteSmooth) {
        glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
        glCacheEnable(GL_LINE_SMOOTH);
        glCacheEnable(GL_BLEND);
        glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    drawArraysLikeImmediate(o, false, false, true);
    if (o.silhouetteSmooth) {
        glCacheDisable(GL_LINE_SMOOTH);
        glCacheDisable(GL_BLEND);
    }
    glPolygonMode(GL_BACK, GL_FILL);
    glLineWidth(1);
    glCullFace(GL_BACK);
}
