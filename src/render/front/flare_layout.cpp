// Flare layout and fade on the CPU: the glow's size and colour, the six streaks' turn, pulse and
// colour, and the fade from frame to frame.
#include <algorithm>
#include <cmath>

#include "render/flares.h"

namespace {

// Per streak: turn in degrees per tick (times pi), pulse period in ticks, pulse amplitude, and
// which of the light's channels it shows (the other two are 0.1).
struct StreakRow {
    float turn;
    float period;
    float amplitude;
    int channel;
};
constexpr StreakRow STREAK_ROWS[FLARE_STREAKS] = {
    {0.5f, 200, 2.5f, 0}, {-0.4f, 150, 2.5f, 2}, {-0.2f, 250, 2.1f, 1},
    {-0.3f, 225, 2.5f, 0}, {0.1f, 175, 2.5f, 2}, {0.25f, 275, 2.1f, 1},
};

}  // namespace

FlareLayout flareLayout(const SceneLight& light, const Vector3& eye, uint32_t time) {
    FlareLayout f{};
    const float t = float(time);
    f.baseSize = light.flareSize +
                 (std::sin((light.pulsePhase + t) * PI_F * light.pulseFrequency) + 1) * light.pulseAmplitude * 0.3f;
    f.glowScale = vec3Length(vec3Sub(eye, light.position)) * 0.3f;
    for (int k = 0; k < 3; k++) f.glowColour[k] = light.colour[k] + 0.2f;
    f.glowColour[3] = 1;
    for (int i = 0; i < FLARE_STREAKS; i++) {
        const StreakRow& row = STREAK_ROWS[i];
        FlareStreak& s = f.streaks[i];
        s.angle = t * PI_F * row.turn;
        s.scale = std::fabs(std::sin(t * PI_F / row.period)) * row.amplitude + 3.0f;
        for (int k = 0; k < 3; k++) s.colour[k] = k == row.channel ? light.colour[k] + 0.1f : 0.1f;
    }
    return f;
}

float flareFade(float intensity, bool visible, uint32_t step) {
    if (visible) return std::min(intensity + float(step) * 0.04f, 1.0f);
    return std::max(intensity - float(step) * 0.01f, 0.0f);
}

uint32_t flareStep(uint32_t step) { return step > uint32_t(INT32_MAX) ? 0 : step; }
