// One frame of a 3D scene: camera, lights and fog, the terrain, the soft bodies, the opaque
// objects, the shadows, the blended objects, particles, flares and the refracting objects, in
// that order. Buffers are not cleared here; the timeline's frame set-up does that.
#include <algorithm>

#include "geometry/flex.h"
#include "render/flares.h"
#include "render/frame_stats.h"
#include "render/back/object_draw.h"  // bumpUsesDot3
#include "render/particles.h"
#include "render/render.h"
#include "render/back/scene_passes.h"
#include "render/shadows.h"
#include "render/terrain.h"
#include "render/gl_state_cache.h"

namespace {

void drawSceneTerrain(Scene3D& scene, const SceneView& view, int32_t time, const GlStateCache& saved) {
    std::deque<LodTerrain>& terrains = terrainList();
    if (scene.terrainIndex < 0 || scene.terrainIndex >= int32_t(terrains.size())) return;
    drawTerrain(terrains[size_t(scene.terrainIndex)], time, view);
    frameRestoreState(saved);
}

void runParticles(Scene3D& scene, const SceneView& view, int32_t frameStep) {
    if (frameStep > 0) {
        const int32_t lights = std::min<int32_t>(scene.lightCount, int32_t(scene.lights.size()));
        const int32_t systems = std::min<int32_t>(scene.particleSystemCount, int32_t(scene.particleSystems.size()));
        for (int32_t s = 0; s < systems; s++) {
            ParticleSystem& system = scene.particleSystems[size_t(s)];
            for (int32_t l = 0; l < lights; l++)
                if (scene.lights[size_t(l)].name == system.name) attachToLight(system, scene.lights[size_t(l)]);
            updateParticles(system, frameStep);
        }
    }
    glPushMatrix();
    drawParticleSystems(scene, view);
    glPopMatrix();
}

// Kept for the player's free camera: which scene and camera were seen, and from where.
void noteViewDrawn(const Scene3D& scene, const SceneView& view) {
    std::vector<SceneViewDrawn>& drawn = renderState().viewsDrawn;
    if (!view.placed || drawn.size() >= 16) return;
    drawn.push_back({scene.name, scene.cameras[size_t(scene.cameraIndex)].name, view});
}

}  // namespace

void renderScene3D(Scene3D& scene, int32_t time, int32_t previousTime) {
    const int32_t frameStep = time - previousTime;
    const GlStateCache saved = glCache();  // the entry state, put back between the parts
    setSceneLighting(scene, time);

    glCacheMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glCacheMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    SceneView& view = renderState().view;
    view.bumpDot3 = bumpUsesDot3();
    sceneViewPlaceCamera(scene, time, view);
    sceneViewFly(scene, renderState().flight, time, view);
    noteViewDrawn(scene, view);
    sceneViewApply(view);
    placeLights(scene, view, time);
    sendLightPositions(scene);

    drawSceneTerrain(scene, view, time, saved);
    flexStepScene(scene, frameStep);

    SceneDrawList& list = renderState().drawList;
    buildSceneDrawList(scene, view, time, list);
    renderCapDropped(RenderCap::DrawInstances, list.dropped);
    outlineJobsStart(scene, list);
    drawOpaquePass(scene, list, saved);
    outlineJobsFinish();
    glCacheDisable(GL_FOG);
    if (scene.shadowsOn) renderShadowPass(scene, view, time);
    if (list.anyBlended) drawBlendedPass(scene, list, saved);

    glCacheMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glCacheMatrixMode(GL_MODELVIEW);
    runParticles(scene, view, frameStep);
    glPushMatrix();
    drawLightFlares(scene, view, uint32_t(std::max(time, 0)), uint32_t(std::max(frameStep, 0)));
    glPopMatrix();

    if (list.anyRefractive) drawRefractivePass(scene, list, saved);
    frameRestoreState(saved);
}
