// The shadow, particle and flare parts' state.
#include "render/effects_state.h"

#include "geometry/particle_system.h"


EffectsState& effectsState() {
    static EffectsState state;
    return state;
}

void effectsReset() {
    EffectsState& s = effectsState();
    // The random state is not a member of EffectsState, so it needs its own reset call.
    particleRandomReset();
    s.shadowChecked.clear();
    // Replacing the whole list zeroes strips together with the vertices.
    s.volumes = ShadowVolumeList{};
    s.casters.clear();
    s.casterLights.clear();
    s.quads = ParticleQuadList{};
}
