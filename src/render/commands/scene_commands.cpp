// SCENE3D commands: RENDER draws the scenes whose names contain the NAME text, CAM picks a
// camera, LIGHT recolours lights, OBJDISTORT deforms objects (or restores them); OBJ does nothing.
#include "render/commands/commands_internal.h"

#include <algorithm>
#include <cmath>

#include "geometry/nearest.h"
#include "geometry/scene3d.h"
#include "geometry/distort.h"
#include "render/render.h"
#include "pack/text_reader.h"  // textUpper, textSelects

namespace {

// A scene that holds a terrain's object model is drawn through the terrain, never on its own.
bool terrainModelScene(size_t sceneIndex) {
    for (const LodTerrain& t : terrainList())
        if (t.sceneIndex == int32_t(sceneIndex)) return true;
    return false;
}

}  // namespace

void sceneRenderCommand(const CommandRun& run) {
    std::deque<Scene3D>& scenes = sceneList();
    for (const SequenceParam& p : run.command.params) {
        if (p.name != "NAME") continue;
        for (size_t i = 0; i < scenes.size(); i++)
            if (textSelects(scenes[i].name, p.text) && !terrainModelScene(i))
                renderScene3D(scenes[i], run.localTime, run.previousLocalTime);
    }
}

void sceneCameraCommand(const CommandRun& run) {
    const std::string name = commandText(run, "NAME"), camera = commandText(run, "CNAME");
    const float zScale = commandNumber(run, "ZSCALE", 1);
    for (Scene3D& s : sceneList()) {
        if (!textSelects(s.name, name)) continue;
        const size_t count = std::min(size_t(std::max(s.cameraCount, 0)), s.cameras.size());
        for (size_t c = 0; c < count; c++)
            if (textUpper(s.cameras[c].name) == camera) {
                s.cameraIndex = int32_t(c);
                s.cameras[c].zScale = zScale;
                break;
            }
    }
}

void sceneLightCommand(const CommandRun& run) {
    const std::string name = commandText(run, "NAME"), light = commandText(run, "LNAME");
    const float r = commandNumber(run, "R"), g = commandNumber(run, "G"), b = commandNumber(run, "B");
    const float size = commandNumber(run, "SIZE");
    for (Scene3D& s : sceneList()) {
        if (!textSelects(s.name, name)) continue;
        for (SceneLight& l : s.lights)
            if (textSelects(textUpper(l.name), light)) {
                l.colour[0] = r, l.colour[1] = g, l.colour[2] = b;
                l.flareSize = size;
            }
    }
}

namespace {

// Frame 0 becomes the undistorted shape the first time an object is distorted.
void keepUndistorted(SceneObject& o) {
    if (o.frameCount != 0) return;
    o.frames[0].assign(o.positions.begin(), o.positions.begin() + std::min(size_t(std::max(o.vertexCount, 0)), o.positions.size()));
    o.frameNormals[0].assign(o.normals.begin(), o.normals.begin() + std::min(size_t(std::max(o.vertexCount, 0)), o.normals.size()));
    o.frameCount = 1;
}

// The second component pairs the frequency AZ with the amplitude SY and the third AY with SZ,
// in every style alike.
void distortObject(SceneObject& o, int32_t style, float t, const float a[3], const float s[3]) {
    const float pi = PI_F;
    const float f[3] = {a[0], a[2], a[1]};  // AX, AZ, AY
    switch (style) {
    case -1: {
        // A morphing object's frame 0 is its first shape, without normals: it keeps the ones it has.
        const size_t n = size_t(std::max(o.vertexCount, 0));
        if (o.frames[0].size() >= n) o.positions = o.frames[0];
        if (o.frameNormals[0].size() >= n) o.normals = o.frameNormals[0];
        break;
    }
    case 0: {
        const float angles[3] = {pi * t * f[0], pi * t * f[1], pi * t * f[2]};
        const float factors[3] = {1 + s[0] * std::sin(0.1f * pi * t * f[0]), 1 + s[1] * std::sin(0.1f * pi * t * f[1]),
                                  1 + s[2] * std::sin(0.1f * pi * t * f[2])};
        distortRadialWave(o, 0, angles, factors, 0.3f);
        break;
    }
    case 1: {
        float twists[3], bulges[3];
        for (int k = 0; k < 3; k++) {
            twists[k] = pi * s[k] * std::sin(pi * t * f[k]);
            bulges[k] = 0.5f * s[k] * (std::cos(pi * t * f[k]) + 1);
        }
        distortTwist(o, 0, twists, bulges);
        break;
    }
    case 2: {
        float amounts[3];
        for (int k = 0; k < 3; k++) amounts[k] = s[k] * std::sin(pi * t * f[k]);
        distortBend(o, 0, amounts);
        break;
    }
    default:
        break;
    }
}

}  // namespace

void sceneDistortCommand(const CommandRun& run) {
    const std::string name = commandText(run, "NAME"), object = commandText(run, "ONAME");
    const int32_t style = nearest(commandNumber(run, "STYLE"));
    const float a[3] = {commandNumber(run, "AX"), commandNumber(run, "AY"), commandNumber(run, "AZ")};
    const float s[3] = {commandNumber(run, "SX"), commandNumber(run, "SY"), commandNumber(run, "SZ")};
    const float t = float(run.localTime);
    for (Scene3D& scene : sceneList()) {
        if (!textSelects(scene.name, name)) continue;
        for (SceneObject& o : scene.objects) {
            if (!textSelects(textUpper(o.name), object)) continue;
            keepUndistorted(o);
            distortObject(o, style, t, a, s);
        }
    }
}
