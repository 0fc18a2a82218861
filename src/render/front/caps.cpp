// The caps' drop counts and the one line each says.
#include "render/caps.h"

#include <cinttypes>
#include <cstdio>

#include "render/frame_stats.h"

namespace {

struct CapRow {
    const char* what;
    int64_t limit;
};
// Rows are looked up by size_t(cap), so their order must follow the RenderCap enumerators; a
// missing last row would leave a null text for the message.
constexpr CapRow CAP_ROWS[size_t(RenderCap::Count)] = {
    {"object instances of a scene frame", SCENE_MAX_DRAWS},
    {"shadow silhouette strips of an object", SHADOW_MAX_STRIPS},
    {"particle quads of a frame", PARTICLE_MAX_QUADS},
    {"particle steps of a frame", PARTICLE_MAX_STEPS},
    {"terrain vertices of a frame", TERRAIN_MAX_VERTICES},
    {"terrain objects of a frame", TERRAIN_MAX_INSTANCES},
};

}  // namespace

RenderCapState& renderCapState() {
    static RenderCapState state;
    return state;
}

// Clears the reported bits along with the counts, so each cap can print its line again.
void renderCapsReset() { renderCapState() = RenderCapState{}; }

void renderCapDropped(RenderCap cap, int64_t count) {
    if (count <= 0) return;
    RenderCapState& s = renderCapState();
    const size_t k = size_t(cap);
    // Compares against the room left before adding, since the sum itself could overflow; the total
    // then stays at INT64_MAX.
    s.dropped[k] = count > INT64_MAX - s.dropped[k] ? INT64_MAX : s.dropped[k] + count;
    frameStatsAddDropped(count);
    // One bit per cap limits the message to the first drop; the counts above are already updated
    // by then.
    if (s.reported & (1u << k)) return;
    s.reported |= 1u << k;
    std::fprintf(stderr, "tovexa: %s are limited to %" PRId64 "; the rest are dropped (counted in the overlay)\n",
                 CAP_ROWS[k].what, CAP_ROWS[k].limit);
}
