// The scene frame's front end: which object instances each pass draws, COPY grids expanded, in
// a list of fixed size. No GL here.
#include <algorithm>

#include "geometry/nearest.h"
#include "render/frame_stats.h"
#include "render/effects_state.h"
#include "render/render.h"
#include "render/render_internal.h"
#include "render/terrain.h"

// Holds the renderer's shared state and fills its draw list. The accessors all reach one record
// that lives in a function-local static, so a reference they hand out shows later changes.
// buildSceneDrawList writes the opaque instances first, expanded by appendGrid, then the blended
// and the refractive ones. When the list fills up, it is therefore the later entries that are
// dropped, and only counted.
RenderState& renderState() {
    static RenderState state;
    return state;
}

// The list's entries and its anyBlended and anyRefractive flags stay as they are:
// buildSceneDrawList sets the flags anew, and a count of zero hides old entries.
void renderReset() {
    renderState().drawList.count = 0;
    renderState().drawList.dropped = 0;
    renderState().material = MaterialMemory{};
    renderState().flight = SceneCameraFlight{};
    renderState().viewsDrawn.clear();
    terrainMeshReset();
    effectsReset();
}

void renderSetCameraFlight(const SceneCameraFlight& flight) { renderState().flight = flight; }
const SceneCameraFlight& renderCameraFlight() { return renderState().flight; }
const std::vector<SceneViewDrawn>& renderViewsDrawn() { return renderState().viewsDrawn; }
void renderClearViewsDrawn() { renderState().viewsDrawn.clear(); }

// Replaces the whole record, so nothing remembered in one pass reaches the next; each pass pairs
// this with materialMemoryEnd around its loop.
void materialMemoryBegin() { renderState().material = MaterialMemory{true, false, {}}; }

void materialMemoryEnd() { renderState().material = MaterialMemory{}; }

// A count n means n copies to either side of the original, 2n + 1 along the axis, so zero still
// gives one.
void copyGridCounts(const SceneObject& object, int32_t& nx, int32_t& ny, int32_t& nz) {
    nx = nearest(object.copyCount.x);
    ny = nearest(object.copyCount.y);
    nz = nearest(object.copyCount.z);
}

// The spacing is the gap between neighbouring boxes, so a step is gap plus box size: a box 2 wide
// with spacing 0.5 puts ix = -1 at x = -2.5.
Vector3 copyGridOffset(const SceneObject& object, int32_t ix, int32_t iy, int32_t iz) {
    const Vector3& lo = object.bounds.corner[0];
    const Vector3& hi = object.bounds.corner[7];
    return {(object.copySpacing.x + (hi.x - lo.x)) * float(ix), (object.copySpacing.y + (hi.y - lo.y)) * float(iy),
            (object.copySpacing.z + (hi.z - lo.z)) * float(iz)};
}

namespace {

bool append(SceneDrawList& list, const SceneDraw& draw) {
    if (list.count >= SCENE_MAX_DRAWS) {
        list.dropped++;
        return false;
    }
    list.draws[size_t(list.count++)] = draw;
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
        // The whole excess is counted here at once: counts 1, 1, 0 make 9 cells, and with room for
        // 4 this adds 5. The sum stops at INT32_MAX.
        list.dropped = int32_t(std::min(double(list.dropped) + cells - room, double(INT32_MAX)));
        if (room <= 0) return;
    }
    const uint8_t tiled = o.copyCount.x != 0 && o.copyCount.y != 0 && o.copyTextureSpread != 0;
    for (int32_t ix = -nx; ix <= nx; ix++)
        for (int32_t iy = -ny; iy <= ny; iy++)
            for (int32_t iz = -nz; iz <= nz; iz++) {
                // Leaves before append can refuse a cell, which would count it as dropped a second
                // time.
                if (list.count >= SCENE_MAX_DRAWS) return;
                append(list, SceneDraw{index, ix, iy, iz, ScenePass::Opaque, tiled});
            }
}

}  // namespace

void buildSceneDrawList(const Scene3D& scene, SceneDrawList& list) {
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
        // Tested after the two flags, so a blended or refractive dummy raises its flag without
        // getting an entry.
        if (o.dummy) continue;
        appendGrid(list, o, i);
    }
    // A second walk keeps these entries behind every opaque one. They take one entry each at cell
    // 0, 0, 0, whatever their copy count.
    if (list.anyBlended)
        for (int32_t i = 0; i < count; i++)
            if (scene.objects[size_t(i)].blended && !scene.objects[size_t(i)].dummy)
                append(list, SceneDraw{i, 0, 0, 0, ScenePass::Blended, 0});
    if (list.anyRefractive)
        for (int32_t i = 0; i < count; i++)
            if (scene.objects[size_t(i)].refractive && !scene.objects[size_t(i)].dummy)
                append(list, SceneDraw{i, 0, 0, 0, ScenePass::Refractive, 0});
}
