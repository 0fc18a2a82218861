// One frame of a scene of 50 textured, lit objects of 2,000 triangles each (100,000 in all) at
// 800 x 600, drawn by the scene renderer and, in the same run, by a bare loop that sends the same
// vertex arrays with the same state: the driver's own limit. The front end alone (draw list and
// visibility tests, no GL) is measured apart as the engine's own CPU time per frame.
// Run under Xvfb with LIBGL_ALWAYS_SOFTWARE=1 (Mesa's software renderer).
#include <benchmark/benchmark.h>

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <cstdio>
#include <string>

#include "geometry/scene3d.h"
#include "model3ds/model3ds.h"
#include "model3ds/writer3ds.h"
#include "render/frame_stats.h"
#include "render/gl_context.h"
#include "render/gl_state_cache.h"
#include "render/glcaps.h"
#include "render/placement.h"
#include "render/render.h"
#include "render/back/scene_passes.h"

namespace {

constexpr int W = 800, H = 600;

bool openContext() {
    static int state = 0;
    if (state == 0) {
        int argc = 1;
        char name[] = "render_scene_bench";
        char* argv[] = {name, nullptr};
        if (!std::getenv("DISPLAY")) {
            state = -1;
            return false;
        }
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
        glutInitWindowSize(W, H);
        glutCreateWindow("bench");
        probeGlCaps(GlProbeChoices{});
        renderStartState();
        state = 1;
    }
    return state == 1;
}

// Fifty spheres of 2,000 triangles in a 10 x 5 grid, each turning on its own track.
Scene3D& benchScene() {
    static Scene3D scene;
    if (!scene.objects.empty()) return scene;
    std::string text = "ambient 0.2 0.2 0.2\nlight KEY 0 -20 20 1 1 1\ncamera CAM 0 -22 8 0 0 0\n";
    for (int i = 0; i < 50; i++) {
        const float x = float(i % 10) * 2.2f - 9.9f, z = float(i / 10) * 2.2f - 4.4f;
        text += "mesh BALL" + std::to_string(i) + "\n origin " + std::to_string(x) + " 0 " + std::to_string(z) +
                "\n sphere 1 40 25\nnode BALL" + std::to_string(i) + "\n rot 0 0 0 0 1\n rot 100 90 0 0 1\n";
    }
    std::vector<std::string> errors;
    std::vector<uint8_t> bytes = compile3dsDescription(text, "BENCH.3DS", errors);
    load3dsSceneFromBytes(bytes, "BENCH.3DS", scene);
    uint8_t px[64 * 64 * 3];
    for (int i = 0; i < 64 * 64 * 3; i++) px[i] = uint8_t(((i / 3) % 64 / 8 + (i / 192) / 8) % 2 ? 230 : 90);
    GLuint t;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 64, 64, 0, GL_RGB, GL_UNSIGNED_BYTE, px);
    for (SceneObject& o : scene.objects) {
        o.textureMap = int32_t(t);
        o.cullEnabled = 1;
    }
    return scene;
}

void beginFrame() {
    glCacheViewport(0, 0, W, H);
    renderPerspective(45, SPRITE_ASPECT, 1, 50);  // through the state cache, as the player sets it
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

int32_t polygons(const Scene3D& s) {
    int32_t n = 0;
    for (const SceneObject& o : s.objects) n += o.faceCount;
    return n;
}

void BM_SceneRenderer(benchmark::State& state) {
    if (!openContext()) return state.SkipWithError("no display");
    Scene3D& s = benchScene();
    int32_t t = 0;
    for (auto _ : state) {
        beginFrame();
        frameStats() = FrameStats{};
        renderScene3D(s, t, t - 1);
        glFinish();
        t++;
    }
    state.counters["triangles"] = polygons(s);
    state.counters["drawn"] = frameStats().objectsDrawn;  // of the last frame: all 50 are in view
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same arrays, texture, lights and placement sent with nothing else around them.
void BM_BareLoop(benchmark::State& state) {
    if (!openContext()) return state.SkipWithError("no display");
    Scene3D& s = benchScene();
    int32_t t = 0;
    Matrix4 camera;
    matLookAt(camera, {0, -22, 8}, {0, 0, 0}, {0, 0, 1});
    for (auto _ : state) {
        beginFrame();
        glLoadMatrixf(camera.m);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        const GLfloat pos[4] = {0, -20, 20, 1};
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
        glBindTexture(GL_TEXTURE_2D, GLuint(s.objects[0].textureMap));
        for (size_t i = 0; i < s.objects.size(); i++) {
            const SceneObject& o = s.objects[i];
            glPushMatrix();
            Matrix4 m = camera;
            placeObject(m, s, int32_t(i), t, true, false);
            glLoadMatrixf(m.m);
            glVertexPointer(3, GL_FLOAT, 0, o.positions.data());
            glNormalPointer(GL_FLOAT, 0, o.normals.data());
            glTexCoordPointer(2, GL_FLOAT, 0, o.texCoords.data());
            glDrawElements(GL_TRIANGLES, 3 * o.faceCount, GL_UNSIGNED_INT, o.triangles.data());
            glPopMatrix();
        }
        glDisable(GL_LIGHTING);
        glFinish();
        t++;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The engine's own work per frame without the driver: the view, the draw list with the 50
// placements, visibility tests and surface preparations.
void BM_FrontEnd(benchmark::State& state) {
    if (!openContext()) return state.SkipWithError("no display");
    Scene3D& s = benchScene();
    beginFrame();
    SceneView& view = renderState().view;
    sceneViewPlaceCamera(s, 0, view);
    sceneViewApply(view);
    SceneDrawList& list = renderState().drawList;
    int32_t t = 0;
    for (auto _ : state) {
        sceneViewPlaceCamera(s, t, view);
        buildSceneDrawList(s, view, t, list);
        int visible = 0;
        for (int32_t k = 0; k < list.count; k++) visible += list.draws[size_t(k)].visible;
        benchmark::DoNotOptimize(visible);
        t++;
    }
}

}  // namespace

BENCHMARK(BM_SceneRenderer)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_FrontEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
