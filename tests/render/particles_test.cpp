// Particle systems: creation, ages and re-spawns, bounds and light following on the CPU; the
// quads' colour, fade, size and culling on real pixels.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>
#include <utility>

#include "effects_fixture.h"
#include "render/particles.h"
#include "support/golden.h"  // testOutputPng

namespace {

using namespace fx;

const Vector3 kEye{0, -10, 0};  // looking along +y, so the screen's right is +x, its top +z
const Vector3 kZero{0, 0, 0};

ParticleSystem makeSystem(float r, float g, float b, int32_t count, int32_t lifeBase, int32_t lifeRandom,
                          Vector3 emitter = kZero, Vector3 velocity = kZero, float size = 2, float spawnSpread = 0,
                          float velocitySpread = 0) {
    ParticleSystem s;
    createParticleSystem(s, r, g, b, emitter, velocity, kZero, count, lifeBase, lifeRandom, size, spawnSpread,
                         velocitySpread);
    return s;
}

class ParticleDraw : public ::testing::Test {
protected:
    void SetUp() override {
        TEST_GL_CONTEXT(W, H);
        effectsReset();
        white = flatTexture(255);
    }
    void TearDown() override {
        endFrame();
        if (white) glDeleteTextures(1, &white);
    }
    // Draws the scene's systems over black and returns the red channel, bottom row first.
    std::vector<uint8_t> draw(Scene3D& scene) {
        for (ParticleSystem& s : scene.particleSystems) s.texture = int32_t(white);
        addCamera(scene, kEye, kZero);
        syncCounts(scene);
        beginFrame(kEye, kZero, {0, 0, 1});
        glEnable(GL_TEXTURE_2D);
        drawParticleSystems(scene, frameView(scene));
        std::vector<uint8_t> rgba(size_t(W) * H * 4), red;
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (int i = 0; i < W * H; i++) red.push_back(rgba[i * 4]);
        return red;
    }
    // Lit pixels along the middle row.
    static int widthAtCentre(const std::vector<uint8_t>& red) {
        int n = 0;
        for (int x = 0; x < W; x++) n += red[size_t(H / 2) * W + x] > 8;
        return n;
    }
    GLuint white = 0;
};

// One particle on the emitter at full age: colour 0.5 is stored as 0.7 and drawn as 0.9; the
// quad is size wide on screen.
TEST_F(ParticleDraw, ColourIsDrawnWithTheOffsetAndFullSizeAtFullAge) {
    Scene3D scene;
    scene.particleSystems = {makeSystem(0.5f, 0.5f, 0.5f, 1, 50, 0)};
    ParticleSystem& s = scene.particleSystems[0];
    EXPECT_FLOAT_EQ(s.particles[0].colour[0], 0.7f);
    s.particles[0].age = particleMaxAge(s);
    std::vector<uint8_t> red = draw(scene);
    testOutputPng("render/particle_one.png", testGlReadFrame(), W, H);
    EXPECT_NEAR(red[size_t(H / 2) * W + W / 2], 0.9 * 255, 2);
    double x0, y0, z0, x1, y1, z1;
    project({-1, 0, 0}, x0, y0, z0);
    project({1, 0, 0}, x1, y1, z1);
    EXPECT_NEAR(widthAtCentre(red), x1 - x0, 1.5);
    EXPECT_EQ(frameStats().particleSystems, 1);
    EXPECT_EQ(frameStats().objectPolys, 2);
}

// With fadeMode a particle at half its life is half as bright and half as wide; without it, it
// is as faint but grows instead (half-way it is half the size, and near its end full size).
TEST_F(ParticleDraw, FadeAndSizeFollowTheAgeWithAndWithoutFadeMode) {
    struct Case {
        uint8_t fadeMode;
        float ageFraction;  // of maxAge
        float alpha, scale;
    };
    const Case cases[] = {{1, 0.5f, 0.5f, 0.5f}, {1, 1.5f, 1, 1}, {0, 0.25f, 0.25f, 0.75f}, {0, 0.5f, 0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fadeMode " << int(c.fadeMode) << " age " << c.ageFraction);
        Scene3D scene;
        scene.particleSystems = {makeSystem(0.8f, 0.8f, 0.8f, 1, 101, 0, kZero, kZero, 4)};
        ParticleSystem& s = scene.particleSystems[0];
        s.fadeMode = c.fadeMode;
        s.particles[0].age = int32_t(std::lround(c.ageFraction * particleMaxAge(s)));
        std::vector<uint8_t> red = draw(scene);
        EXPECT_NEAR(red[size_t(H / 2) * W + W / 2], 255 * c.alpha, 2.5);
        double x0, y0, z0, x1, y1, z1;
        project({-2 * c.scale, 0, 0}, x0, y0, z0);
        project({2 * c.scale, 0, 0}, x1, y1, z1);
        EXPECT_NEAR(widthAtCentre(red), x1 - x0, 1.5);
    }
}

// A bounded system whose box lies left of the viewport is neither drawn nor counted; the system
// after it is.
TEST_F(ParticleDraw, BoundedSystemOutOfViewIsSkippedAndTheNextDrawn) {
    Scene3D scene;
    scene.particleSystems = {makeSystem(1, 1, 1, 20, 30, 0, {-40, 0, 0}), makeSystem(1, 1, 1, 5, 30, 0)};
    computeParticleBounds(scene.particleSystems[0]);
    computeParticleBounds(scene.particleSystems[1]);
    std::vector<uint8_t> red = draw(scene);
    EXPECT_EQ(frameStats().particleSystems, 1);
    EXPECT_EQ(frameStats().objectPolys, 10);
    EXPECT_GT(red[size_t(H / 2) * W + W / 2], 0);
}

// A frame step of 0 (or a time that ran backwards) moves nothing, and the systems still draw.
TEST_F(ParticleDraw, StepOfZeroDrawsWithoutUpdating) {
    Scene3D scene;
    scene.particleSystems = {makeSystem(1, 1, 1, 8, 40, 10, kZero, {0.1f, 0, 0}, 2, 0.5f, 0.1f)};
    const std::vector<Particle> before = scene.particleSystems[0].particles;
    updateParticles(scene.particleSystems[0], 0);
    updateParticles(scene.particleSystems[0], -7);
    const std::vector<Particle>& after = scene.particleSystems[0].particles;
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_EQ(after[i].age, before[i].age);
        EXPECT_TRUE(vec3Equal(after[i].position, before[i].position));
    }
    std::vector<uint8_t> red = draw(scene);
    EXPECT_EQ(frameStats().particleSystems, 1);
    EXPECT_GT(*std::max_element(red.begin(), red.end()), 0);
}

// A negative colour component gives each particle its own random value, drawn again at every
// re-spawn; the other components keep the system's value plus 0.2.
TEST(Particles, NegativeColourIsRandomPerParticleAndRedrawnAtRespawn) {
    effectsReset();
    ParticleSystem s = makeSystem(-1, 0.5f, 0, 64, 10, 0);
    std::set<float> reds;
    for (const Particle& p : s.particles) {
        EXPECT_GE(p.colour[0], 0.0f);
        EXPECT_LT(p.colour[0], 1.0f);
        EXPECT_FLOAT_EQ(p.colour[1], 0.7f);
        EXPECT_FLOAT_EQ(p.colour[2], 0.2f);
        reds.insert(p.colour[0]);
    }
    EXPECT_GT(reds.size(), 50u);
    const std::vector<Particle> before = s.particles;
    updateParticles(s, 10);  // every particle re-spawns once in a life of 10
    int changed = 0;
    for (size_t i = 0; i < before.size(); i++) {
        changed += s.particles[i].colour[0] != before[i].colour[0];
        EXPECT_FLOAT_EQ(s.particles[i].colour[1], 0.7f);
    }
    EXPECT_EQ(changed, 64);
}

// lifeBase 100 and lifeRandom 0: the pool starts with ages over 0..99, and from then on every
// particle re-spawns on the emitter every 100 steps.
TEST(Particles, FixedLifeRespawnsEveryHundredSteps) {
    effectsReset();
    ParticleSystem s = makeSystem(1, 1, 1, 200, 100, 0, {5, 0, 0}, {1, 0, 0});
    int lo = 1000, hi = -1;
    for (const Particle& p : s.particles) lo = std::min(lo, p.age), hi = std::max(hi, p.age);
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, 99);
    EXPECT_LT(lo, 5);
    EXPECT_GT(hi, 94);
    updateParticles(s, 100);
    const std::vector<Particle> once = s.particles;
    for (const Particle& p : s.particles) {
        ASSERT_GE(p.age, 1);
        ASSERT_LE(p.age, 100);
        // Re-spawned on the emitter (x = 5) with speed 1, 100 - age steps ago.
        EXPECT_FLOAT_EQ(p.position.x, 5.0f + float(100 - p.age)) << p.age;
    }
    updateParticles(s, 100);
    for (size_t i = 0; i < once.size(); i++) {
        EXPECT_EQ(s.particles[i].age, once[i].age);
        EXPECT_FLOAT_EQ(s.particles[i].position.x, once[i].position.x);
    }
}

// spawnSpread 0 puts every particle exactly on the emitter, at creation and at re-spawn.
TEST(Particles, NoSpreadSpawnsOnTheEmitter) {
    effectsReset();
    const Vector3 e{1.5f, -2.25f, 3};
    ParticleSystem s = makeSystem(1, 1, 1, 30, 1, 0, e);
    for (const Particle& p : s.particles) EXPECT_TRUE(vec3Equal(p.position, e));
    updateParticles(s, 1);  // life 1: all re-spawn at once, with no velocity
    for (const Particle& p : s.particles) EXPECT_TRUE(vec3Equal(p.position, e));
    // A spread of 2 stays within (e - 1, e + 1].
    ParticleSystem wide = makeSystem(1, 1, 1, 300, 5, 0, e, kZero, 1, 2);
    for (const Particle& p : wide.particles) {
        EXPECT_GT(p.position.x, e.x - 1);
        EXPECT_LE(p.position.x, e.x + 1);
    }
}

// The same random state gives the same pool, so a test or a capture run repeats exactly.
TEST(Particles, RandomStateResetRepeatsThePool) {
    effectsReset();
    ParticleSystem a = makeSystem(-1, -1, 0.3f, 40, 20, 30, kZero, kZero, 1, 3, 0.2f);
    effectsReset();
    ParticleSystem b = makeSystem(-1, -1, 0.3f, 40, 20, 30, kZero, kZero, 1, 3, 0.2f);
    for (size_t i = 0; i < a.particles.size(); i++) {
        EXPECT_EQ(a.particles[i].age, b.particles[i].age);
        EXPECT_TRUE(vec3Equal(a.particles[i].position, b.particles[i].position));
        EXPECT_EQ(a.particles[i].colour[0], b.particles[i].colour[0]);
    }
}

// A life below 2 steps would make maxAge 0 (a division by zero); it is drawn as a life of 1.
TEST(Particles, ShortLifeDrawsWithMaxAgeOne) {
    effectsReset();
    for (int32_t lifeBase : {1, 0, -5}) {
        ParticleSystem s = makeSystem(1, 1, 1, 4, lifeBase, 0);
        EXPECT_EQ(particleMaxAge(s), 1);
        updateParticles(s, 3);
        ParticleQuadList list;
        particleBuildQuads(s, {0, 0, 1}, {-1, 0, 0}, list);
        ASSERT_EQ(list.quads, 4);
        for (const ParticleVertex& v : list.vertices) {
            EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.a)) << lifeBase;
        }
    }
}

// Lives at the ends of int32_t (a damaged PARSYS line): a re-spawned particle's age stays in
// 0 .. PARTICLE_MAX_LIFE, neither overflowing the sum of the two lives nor the count down.
TEST(Particles, ExtremeLivesKeepRespawnedAgesInRange) {
    effectsReset();
    const std::pair<int32_t, int32_t> lives[] = {{INT32_MIN, 0}, {INT32_MAX, 1000}, {INT32_MAX - 5, INT32_MIN}};
    for (auto [lifeBase, lifeRandom] : lives) {
        ParticleSystem s = makeSystem(1, 1, 1, 40, lifeBase, lifeRandom);
        for (Particle& p : s.particles) p.age = 1;  // every particle re-spawns at the next step
        updateParticles(s, 3);
        for (const Particle& p : s.particles) {
            EXPECT_GE(p.age, 0) << lifeBase;
            EXPECT_LE(p.age, PARTICLE_MAX_LIFE) << lifeBase;
        }
    }
}

// The culling box follows the six extreme trajectories for a whole life; attaching to a light
// moves the emitter and the box but not the particles already out.
TEST(Particles, BoundsCoverOneLifeAndFollowTheLight) {
    effectsReset();
    ParticleSystem s;
    createParticleSystem(s, 1, 1, 1, {0, 0, 0}, {1, 0, 0}, {0, 0, -0.5f}, 10, 8, 2, 1, 2, 0.5f);
    computeParticleBounds(s);
    // x: start -1..1, speed 0.75..1.25 over 10 steps (positions at the start of steps 0..9).
    EXPECT_FLOAT_EQ(s.bounds.corner[0].x, -1);
    EXPECT_FLOAT_EQ(s.bounds.corner[7].x, 1 + 9 * 1.25f);
    // z falls: v0 = -0.25..0.25, a = -0.5; lowest after 9 steps from -1: -1 - 0.25*9 - 0.5*36.
    EXPECT_FLOAT_EQ(s.bounds.corner[0].z, -1 - 0.25f * 9 - 0.5f * 36);
    EXPECT_FLOAT_EQ(s.bounds.corner[7].z, 1 + 0.25f);  // rises one step, then falls
    const Vector3 firstParticle = s.particles[0].position;
    SceneLight l = light({3, 4, 5});
    attachToLight(s, l);
    EXPECT_TRUE(vec3Equal(s.emitterPos, l.position));
    EXPECT_FLOAT_EQ(s.bounds.corner[0].x, 2);
    EXPECT_FLOAT_EQ(s.bounds.corner[0].y, 4 - 1 - 0.25f * 9);
    EXPECT_TRUE(vec3Equal(s.particles[0].position, firstParticle));
}

// Fixed caps: a pool larger than PARTICLE_MAX_POOL is cut; quads past PARTICLE_MAX_QUADS in a
// frame are dropped and counted; a long step runs at most PARTICLE_MAX_STEPS.
TEST(Particles, CapsDropAndCount) {
    effectsReset();
    frameStats() = FrameStats{};
    ParticleSystem big = makeSystem(1, 1, 1, PARTICLE_MAX_POOL + 500, 10, 0);
    EXPECT_EQ(big.particleCount, PARTICLE_MAX_POOL);
    EXPECT_EQ(big.particles.size(), size_t(PARTICLE_MAX_POOL));
    ParticleSystem small = makeSystem(1, 1, 1, 7, 10, 0);
    ParticleQuadList list;
    particleBuildQuads(big, {0, 0, 1}, {-1, 0, 0}, list);
    particleBuildQuads(small, {0, 0, 1}, {-1, 0, 0}, list);
    EXPECT_EQ(list.quads, PARTICLE_MAX_QUADS);
    EXPECT_EQ(list.vertices.size(), size_t(PARTICLE_MAX_QUADS) * 4);
    EXPECT_EQ(frameStats().dropped, 7);
    updateParticles(small, PARTICLE_MAX_STEPS + 30);
    EXPECT_EQ(frameStats().dropped, 37);
}

}  // namespace
