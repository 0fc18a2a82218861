#pragma once
// Lens flares of the lights: a glow that keeps its apparent size, and six rotating, pulsing
// streaks over it that fade out while something in the depth buffer hides the light and fade in
// again when it shows. The layout and the fade are computed without GL calls (front end);
// drawLightFlares reads one depth value per on-screen light and draws the quads.
#include <cstdint>

#include "geometry/scene3d.h"

constexpr int32_t FLARE_STREAKS = 6;

struct FlareStreak {
    float angle;      // degrees about the view direction
    float scale;      // times the faded quad
    float colour[3];
};

// One light's flare this frame, before the fade.
struct FlareLayout {
    float baseSize;     // flareSize breathing with the light's pulse
    float glowScale;    // |eye - light| x 0.3: the glow keeps its size on screen
    float glowColour[4];
    FlareStreak streaks[FLARE_STREAKS];
};

// Front end: the layout of light at scene time (ticks), seen from eye.
FlareLayout flareLayout(const SceneLight& light, const Vector3& eye, uint32_t time);
// Front end: the intensity after a frame step of step ticks: up by 0.04 a tick while visible,
// down by 0.01 a tick while hidden, within 0..1.
float flareFade(float intensity, bool visible, uint32_t step);
// Front end: the frame step as the flares use it; a time that ran backwards (an event
// restarted, a seek) gives a difference that is negative as a signed number: no step.
uint32_t flareStep(uint32_t step);

// time and step (this frame's time minus the previous one's) are scene-local ticks; the caller
// pushes and pops the modelview matrix around the call, which finds the camera's view on it.
// The view basis, the glow's distance and the depth test come from the frame's view.
struct SceneView;
void drawLightFlares(Scene3D& scene, const SceneView& view, uint32_t time, uint32_t step);
// One textured quad centred on the current origin and spanned by u and v; 2 polygons counted.
void drawFlareQuad(const SceneLight& light, const Vector3& u, const Vector3& v);
