// A shadowed scene with particles: 4 lights, 5 casters of 5,000 faces and 10 systems of 2,000
// particles, drawn on a GLUT window (Mesa under Xvfb in the benchmark run).
//
// EngineFrontEnd: the engine's own work per frame apart from the GL driver: the per-light
// decisions, facing bits and silhouette strips of every caster, one particle step and the quads
// of every system. Target: below 3 ms.
// Frame: the whole frame through the engine (shadow pass, particle update and draw) next to
// the driver drawing the same volumes and quads from ready arrays with the same state, timed
// side by side in the same loop; "ratio" is driver / engine, target at least 0.8.
// ShadowPassAfterKnownClear: the shadow pass with one darkening a light (ADDSHADOW) after a
// stencil clear it knows of (darkening only over the tiles the volumes reach, no clear between
// lights) next to the same pass after a clear it cannot know of (whole-window darkening and
// clears), in the same loop; "ratio" is whole / known, above 1 when knowing pays.
#include <GL/freeglut.h>  // the window the GL draws into
#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "geometry/geometry.h"
#include "model3ds/model3ds.h"  // meshDefaults, computeMeshNormals
#include "render/frame_stats.h"
#include "render/gl_context.h"
#include "render/gl_state_cache.h"
#include "render/particles.h"
#include "render/scene_view.h"
#include "render/shadows.h"

namespace {

// Builds one scene of tori, lights and particle systems and measures it in two ways.
// BM_EngineFrontEnd repeats only the CPU work on it, while BM_Frame alternates engineFrame with
// driverFrame, which replays arrays that readyFrame made once. Both need the window first, then
// placeView, then projectScene, because the projection reads the matrices back from GL. The GL
// state is shared by the two halves of a frame, so driverFrame puts back what it switches.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kRings = 50, kSides = 50;  // 2 x 50 x 50 = 5,000 faces per caster

// Opens the window once and returns true at once on later calls. DISPLAY is tested first because
// glutInit ends the process when it cannot reach a display, whereas a false return lets the
// benchmark be skipped.
bool openWindow() {
    static int window = 0;
    if (window) return true;
    if (!std::getenv("DISPLAY")) return false;
    int argc = 1;
    char name[] = "tovexa-bench";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    // The stencil buffer is needed to count shadow volume faces, and the depth buffer to tell
    // which of them lie in front of the floor.
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
    glutInitWindowSize(kWidth, kHeight);
    window = glutCreateWindow("tovexa-bench");
    renderStartState();
    return true;
}

SceneObject torus(const Vector3& centre) {
    SceneObject o = meshDefaults("TORUS");
    for (int i = 0; i < kRings; i++)
        for (int j = 0; j < kSides; j++) {
            const float u = 2 * PI_F * float(i) / kRings, v = 2 * PI_F * float(j) / kSides;
            // The ring has radius 1 and the tube 0.35, so the distance from the axis runs from
            // 0.65 to 1.35.
            const float r = 1.0f + 0.35f * std::cos(v);
            o.positions.push_back({centre.x + r * std::cos(u), centre.y + r * std::sin(u), centre.z + 0.35f * std::sin(v)});
        }
    // Wraps both indices, so the last ring joins the first: at(50, 3) is vertex 3 and at(0, 50) is
    // vertex 0. The mesh closes without doubled vertices or open edges.
    auto at = [](int i, int j) { return (i % kRings) * kSides + (j % kSides); };
    for (int i = 0; i < kRings; i++)
        for (int j = 0; j < kSides; j++) {
            o.triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            o.triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    // The counts are kept beside the vectors and have to be set by hand, before the normals,
    // bounds and edge list are made from the finished mesh.
    o.vertexCount = int32_t(o.positions.size());
    o.faceCount = int32_t(o.triangles.size());
    o.faceFlags.assign(o.triangles.size(), 0);
    o.texCoords.assign(o.positions.size(), TexCoord2{});
    computeMeshNormals(o);
    computeBounds(o);
    buildEdgeList(o);
    o.castsShadow = 1;
    o.cullEnabled = 1;
    return o;
}

void placeView() {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1.3333, 1, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0, -14, 9, 0, 0, 1, 0, 0, 1);
}

// The visibility test's projected corners and the lights' screen positions, as the scene
// frame leaves them before the shadow pass.
void projectScene(Scene3D& s) {
    double mv[16], pr[16];
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    auto project = [&](const Vector3& p) {
        double x, y, z;
        gluProject(p.x, p.y, p.z, mv, pr, vp, &x, &y, &z);
        // Moves the origin from the window's corner to its centre: pixel (400, 300) becomes (0,
        // 0). z stays the window depth from gluProject.
        return Vector3{float(x - kWidth / 2.0), float(y - kHeight / 2.0), float(z)};
    };
    for (SceneLight& l : s.lights) {
        l.screenPos = project(l.position);
        l.onScreen = 1;
    }
    for (SceneObject& o : s.objects)
        for (int c = 0; c < 8; c++) o.screenBounds[c] = project(o.bounds.corner[c]);
}

Scene3D benchScene() {
    Scene3D s;
    s.shadowsOn = 1;
    s.shadowStrength = 0.5f;
    // The centres lie at x = -5.6, -2.8, 0, 2.8 and 5.6. A torus is 2.7 wide, so neighbours stay
    // 0.1 apart and do not cut into each other.
    for (int k = 0; k < 5; k++) s.objects.push_back(torus({float(k - 2) * 2.8f, 0, 1.2f}));
    const Vector3 lights[4] = {{-4, -3, 7}, {4, -3, 7}, {0, 3, 8}, {0, -6, 6}};
    for (const Vector3& p : lights) {
        SceneLight l;
        l.position = p;
        s.lights.push_back(l);
    }
    SceneCamera c;
    c.eye = {0, -14, 9};
    c.target = {0, 0, 1};
    s.cameras.push_back(c);
    for (int k = 0; k < 10; k++) {
        ParticleSystem p;
        createParticleSystem(p, -1, 0.4f, 0.2f, {float(k - 5) * 1.2f, -2, 0.5f}, {0, 0, 0.12f}, {0, 0, -0.004f},
                             2000, 40, 30, 0.25f, 0.3f, 0.06f);
        s.particleSystems.push_back(p);
    }
    // Taken from the vectors once they are filled; an object or light added later needs its count
    // raised too.
    s.objectCount = int32_t(s.objects.size());
    s.lightCount = int32_t(s.lights.size());
    s.cameraCount = 1;
    s.particleSystemCount = int32_t(s.particleSystems.size());
    return s;
}

void drawFloor() {
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.8f, 0.8f, 0.8f, 1);
    glBegin(GL_QUADS);
    glVertex3f(-20, -20, 0);
    glVertex3f(20, -20, 0);
    glVertex3f(20, 20, 0);
    glVertex3f(-20, 20, 0);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

// The engine's CPU work of one frame, without a GL call.
void frontEnd(Scene3D& s, ShadowVolumeList& volumes, ParticleQuadList& quads) {
    Vector3 lights[MAX_SCENE_LIGHTS];
    for (int j = 0; j < 4; j++) lights[j] = s.lights[j].position;
    for (SceneObject& o : s.objects) {
        o.visible = 1;
        computeShadowFlags(o, s);
        markFacingLights(o, s, lights);
        shadowBuildVolumes(o, s, lights, -1, volumes);
    }
    Vector3 view, side, up;
    SceneView sceneView;
    sceneViewPlaceCamera(s, 0, sceneView);
    sceneViewBasis(sceneView, view, side, up);
    quads.vertices.clear();
    quads.quads = 0;
    for (ParticleSystem& p : s.particleSystems) {
        updateParticles(p, 1);
        particleBuildQuads(p, up, side, quads);
    }
}

void BM_EngineFrontEnd(benchmark::State& state) {
    if (!openWindow()) {
        state.SkipWithError("no X display");
        return;
    }
    Scene3D s = benchScene();
    placeView();
    projectScene(s);
    // Kept outside the loop so that the buffers grown in the first iteration are reused in the
    // following ones.
    ShadowVolumeList volumes;
    ParticleQuadList quads;
    int64_t strips = 0;
    for (auto _ : state) {
        frontEnd(s, volumes, quads);
        strips = volumes.strips;
        benchmark::DoNotOptimize(quads.vertices.data());
    }
    state.counters["strips_last_caster"] = double(strips);
    state.counters["quads"] = double(quads.quads);
}
BENCHMARK(BM_EngineFrontEnd)->Unit(benchmark::kMillisecond);

// The same GL work from arrays built once: every caster's volumes twice per light pass set-up
// as the shadow pass does, the darkening quad, and each system's quads in one draw.
struct ReadyFrame {
    std::vector<ShadowVolumeList> volumes;  // per caster, all lights
    std::vector<ParticleQuadList> quads;    // per system
};

ReadyFrame readyFrame(Scene3D& s) {
    ReadyFrame r;
    Vector3 lights[MAX_SCENE_LIGHTS];
    for (int j = 0; j < 4; j++) lights[j] = s.lights[j].position;
    for (SceneObject& o : s.objects) {
        markFacingLights(o, s, lights);
        r.volumes.emplace_back();
        shadowBuildVolumes(o, s, lights, -1, r.volumes.back());
    }
    Vector3 view, side, up;
    SceneView sceneView;
    sceneViewPlaceCamera(s, 0, sceneView);
    sceneViewBasis(sceneView, view, side, up);
    for (ParticleSystem& p : s.particleSystems) {
        r.quads.emplace_back();
        particleBuildQuads(p, up, side, r.quads.back());
    }
    return r;
}

void driverFrame(const ReadyFrame& r) {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glStencilFunc(GL_ALWAYS, 1, ~0u);
    for (const ShadowVolumeList& v : r.volumes) {
        glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
        shadowEmitVolumes(v);
        glFrontFace(GL_CW);
        glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
        shadowEmitVolumes(v);
        glFrontFace(GL_CCW);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glColor4f(0, 0, 0, 0.5f);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glStencilFunc(GL_NOTEQUAL, 0, ~0u);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glDisable(GL_DEPTH_TEST);
    renderFullScreenQuad();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_STENCIL_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDisable(GL_CULL_FACE);
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    for (const ParticleQuadList& q : r.quads) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        const ParticleVertex* v = q.vertices.data();
        glVertexPointer(3, GL_FLOAT, sizeof(ParticleVertex), &v->x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(ParticleVertex), &v->u);
        glColorPointer(4, GL_FLOAT, sizeof(ParticleVertex), &v->r);
        glDrawArrays(GL_QUADS, 0, q.quads * 4);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// The per-light decisions and the shadow pass as the scene frame runs them; the frame's view.
SceneView shadowPassFrame(Scene3D& s) {
    for (SceneObject& o : s.objects) {
        o.visible = 1;
        computeShadowFlags(o, s);
    }
    SceneView view;
    sceneViewPlaceCamera(s, 0, view);
    glGetFloatv(GL_MODELVIEW_MATRIX, view.camera.m);
    view.matrices = readViewMatrices();
    view.windowWidth = kWidth;
    view.windowHeight = kHeight;
    renderShadowPass(s, view, 0);
    return view;
}

void engineFrame(Scene3D& s) {
    const SceneView view = shadowPassFrame(s);
    for (ParticleSystem& p : s.particleSystems) updateParticles(p, 1);
    drawParticleSystems(s, view);
}

void BM_Frame(benchmark::State& state) {
    if (!openWindow()) {
        state.SkipWithError("no X display");
        return;
    }
    Scene3D s = benchScene();
    placeView();
    projectScene(s);
    // readyFrame does not do this itself, and its facing bits and volumes depend on it.
    for (SceneObject& o : s.objects) computeShadowFlags(o, s);
    const ReadyFrame ready = readyFrame(s);
    using Clock = std::chrono::steady_clock;
    double engine = 0, driver = 0;
    // Gives both halves the same start: an empty stencil and a floor with depth. The glFinish
    // keeps this work out of the timed span that follows.
    auto clear = [] {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        drawFloor();
        glFinish();
    };
    for (auto _ : state) {
        clear();
        auto t0 = Clock::now();
        engineFrame(s);
        // GL calls can return before the drawing is done. Without this wait, part of the engine's
        // work would be charged to the driver's half.
        glFinish();
        auto t1 = Clock::now();
        clear();
        auto t2 = Clock::now();
        driverFrame(ready);
        glFinish();
        auto t3 = Clock::now();
        engine += std::chrono::duration<double, std::milli>(t1 - t0).count();
        driver += std::chrono::duration<double, std::milli>(t3 - t2).count();
        // Resets the shared statistics so they do not add up over the iterations.
        frameStats() = FrameStats{};
    }
    const double n = double(state.iterations());
    state.counters["engine_ms"] = engine / n;
    state.counters["driver_ms"] = driver / n;
    // With 10 ms for the engine and 9 ms for the driver this is 0.9; a higher ratio means less
    // time added by the engine.
    state.counters["ratio"] = driver / engine;
}
// The benchmark's own time per iteration covers both halves and both clears, so the counters are
// the figures to read.
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ShadowPassAfterKnownClear(benchmark::State& state) {
    if (!openWindow()) {
        state.SkipWithError("no X display");
        return;
    }
    Scene3D s = benchScene();
    s.shadowPerLight = 1;
    placeView();
    projectScene(s);
    glCacheReadBack();  // the state set here by hand
    using Clock = std::chrono::steady_clock;
    double known = 0, whole = 0;
    auto pass = [&s](bool clearKnown) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (clearKnown)
            glCacheClear(GL_STENCIL_BUFFER_BIT);
        else
            glClear(GL_STENCIL_BUFFER_BIT);
        drawFloor();
        glFinish();
        const auto t0 = Clock::now();
        shadowPassFrame(s);
        glFinish();
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    for (auto _ : state) {
        known += pass(true);
        whole += pass(false);
        frameStats() = FrameStats{};
    }
    const double n = double(state.iterations());
    state.counters["known_ms"] = known / n;
    state.counters["whole_ms"] = whole / n;
    state.counters["ratio"] = whole / known;
}
BENCHMARK(BM_ShadowPassAfterKnownClear)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
