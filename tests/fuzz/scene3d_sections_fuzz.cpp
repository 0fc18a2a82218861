// Damaged scene scripts through the 3DS, OBJS, LIGHTS and LODTERRAIN loaders, with every
// SCENENAME loading one of three small fixed 3D Studio files, then the CPU work of a frame on
// what they built: soft-body steps, particle updates and shadow silhouettes, and the names the
// validator takes from it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/flex.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"
#include "pack/pack.h"
#include "pack/report.h"
#include "proctex/proctex.h"
#include "render/effects_state.h"
#include "render/particles.h"
#include "render/shadows.h"
#include "render/terrain.h"
#include "script/material.h"
#include "script/scene_sections.h"
#include "script/script.h"
#include "sequence/sequence_check.h"

namespace {

// A shape with a camera and lights, a soft-body table scene, and a hierarchy with a dummy.
const char* const kModels[] = {
    "mesh BALL\n sphere 1 8 6\nmesh CUBE\n origin 2 0 0\n box 1 1 1\nlight LAMP 0 0 5 0.8 0.2 0.5\n"
    "light FILL 3 3 3 0.2 0.2 0.9\ncamera CAM 0 -8 2 0 0 0\n",
    "mesh TABLE\n box 4 4 0.5\nmesh JELLY\n origin 0 0 2\n sphere 1 6 4\nmesh JELLY_B\n origin 2 0 2\n"
    " box 1 1 1\nlight KEY 0 0 6 1 1 1\n",
    "mesh BASE\n box 1 1 1\nmesh ARM\n origin 0 0 2\n torus 1 0.3 6 4\ndummy PIVOT\nnode BASE\n"
    "node ARM parent PIVOT\n pos 0 0 0 0\n pos 50 1 1 1\nlight L1 1 2 3 1 0 0\n",
};

std::vector<std::vector<uint8_t>>& models() {
    static std::vector<std::vector<uint8_t>> bytes = [] {
        std::vector<std::vector<uint8_t>> out;
        for (const char* text : kModels) {
            std::vector<std::string> errors;
            out.push_back(compile3dsDescription(text, "fuzz.txt", errors));
            if (out.back().empty()) __builtin_trap();  // the fixture itself must compile
        }
        return out;
    }();
    return bytes;
}

std::string& modelFolder() {
    static std::string folder;
    return folder;
}

// The terrain loader accepts edges up to 4096; the fuzzer keeps to small ones so that each input
// stays fast.
bool smallTerrains(std::span<const uint8_t> bytes) {
    bool small = true;
    try {
        scriptReadText(bytes, [&](const ScriptEntry& e) {
            const auto& v = e.statement.values;
            if (e.section != "LODTERRAIN" || v.size() < 3) return;
            for (size_t k = 1; k < 3; k++) {
                try {
                    if (scriptInt(v[k]) > 64) small = false;
                } catch (const ScriptNumberError&) {
                }
            }
        });
    } catch (const ScriptNumberError&) {
    }
    return small;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 6000) return -1;
    std::span<const uint8_t> bytes(data, size);
    if (!smallTerrains(bytes)) return -1;
    static bool once = [] {
        reportState().toStandardError = false;
        scriptLoadState().makeTextures = false;
        // LODTERRAIN reads its scattered objects through the pack layer: MODELS\ROCKS.3DS is a
        // loose file in a folder of the target's own, the working folder while a script loads
        // (only then: libFuzzer's corpus and artifact paths may be relative).
        char folder[] = "/tmp/scene3d_fuzz_XXXXXX";
        if (!mkdtemp(folder)) __builtin_trap();
        modelFolder() = folder;
        const std::string models3ds = modelFolder() + "/models";
        if (mkdir(models3ds.c_str(), 0700) != 0) __builtin_trap();
        const std::vector<uint8_t>& rocks = models()[2];
        FILE* f = std::fopen((models3ds + "/rocks.3ds").c_str(), "wb");
        if (!f || std::fwrite(rocks.data(), 1, rocks.size(), f) != rocks.size() || std::fclose(f) != 0) __builtin_trap();
        return true;
    }();
    (void)once;
    sceneListReset();
    terrainListReset();
    sceneSectionsReset();
    genReset();
    flexReset();
    effectsReset();
    reportReset();
    reportState().toStandardError = false;
    materialList().items = {{"STONE", 0, 11, 64, 64}, {"GLASS", 1, 12, 64, 64}, {"PIC_FLARE", 0, 13, 64, 64}};
    sceneSectionsState().meshLoader = [](const std::string& file, Scene3D& scene) {
        load3dsSceneFromBytes(models()[file.size() % 3], file, scene);
    };
    char start[4096];
    if (!getcwd(start, sizeof start) || chdir(modelFolder().c_str()) != 0) __builtin_trap();
    packReset();
    try {
        loadScenesFromText(bytes, "fuzz.ini");
    } catch (const ScriptNumberError&) {
        // an invalid number ends loading; what was read before stays
    }
    if (chdir(start) != 0) __builtin_trap();
    ShadowVolumeList volumes;
    for (Scene3D& scene : sceneList()) {
        flexStepScene(scene, 1 + int32_t(size % 4));
        for (SceneObject& o : scene.objects)
            if (o.flexible) rebuildFlexSurface(o);  // as the object draw does every frame
        for (ParticleSystem& p : scene.particleSystems) updateParticles(p, 3);
        std::vector<Vector3> lights;
        for (const SceneLight& l : scene.lights) lights.push_back(l.position);
        lights.resize(MAX_SCENE_LIGHTS);
        for (SceneObject& o : scene.objects) {
            if (!o.castsShadow || !shadowCasterReady(o)) continue;
            for (uint8_t& f : o.lightShadowFlags) f = 1;
            markFacingLights(o, scene, lights.data());
            shadowBuildVolumes(o, scene, lights.data(), -1, volumes);
        }
    }
    // The names the validator checks a timeline against, from what was loaded.
    const SequenceCheckNames names = sequenceCheckNamesLoaded();
    if (names.scenes.size() != sceneList().size()) __builtin_trap();
    for (const CheckScene& s : names.scenes)
        if (s.deformable.size() != s.objects.size()) __builtin_trap();
    materialList().items.clear();
    return 0;
}
