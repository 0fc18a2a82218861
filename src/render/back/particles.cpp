// The GL side of the particle systems: state, culling box against this frame's matrices, and
// each system's quads from the front end's list in one array draw.
#include <GL/gl.h>

#include <algorithm>  // std::min

#include "render/frame_stats.h"
#include "render/glcaps.h"  // compiled vertex arrays
#include "render/particles.h"
#include "render/scene_view.h"
#include "render/gl_state_cache.h"

namespace {

// Draws one system's run of the shared list. The array pointers start at firstVertex, so the draw
// itself counts from 0. The texture coordinate array must already be on; normals end up on and
// colours off.
void emitQuads(const ParticleQuadList& list, size_t firstVertex, int32_t quads) {
    if (quads <= 0) return;
    // The array pointers must not change while an earlier draw's arrays are still locked.
    if (glCaps().lockArrays && glCaps().unlockArraysProc) glCaps().unlockArraysProc();
    const ParticleVertex* v = list.vertices.data() + firstVertex;
    glCacheClientArray(GL_NORMAL_ARRAY, false);
    glCacheClientArray(GL_COLOR_ARRAY, true);
    glVertexPointer(3, GL_FLOAT, sizeof(ParticleVertex), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ParticleVertex), &v->u);
    glColorPointer(4, GL_FLOAT, sizeof(ParticleVertex), &v->r);
    glDrawArrays(GL_QUADS, 0, quads * 4);
    glCacheClientArray(GL_COLOR_ARRAY, false);
    glCacheClientArray(GL_NORMAL_ARRAY, true);
}

}  // namespace

void drawParticleSystems(Scene3D& scene, const SceneView& sceneView) {
    const int32_t systems = std::min(scene.particleSystemCount, int32_t(scene.particleSystems.size()));
    Vector3 sight, side, up;
    // Leaves before any state is changed, so there is nothing to put back.
    if (systems <= 0 || !sceneViewBasis(sceneView, sight, side, up)) return;
    glCacheDisable(GL_LIGHTING);
    glCacheEnable(GL_BLEND);
    // Each quad is added to the picture, scaled by its alpha. With depth writes off as well, no
    // quad hides another and the systems need no sorting.
    glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glCacheDepthMask(GL_FALSE);
    glCacheDisable(GL_CULL_FACE);
    const ViewMatrices& view = sceneView.matrices;
    ParticleQuadList& list = effectsState().quads;
    list.vertices.clear();
    list.quads = 0;
    for (int32_t i = 0; i < systems; i++) {
        const ParticleSystem& s = scene.particleSystems[i];
        if (!s.enabled || !particleSystemInView(s, view)) continue;
        frameStats().particleSystems += 1;
        frameStats().objectPolys += 2 * s.particleCount;
        // The list grows across systems: after 10 quads the next system starts at vertex 40.
        const size_t first = list.vertices.size();
        const int32_t before = list.quads;
        particleBuildQuads(s, up, side, list);
        glCacheBindTexture(GL_TEXTURE_2D, GLuint(s.texture));
        glCacheTexEnvMode(s.envMode ? s.envMode : GL_MODULATE);
        // Drawn only once the system is built, since growing the vector can move its storage.
        emitQuads(list, first, list.quads - before);
    }
    // Fixed values, not those found on entry.
    glCacheEnable(GL_CULL_FACE);
    glCacheDepthMask(GL_TRUE);
    glCacheDisable(GL_BLEND);
    glCacheEnable(GL_LIGHTING);
}
