// Scene record defaults and the scene list.
#include "geometry/scene3d.h"

// The reset comes first, so name must not refer to scene.name itself: it would be emptied before
// it is read.
void initScene3D(Scene3D& scene, const std::string& name) {
    scene = Scene3D{};
    scene.name = name.substr(0, 255);
}

void sceneLinkParents(Scene3D& scene) {
    for (SceneObject& o : scene.objects) {
        // Cleared first, so linking again after objects or names have changed leaves no stale
        // index behind.
        o.parentIndex = -1;
        if (o.parentName.empty()) continue;
        for (size_t i = 0; i < scene.objects.size(); i++)
            if (scene.objects[i].name == o.parentName) {
                o.parentIndex = int32_t(i);
                break;
            }
    }
}

SceneListState& sceneListState() {
    static SceneListState state;
    return state;
}

std::deque<Scene3D>& sceneList() { return sceneListState().scenes; }

// The old scenes are destroyed here, so references to them end; the terrain list is separate and
// stays.
void sceneListReset() { sceneListState() = SceneListState{}; }

TerrainListState& terrainListState() {
    static TerrainListState state;
    return state;
}

std::deque<LodTerrain>& terrainList() { return terrainListState().terrains; }

void terrainListReset() { terrainListState() = TerrainListState{}; }
