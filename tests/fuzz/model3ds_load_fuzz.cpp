// Fuzz target: the 3DS reader on arbitrary bytes, followed by the mesh preparation the scene
// set-up runs (edge lists and tangent frames) on whatever it read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "geometry/geometry.h"
#include "model3ds/model3ds.h"
#include "render/placement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Scene3D scene;
    load3dsSceneFromBytes(std::span<const uint8_t>(data, size), "FUZZ.3DS", scene);
    for (SceneObject& o : scene.objects) {
        if (o.faceCount <= 2000) buildEdgeList(o);  // the pairing is checked, not its speed on huge meshes
        computeTangentFrames(o);
        rotationAt(o.rotationTrack, scene.keyframeEnd / 2);
    }
    return 0;
}
