// The frame's view on real pixels: a camera that moves along its track while the file's camera
// chunk still holds where it started. The particles face the camera where it is, and the glow of
// a flare keeps its size on screen however near the camera comes.
#include <gtest/gtest.h>

#include <cmath>

#include "effects_fixture.h"
#include "render/particles.h"
#include "render/render.h"
#include "support/golden.h"  // testOutputPng

namespace {

using namespace fx;

// Pixels per unit at distance 1 on the axis: half the height over tan(22.5 degrees).
const double kFocal = (H / 2.0) / std::tan(22.5 * 3.14159265358979 / 180.0);

// The eye moves from `from` to `to` over ticks 0 .. 100 (straight), always looking at the origin;
// the camera chunk's eye stays at `from`.
void movingCamera(Scene3D& s, const Vector3& from, const Vector3& to) {
    addCamera(s, from, {0, 0, 0});
    SceneCamera& c = s.cameras[0];
    keyListInit(c.eyeTrack, 2);
    keyListAppend(c.eyeTrack, 0, 0, from.x, from.y, from.z);
    keyListAppend(c.eyeTrack, 100, 0, to.x, to.y, to.z);
    keyListInit(c.targetTrack, 1);
    keyListAppend(c.targetTrack, 0, 0, 0, 0, 0);
}

// Lit pixels of the red channel along the middle row and the middle column.
void litCross(const std::vector<uint8_t>& rgba, int& across, int& down) {
    across = down = 0;
    for (int x = 0; x < W; x++) across += rgba[(size_t(H / 2) * W + x) * 4] > 40;
    for (int y = 0; y < H; y++) down += rgba[(size_t(y) * W + W / 2) * 4] > 40;
}

class SceneViewDraw : public FlatTextureTest {
protected:
    std::vector<uint8_t> frame(Scene3D& s, int32_t time, const char* png) {
        beginFrame({0, -10, 0}, {0, 0, 0});  // state and projection; the frame places its own camera
        glEnable(GL_TEXTURE_2D);
        renderScene3D(s, time, time);
        std::vector<uint8_t> rgba(size_t(W) * H * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        testOutputPng(png, testGlReadFrame(), W, H);
        return rgba;
    }
};

// A particle of size 2 at the origin, seen from a camera swinging from -y round to +x: the quad
// is a square of 2 x focal / distance pixels from every point of the track (a quad facing the
// camera chunk's eye would be seen edge-on at the end).
TEST_F(SceneViewDraw, ParticleQuadFacesTheCameraAlongItsTrack) {
    Scene3D s;
    ParticleSystem p;
    createParticleSystem(p, 0.8f, 0.8f, 0.8f, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 50, 0, 2, 0, 0);
    p.particles[0].age = particleMaxAge(p);
    p.texture = int32_t(white);
    s.particleSystems = {p};
    movingCamera(s, {0, -10, 0}, {10, 0, 0});
    syncCounts(s);
    for (int32_t t : {0, 50, 100}) {
        SCOPED_TRACE(t);
        const std::vector<uint8_t> rgba = frame(s, t, t == 100 ? "render/scene_view_particle_100.png" : "render/scene_view_particle.png");
        const double d = vec3Length(s.cameras[0].eye);
        int across, down;
        litCross(rgba, across, down);
        EXPECT_NEAR(across, 2 * kFocal / d, 2);
        EXPECT_NEAR(down, 2 * kFocal / d, 2);
    }
}

// A flare's glow is scaled by the distance from the camera where it is this frame: as the
// camera comes from 20 to 8 units away, the glow stays flareSize x 0.3 x focal pixels wide.
TEST_F(SceneViewDraw, FlareGlowKeepsItsApparentSizeAsTheCameraComesNear) {
    Scene3D s;
    s.lights = {light({0, 0, 0}, 1, 0, 0)};
    s.lights[0].flareTexture1 = int32_t(black);  // streaks add nothing
    s.lights[0].flareTexture2 = int32_t(white);
    s.lights[0].flareEnvMode1 = s.lights[0].flareEnvMode2 = GL_MODULATE;
    s.lights[0].flareSize = 0.5f;
    s.lightingOn = 0;
    movingCamera(s, {0, -20, 0}, {0, -8, 0});
    syncCounts(s);
    for (int32_t t : {0, 50, 100}) {
        SCOPED_TRACE(t);
        const std::vector<uint8_t> rgba = frame(s, t, "render/scene_view_flare.png");
        int across, down;
        litCross(rgba, across, down);
        EXPECT_NEAR(across, 0.5 * 0.3 * kFocal, 2);
        EXPECT_NEAR(down, 0.5 * 0.3 * kFocal, 2);
    }
}

}  // namespace
