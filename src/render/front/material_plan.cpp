// Which material stages draw an object, from its effect switches.
#include "render/front/surface_prep.h"

namespace {

bool bumpApplies(const SceneObject& o) { return o.bumpMapped; }
bool baseApplies(const SceneObject& o) { return !o.bumpMapped && o.textured && !o.glossMapped; }
bool environmentApplies(const SceneObject& o) { return o.envMapped; }
// Needs envMapped as well, so a planned gloss stage comes with the environment stage.
bool glossApplies(const SceneObject& o) { return o.glossMapped && o.envMapped && !o.textured; }
bool toonApplies(const SceneObject& o) { return o.toon && !o.bumpMapped && !o.textured && !o.glossMapped; }
bool outlineApplies(const SceneObject& o) { return o.silhouetteWidth > 0; }

}  // namespace

// Stages are independent bits, so several can be set: a textured, envMapped object with a positive
// silhouetteWidth and no other switch gives 2 + 4 + 32 = 38.
uint8_t materialStagePlan(const SceneObject& o) {
    // The position here is the bit number in the plan, so reordering the entries changes its
    // meaning for callers.
    const bool applies[MATERIAL_STAGE_COUNT] = {bumpApplies(o),  baseApplies(o), environmentApplies(o),
                                                glossApplies(o), toonApplies(o), outlineApplies(o)};
    uint8_t plan = 0;
    for (int k = 0; k < MATERIAL_STAGE_COUNT; k++)
        if (applies[k]) plan |= uint8_t(1u << k);
    return plan;
}
