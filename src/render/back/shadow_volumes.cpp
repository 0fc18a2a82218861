// The GL side of the stencil shadows: the volume strips as triangles and the pass that counts
// them into the stencil buffer and darkens every pixel inside a volume.
#include <GL/gl.h>

#include <algorithm>  // std::min
#include <array>
#include <vector>

#include "render/gl_context.h"  // the darkening quad
#include "render/glcaps.h"      // compiled vertex arrays
#include "render/placement.h"   // placeObject
#include "render/back/scene_passes.h"  // objectLightPositions
#include "render/shadows.h"
#include "render/gl_state_cache.h"

namespace {

// Each strip a, a', b, b' as the two triangles a triangle strip makes of it: (a, a', b) and
// (b, a', b'), so the winding is the strip's.
const std::vector<GLuint>& stripIndices() {
    static std::vector<GLuint> indices = [] {
        std::vector<GLuint> v(size_t(SHADOW_MAX_STRIPS) * 6);
        for (GLuint s = 0; s < GLuint(SHADOW_MAX_STRIPS); s++) {
            const GLuint b = s * 4;
            const GLuint tri[6] = {b, b + 1, b + 2, b + 2, b + 1, b + 3};
            for (int k = 0; k < 6; k++) v[s * 6 + k] = tri[k];
        }
        return v;
    }();
    return indices;
}

// Where the stencil may hold something other than zero: anywhere, or only within the covered
// tiles (nowhere when none is).
struct StencilDirt {
    bool anywhere = true;
    ShadowCoverage* tiles = nullptr;
};

// The darkening over window rectangles that do not overlap, in one draw: the viewport as 0..1
// both ways, as the full-screen quad has it, and quads with their corners on pixel edges, so each
// covers just its rectangle's pixels, once (no pixel centre lies on an edge).
void drawRects(const std::vector<ShadowRect>& rects, const int32_t viewport[4]) {
    const float sx = 1.0f / float(viewport[2]), sy = 1.0f / float(viewport[3]);
    renderBegin2D(1);
    glBegin(GL_QUADS);
    for (const ShadowRect& r : rects) {
        const float x0 = float(r.x0 - viewport[0]) * sx, x1 = float(r.x1 - viewport[0]) * sx;
        const float y0 = float(r.y0 - viewport[1]) * sy, y1 = float(r.y1 - viewport[1]) * sy;
        glVertex3f(x0, y0, 0);  // counter-clockwise, as the full-screen quad
        glVertex3f(x1, y0, 0);
        glVertex3f(x1, y1, 0);
        glVertex3f(x0, y1, 0);
    }
    glEnd();
    renderEnd2D();
}

// One black quad with alpha shadowStrength over the viewport where the stencil is not zero; when
// the stencil is known to be zero outside the covered tiles, quads over those only (the
// full-screen quad would change nothing elsewhere). With zeroAfter the quads also set what they
// darken to zero, which leaves the whole stencil zero when they covered all that was not: a clear
// without a pass of its own.
void darkenStencil(float strength, const StencilDirt& dirt, bool zeroAfter) {
    if (!dirt.anywhere && !dirt.tiles->any) return;
    glCacheColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glCacheColour(0, 0, 0, strength);
    glCacheEnable(GL_BLEND);
    glCacheBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glCacheStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glCacheStencilOp(GL_KEEP, GL_KEEP, zeroAfter ? GL_ZERO : GL_KEEP);
    glCacheDisable(GL_DEPTH_TEST);
    if (dirt.anywhere) {
        renderFullScreenQuad();
    } else {
        std::vector<ShadowRect>& rects = effectsState().coverageRects;
        shadowCoverageRects(*dirt.tiles, rects);
        drawRects(rects, dirt.tiles->viewport);
    }
    glCacheEnable(GL_DEPTH_TEST);
    glCacheDisable(GL_BLEND);
}

// The tiles are laid over the viewport the frame's view holds; that is the GL's own one when the GL
// took it as it was given, which it does for one that lies within the window's size.
bool viewportAsGiven(const SceneView& view) {
    const int32_t* vp = view.matrices.viewport;
    const int32_t w = view.windowWidth, h = view.windowHeight;
    return vp[2] > 0 && vp[3] > 0 && vp[2] <= w && vp[3] <= h && vp[0] >= -w && vp[0] <= w && vp[1] >= -h &&
           vp[1] <= h;
}

}  // namespace

void shadowEmitVolumes(const ShadowVolumeList& list) {
    if (list.strips <= 0) return;
    if (glCaps().lockArrays && glCaps().unlockArraysProc) glCaps().unlockArraysProc();
    // Only positions: the normal and texture-coordinate arrays the objects use stay off meanwhile.
    glCacheClientArray(GL_NORMAL_ARRAY, false);
    glCacheClientArray(GL_TEXTURE_COORD_ARRAY, false);
    glVertexPointer(3, GL_FLOAT, 0, list.vertices.data());
    glDrawElements(GL_TRIANGLES, list.strips * 6, GL_UNSIGNED_INT, stripIndices().data());
    glCacheClientArray(GL_NORMAL_ARRAY, true);
    glCacheClientArray(GL_TEXTURE_COORD_ARRAY, true);
}

void renderShadowPass(Scene3D& scene, const SceneView& view, int32_t time) {
    // A volume changes the stencil only within the window tiles its triangles can reach. When
    // the stencil was cleared with the frame, it stays zero outside the tiles of the volumes drawn
    // since, so the darkening quad needs to cover only those, and before the next light it can
    // put back the zeros itself instead of a clear. Under a scissor box set by someone else, or
    // with a viewport the GL may not have taken as given, the quad and the clears cover what
    // they always did.
    const bool ownScissor = !glCacheIsEnabled(GL_SCISSOR_TEST);
    const bool tiled = viewportAsGiven(view);
    StencilDirt dirt{!(ownScissor && tiled && glCache().stencilZero), &effectsState().coverage};
    glCacheDisable(GL_BLEND);
    glCacheDisable(GL_LIGHTING);
    glCacheDisable(GL_TEXTURE_2D);
    glCacheDepthMask(GL_FALSE);
    glCacheEnable(GL_STENCIL_TEST);
    const int32_t lights = sceneLightCount(scene);
    const int32_t iterations = scene.shadowPerLight ? lights : 1;
    const int32_t objects = std::min(scene.objectCount, int32_t(scene.objects.size()));
    ShadowVolumeList& list = effectsState().volumes;
    // The casters this pass takes in, with the lights in their space and their facing bits,
    // once for all iterations.
    std::vector<int32_t>& casters = effectsState().casters;
    std::vector<std::array<Vector3, MAX_SCENE_LIGHTS>>& lightsOf = effectsState().casterLights;
    casters.clear();
    lightsOf.clear();
    for (int32_t i = 0; i < objects; i++) {
        SceneObject& o = scene.objects[i];
        if (!o.castsShadow || o.blended || o.refractive || !o.visible || o.dummy) continue;
        casters.push_back(i);
        lightsOf.emplace_back();
        objectLightPositions(scene, i, time, Vector3{0, 0, 0}, lightsOf.back().data());  // no grid offset
        markFacingLights(o, scene, lightsOf.back().data());
    }
    for (int32_t it = 0; it < iterations; it++) {
        const int32_t light = scene.shadowPerLight ? it : -1;
        if (it > 0 && (dirt.anywhere || dirt.tiles->any)) {
            glClear(GL_STENCIL_BUFFER_BIT);
            dirt.anywhere = !ownScissor || !tiled;
        }
        if (tiled) shadowCoverageBegin(*dirt.tiles, view.matrices.viewport);
        glCacheColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glCacheStencilFunc(GL_ALWAYS, 1, ~0u);
        for (size_t c = 0; c < casters.size(); c++) {
            const int32_t i = casters[c];
            shadowBuildVolumes(scene.objects[i], scene, lightsOf[c].data(), light, list);
            if (list.strips == 0) continue;
            Matrix4 modelview = view.camera;
            placeObject(modelview, scene, i, time, true, false);
            // Nothing of it in view: the GL would draw no pixel of it.
            if (tiled && !shadowCoverageAdd(*dirt.tiles, list, modelview, view.matrices)) continue;
            glPushMatrix();
            glLoadMatrixf(modelview.m);
            // Back faces are culled: the first draw counts the volumes' front faces up, the
            // second, with the winding turned, their back faces down.
            glCacheStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            shadowEmitVolumes(list);
            glCacheFrontFace(GL_CW);
            glCacheStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
            shadowEmitVolumes(list);
            glCacheFrontFace(GL_CCW);
            glPopMatrix();
        }
        // The last light's counts stay in the stencil as they always did.
        const bool zeroAfter = !dirt.anywhere && it + 1 < iterations;
        darkenStencil(scene.shadowStrength, dirt, zeroAfter);
        if (zeroAfter) dirt.tiles->any = false;
    }
    glCacheEnable(GL_TEXTURE_2D);
    glCacheDepthMask(GL_TRUE);
    glCacheDisable(GL_STENCIL_TEST);
    // The colour mask is on again even when no iteration ran (no lights with ADDSHADOW).
    glCacheColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}
