// Measures which FLEX values bring a dropped body to rest on a box at 15, 30 and 60 frames per
// second: each value is swept with the others at the test values, and every run is judged by
// where the body is after ten seconds of show time and how much it still moves. Not a test and
// not run by CI; its output is the table of ranges in docs/flex.md and geometry/flex_stable.cpp.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/flex_scene.h"

namespace {

// Sweeps one value at a time over a list of candidates and prints how many runs came to rest at
// each frame rate. main copies the base values, replaces the swept one and calls dropRun, which
// builds and steps a scene of its own and reduces it to a RunResult. The simulation state behind
// flexReset and flexSeed is shared, so runs go one after another and begin with the reset. This
// flag is shared too: the command line sets it and dropRun reads it.
bool traceRuns = false;

// finite starts true and is cleared by a failed check, while onBox and still start false and have
// to be earned, so an unfilled result does not rest.
struct RunResult {
    bool finite = true, onBox = false, still = false;
    float lowest = 0, motion = 0;
    bool rests() const { return finite && onBox && still; }
};

RunResult dropRun(const float values[FLEX_VALUE_COUNT], int32_t fps, int32_t level, float seconds, uint32_t seed) {
    flexReset();
    flexSeed(seed);
    Scene3D scene = flexDropScene(level, values, 2.0f);
    SceneObject& body = scene.objects[1];
    // One second is 60 ticks at each rate: 15 fps gives 4 ticks a frame, 60 fps gives 1, and ten
    // seconds are 600 ticks either way. fps has to divide 60 for this to hold.
    const int32_t ticks = 60 / fps, frames = int32_t(seconds * float(fps));
    std::vector<Vector3> mark;
    RunResult out;
    for (int32_t frame = 0; frame < frames; frame++) {
        flexStepScene(scene, ticks);
        if (traceRuns) {
            float vmax = 0;
            for (const FlexMotion& m : body.flex[0].motion) vmax = std::fmax(vmax, vec3Length(m.velocity));
            std::printf("    frame %4d lowest %+9.4f top point %+9.4f fastest %9.4f\n", frame, flexLowestSurface(body),
                        body.flex[0].positions[0].z, vmax);
        }
        // Keeps the shape one second before the end. At 30 fps and 300 frames that is frame 270,
        // and frames 271 to 299 are compared with it, so the run has to last at least a second.
        if (frame == frames - fps) mark = body.flex[0].positions;
        if (frame > frames - fps) {
            for (size_t i = 0; i < mark.size(); i++)
                out.motion = std::fmax(out.motion, vec3Length(vec3Sub(body.flex[0].positions[i], mark[i])));
        }
    }
    Vector3 centre;
    for (const Vector3& p : body.flex[0].positions) {
        // std::fmax passes over a NaN operand, so a broken body can still show a small motion;
        // this check is what rejects it.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) out.finite = false;
        centre = vec3Add(centre, p);
    }
    vec3Scale(centre, 1.0f / float(body.flex[0].positions.size()));
    const float r = body.flex[0].radius;
    out.lowest = flexLowestSurface(body);
    // Height 0 is the resting level, with a tolerance of one radius but at least 0.02. At radius
    // 0.06 a lowest surface of -0.05 passes and -0.07 fails.
    out.onBox = std::fabs(out.lowest) <= std::fmax(r, 0.02f) && std::fabs(centre.x) < 2 && std::fabs(centre.y) < 2;
    out.still = out.motion < 0.05f;  // 2.5 % of the body's diameter over the last second
    return out;
}

const char* kNames[FLEX_VALUE_COUNT] = {"stiffness", "damping", "bounce", "mass", "drag", "gravity x",
                                        "gravity y", "gravity z", "radius", "tension", "points"};

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"flex_stability_scan: which FLEX values come to rest on a box at 15, 30 and 60 fps"};
    int32_t level = 2;
    float seconds = 10;
    int32_t only = -1;
    int32_t seeds = 3;
    std::vector<float> sweep, base(FLEX_TEST_VALUES, FLEX_TEST_VALUES + FLEX_VALUE_COUNT);
    app.add_option("--level", level, "icosphere subdivisions of the body (2: 162 points)");
    app.add_option("--seconds", seconds, "show time per run");
    app.add_option("--value", only, "sweep only this value (1 to 11)");
    app.add_option("--sweep", sweep, "the values to try (default: a list per value)");
    app.add_option("--base", base, "the 11 values the sweep starts from (default: the tests' values)")->expected(FLEX_VALUE_COUNT);
    app.add_option("--seeds", seeds, "runs per value and rate, each with its own random start");
    app.add_flag("--trace", traceRuns, "print every frame of every run");
    CLI11_PARSE(app, argc, argv);

    // Indexed by v like kNames, so the lists must stay in the order of the FLEX values.
    const std::vector<std::vector<float>> lists = {
        {320, 640, 1000, 1280, 1600, 2000, 3000, 4000, 6000, 8000, 12000, 16000},
        {0, 0.5f, 1, 2, 4, 8, 16, 32, 64, 128},
        {0, 0.1f, 0.3f, 0.6f, 0.9f, 1.2f, 1.5f, 2, 3},
        {0, 0.05f, 0.1f, 0.25f, 0.5f, 1, 2, 4, 8, 16},
        {0, 0.05f, 0.1f, 0.3f, 1, 2, 4, 8, 16, 32},
        {-0.2f, -0.1f, -0.05f, 0, 0.05f, 0.1f, 0.2f},
        {-0.2f, -0.1f, -0.05f, 0, 0.05f, 0.1f, 0.2f},
        {-4, -2, -1, -0.75f, -0.5f, -0.25f, -0.1f, 0},
        {0.01f, 0.02f, 0.04f, 0.06f, 0.08f, 0.1f, 0.12f, 0.15f},
        {0, 1}, {3, 5}};
    for (int32_t v = 0; v < FLEX_VALUE_COUNT; v++) {
        if (only > 0 && v != only - 1) continue;
        const std::vector<float>& tries = sweep.empty() ? lists[size_t(v)] : sweep;
        std::printf("value %d (%s)\n", v + 1, kNames[v]);
        for (float x : tries) {
            std::printf("  %8.3f:", x);
            for (int32_t fps : {15, 30, 60}) {
                float values[FLEX_VALUE_COUNT];
                for (int k = 0; k < FLEX_VALUE_COUNT; k++) values[k] = base[size_t(k)];
                values[v] = x;
                int32_t rests = 0;
                float worst = 0;
                for (int32_t k = 0; k < seeds; k++) {
                    // The same seeds, 1 upwards, serve each candidate and rate, so rows differ by
                    // the value and not by the random start.
                    RunResult r = dropRun(values, fps, level, seconds, uint32_t(k + 1));
                    rests += r.rests();
                    worst = std::fmax(worst, r.finite ? r.motion : 1e30f);
                }
                std::printf("  %2d fps %d/%d %s (move %9.3g)", fps, rests, seeds, rests == seeds ? "rest" : "----", worst);
            }
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
