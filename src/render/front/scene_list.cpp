// The scene frame's front end: which object instances each pass draws, COPY grids expanded, in
// a list of fixed size, each placed, tested against the view and with its surfaces prepared. No
// GL here.
#include <algorithm>
#include <cstdlib>

#include "geometry/flex.h"
#include "geometry/nearest.h"
#include "render/front/surface_prep.h"
#include "render/placement.h"
#include "render/shadows.h"
#include "render/frame_stats.h"
#include "render/effects_state.h"
#include "render/render.h"
#include "render/front/scene_list.h"
#include "render/terrain.h"

void copyGridCounts(const SceneObject& object, int32_t& nx, int32_t& ny, int32_t& nz) {
    nx = nearest(object.copyCount.x);
    ny = nearest(object.copyCount.y);
    nz = nearest(object.copyCount.z);
}

Vector3 copyGridOffset(const SceneObject& object, int32_t ix, int32_t iy, int32_t iz) {
    const Vector3& lo = object.bounds.corner[0];
    const Vector3& hi = object.bounds.corner[7];
    return {(object.copySpacing.x + (hi.x - lo.x)) * float(ix), (object.copySpacing.y + (hi.y - lo.y)) * float(iy),
            (object.copySpacing.z + (hi.z - lo.z)) * float(iz)};
}

namespace {

// The slot's cell, pass and tiling; the rest is filled when the entry is prepared.
bool append(SceneDrawList& list, int32_t object, int32_t ix, int32_t iy, int32_t iz, ScenePass pass, uint8_t tiled) {
    if (list.count >= SCENE_MAX_DRAWS) {
        list.dropped++;
        return false;
    }
    SceneDraw& d = list.draws[size_t(list.count++)];
    d.object = object;
    d.ix = ix, d.iy = iy, d.iz = iz;
    d.pass = pass;
    d.tiled = tiled;
    return true;
}

// A grid of copies: nothing bigger than the list can hold is walked, so a huge COPY count costs
// no time beyond counting what it drops.
void appendGrid(SceneDrawList& list, const SceneObject& o, int32_t index) {
    int32_t nx, ny, nz;
    copyGridCounts(o, nx, ny, nz);
    if (nx < 0 || ny < 0 || nz < 0) return;  // the range -n..n of a negative count is empty
    // In double: three counts near INT32_MAX multiply past any integer type.
    const double cells = (2.0 * nx + 1) * (2.0 * ny + 1) * (2.0 * nz + 1);
    const int32_t room = SCENE_MAX_DRAWS - list.count;
    if (cells > room) {
        list.dropped = int32_t(std::min(double(list.dropped) + cells - room, double(INT32_MAX)));
        if (room <= 0) return;
    }
    const uint8_t tiled = o.copyCount.x != 0 && o.copyCount.y != 0 && o.copyTextureSpread != 0;
    for (int32_t ix = -nx; ix <= nx; ix++)
        for (int32_t iy = -ny; iy <= ny; iy++)
            for (int32_t iz = -nz; iz <= nz; iz++) {
                if (list.count >= SCENE_MAX_DRAWS) return;
                append(list, index, ix, iy, iz, ScenePass::Opaque, tiled);
            }
}

}  // namespace

namespace {

// Arrays a damaged or half-built object may lack: such an object is not drawn at all.
bool drawable(const SceneObject& o) {
    const size_t n = size_t(o.vertexCount);
    return o.faceCount > 0 && o.positions.size() >= n && o.normals.size() >= n && o.texCoords.size() >= n &&
           o.triangles.size() >= size_t(o.faceCount);
}

bool needsLightPositions(const SceneObject& o, bool shadowToo) {
    return o.bumpMapped || o.toon || (shadowToo && o.castsShadow);
}

// Where the instance is drawn: the camera, the grid offset (opaque pass), then the object's
// placement (FLEX points are already in scene space); the lights in its space where it needs
// them.
void placeDraw(SceneDraw& d, const Scene3D& scene, const SceneView& view, int32_t time) {
    const SceneObject& o = scene.objects[size_t(d.object)];
    const bool opaque = d.pass == ScenePass::Opaque;
    const Vector3 offset = opaque ? copyGridOffset(o, d.ix, d.iy, d.iz) : Vector3{};
    d.modelview = view.camera;
    if (opaque) matTranslate(d.modelview, offset.x, offset.y, offset.z);
    if (!o.flexible) placeObject(d.modelview, scene, d.object, time, true, false);
    if (needsLightPositions(o, opaque)) objectLightPositions(scene, d.object, time, offset, d.lights);
}

}  // namespace

ViewMatrices viewWithModelview(const SceneView& view, const Matrix4& modelview) {
    ViewMatrices m = view.matrices;
    for (int i = 0; i < 16; i++) m.modelview[i] = modelview[i];
    return m;
}

void prepareSceneDraw(SceneDraw& d, SceneObject& o, Scene3D& scene, const SceneView& view, int32_t time) {
    d.visible = 0;
    d.stages = 0;
    if (o.dummy) return;
    const ViewMatrices matrices = viewWithModelview(view, d.modelview);
    o.visible = 1;
    if (o.cullEnabled) o.visible = objectInView(o, matrices);
    if (!o.visible) {
        if (o.castsShadow) computeShadowFlags(o, scene);  // its shadow may still show
        return;
    }
    const int32_t lights = sceneLightCount(scene);
    if (o.frameCount > 0 && o.morphPeriod > 0) morphStep(o, time);
    if (o.flexible) rebuildFlexSurface(o);
    if (o.bumpMapped) {
        animateBumpHeight(o, time);
        prepareBump(o, lights, d.lights, view.bumpDot3);
    }
    if (o.toon) prepareToon(o, lights, d.lights);
    if (o.refractive) prepareRefraction(o, matrices, view);
    if (o.castsShadow) computeShadowFlags(o, scene);
    if (!drawable(o)) return;
    d.visible = 1;
    d.stages = materialStagePlan(o);
}

void prepareInstanceSurfaces(const SceneDraw& d, SceneObject& o, const Scene3D& scene, const SceneView& view) {
    const uint8_t visible = o.visible;
    o.visible = 1;
    const int32_t lights = sceneLightCount(scene);
    if (o.bumpMapped) prepareBump(o, lights, d.lights, view.bumpDot3);
    if (o.toon) prepareToon(o, lights, d.lights);
    if (o.refractive) prepareRefraction(o, viewWithModelview(view, d.modelview), view);
    o.visible = visible;
}

void buildSceneDrawList(Scene3D& scene, const SceneView& view, int32_t time, SceneDrawList& list) {
    list.count = 0;
    list.dropped = 0;
    list.anyBlended = list.anyRefractive = false;
    const int32_t count = std::min<int32_t>(scene.objectCount, int32_t(scene.objects.size()));
    for (int32_t i = 0; i < count; i++) {
        const SceneObject& o = scene.objects[size_t(i)];
        if (o.blended) {
            list.anyBlended = true;
            continue;
        }
        if (o.refractive) {
            list.anyRefractive = true;
            continue;
        }
        if (o.dummy) continue;
        appendGrid(list, o, i);
    }
    if (list.anyBlended)
        for (int32_t i = 0; i < count; i++)
            if (scene.objects[size_t(i)].blended && !scene.objects[size_t(i)].dummy)
                append(list, i, 0, 0, 0, ScenePass::Blended, 0);
    if (list.anyRefractive)
        for (int32_t i = 0; i < count; i++)
            if (scene.objects[size_t(i)].refractive && !scene.objects[size_t(i)].dummy)
                append(list, i, 0, 0, 0, ScenePass::Refractive, 0);

    // Placement, visibility and preparation in list order: an object's fields end up as its last
    // instance left them, as the shadow pass expects.
    std::vector<int32_t>& shown = list.visibleInstances;
    shown.assign(size_t(count), 0);
    for (int32_t k = 0; k < list.count; k++) {
        SceneDraw& d = list.draws[size_t(k)];
        placeDraw(d, scene, view, time);
        prepareSceneDraw(d, scene.objects[size_t(d.object)], scene, view, time);
        shown[size_t(d.object)] += d.visible;
    }
    for (int32_t k = 0; k < list.count; k++) {
        SceneDraw& d = list.draws[size_t(k)];
        d.prepareAgain = d.visible && shown[size_t(d.object)] > 1;
    }
}
