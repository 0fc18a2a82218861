// The GL side of the particle systems: state, culling box against this frame's matrices, and
// each system's quads from the front end's list in one array draw.
#include <GL/gl.h>

#include <algorithm>  // std::min

#include "render/frame_stats.h"
#include "render/glcaps.h"  // compiled vertex arrays
#include "render/particles.h"
#include "render/scene_view.h"

namespace {

// Draws one system's run of quads, four vertices each, from the shared list. The array pointers
// aim into the list's own storage, so call it after the system's quads are appended: a later
// append may move that storage.
void emitQuads(const ParticleQuadList& list, size_t firstVertex, int32_t quads) {
    if (quads <= 0) return;
    // Array pointers must not change while compiled arrays are locked.
    if (glCaps().lockArrays && glCaps().unlockArraysProc) glCaps().unlockArraysProc();
    const ParticleVertex* v = list.vertices.data() + firstVertex;
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(ParticleVertex), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ParticleVertex), &v->u);
    glColorPointer(4, GL_FLOAT, sizeof(ParticleVertex), &v->r);
    glDrawArrays(GL_QUADS, 0, quads * 4);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
}

}  // namespace

// Without systems or a usable view basis it returns before touching any GL state.
void drawParticleSystems(Scene3D& scene, const SceneView& sceneView) {
    const int32_t systems = std::min(scene.particleSystemCount, int32_t(scene.particleSystems.size()));
    Vector3 sight, side, up;
    if (systems <= 0 || !sceneViewBasis(sceneView, sight, side, up)) return;
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    // Adding light gives the same sum in any order, so the quads need no depth sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    const ViewMatrices& view = sceneView.matrices;
    ParticleQuadList& list = effectsState().quads;
    // One list serves all systems, so its quad limit is shared by the whole frame.
    list.vertices.clear();
    list.quads = 0;
    for (int32_t i = 0; i < systems; i++) {
        const ParticleSystem& s = scene.particleSystems[i];
        if (!s.enabled || !particleSystemInView(s, view)) continue;
        frameStats().particleSystems += 1;
        frameStats().objectPolys += 2 * s.particleCount;
        // After a first system of 10 quads, the second starts at vertex 40 and draws only the
        // quads it added.
        const size_t first = list.vertices.size();
        const int32_t before = list.quads;
        particleBuildQuads(s, up, side, list);
        glBindTexture(GL_TEXTURE_2D, GLuint(s.texture));
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, s.envMode ? s.envMode : GL_MODULATE);
        emitQuads(list, first, list.quads - before);
    }
    // These are fixed values, not the state found on entry.
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
}
