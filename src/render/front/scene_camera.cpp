// The camera of a scene frame: the active camera's eye, target and roll at the scene time, with
// the retries that skip a degenerate view. No GL here.
#include <algorithm>
#include <cmath>

#include "render/scene_view.h"

namespace {

constexpr float DEGENERATE = 0.01125f;  // view direction components or cosines this close count as degenerate

// The view's up from eye and target, as the camera set-up makes it: false when the line of sight
// is degenerate (eye on target, or looking along the up axis), up then stays (0, 0, -1).
bool lookUp(const Vector3& eye, const Vector3& target, Vector3& up) {
    Vector3 d = vec3Sub(target, eye);
    vec3Normalize(d);
    if (std::fabs(d.x) <= DEGENERATE && std::fabs(d.y) <= DEGENERATE && std::fabs(d.z) <= DEGENERATE) return false;
    if (std::fabs(vec3Dot(d, up)) >= 1 - DEGENERATE) return false;
    Vector3 side = vec3Cross(d, up);
    vec3Normalize(side);
    Vector3 next = vec3Cross(side, d);
    vec3Normalize(next);
    if (std::fabs(vec3Dot(d, next)) >= 1 - DEGENERATE) return false;
    up = next;
    return true;
}

// The camera's matrix from the placed view: z scale, roll, look-at.
void cameraMatrix(SceneView& view) {
    matScale(view.camera, 1, 1, view.zScale);
    matRotateZ(view.camera, view.roll);
    matLookAt(view.camera, view.eye, view.target, view.up);
}

}  // namespace

void sceneViewPlaceCamera(Scene3D& scene, int32_t time, SceneView& view) {
    view.hasCamera = view.placed = false;
    view.time = time;
    view.camera = Matrix4{};
    for (int i = 0; i < 16; i++) view.matrices.modelview[i] = view.camera[i];
    const int32_t count = std::min<int32_t>(scene.cameraCount, int32_t(scene.cameras.size()));
    if (scene.cameraIndex < 0 || scene.cameraIndex >= count) return;
    SceneCamera& c = scene.cameras[size_t(scene.cameraIndex)];
    view.hasCamera = true;
    view.zScale = c.zScale;
    Vector3 eye = c.eye, target = c.target, up{0, 0, -1};
    int32_t t = time;
    for (int32_t tries = 0; tries < CAMERA_MAX_RETRIES && !view.placed; tries++) {
        keyListSpline(c.eyeTrack, t, eye.x, eye.y, eye.z);
        keyListSpline(c.targetTrack, t, target.x, target.y, target.z);
        t++;
        view.placed = lookUp(eye, target, up);
    }
    view.eye = eye;
    view.target = target;
    if (view.placed) {
        view.time = t - 1;
        view.up = up;
        Vector3 roll{c.roll, 0, 0};
        keyListSpline(c.rollTrack, view.time, roll.x, roll.y, roll.z);
        view.roll = roll.x;
        c.eye = eye;
        c.target = target;
        c.roll = roll.x;
        cameraMatrix(view);
    }
    for (int i = 0; i < 16; i++) view.matrices.modelview[i] = view.camera[i];
}

bool sceneViewFly(const Scene3D& scene, const SceneCameraFlight& flight, int32_t time, SceneView& view) {
    const int32_t count = std::min<int32_t>(scene.cameraCount, int32_t(scene.cameras.size()));
    if (!flight.active || flight.scene != scene.name || scene.cameraIndex < 0 || scene.cameraIndex >= count)
        return false;
    Vector3 up{0, 0, -1};
    if (!lookUp(flight.eye, flight.target, up)) return false;
    view.hasCamera = view.placed = true;
    view.zScale = scene.cameras[size_t(scene.cameraIndex)].zScale;
    view.time = time;
    view.eye = flight.eye;
    view.target = flight.target;
    view.up = up;
    view.roll = flight.roll;
    view.camera = Matrix4{};
    cameraMatrix(view);
    for (int i = 0; i < 16; i++) view.matrices.modelview[i] = view.camera[i];
    return true;
}

bool sceneViewBasis(const SceneView& view, Vector3& sight, Vector3& side, Vector3& up) {
    if (!view.placed) return false;
    sight = vec3Sub(view.target, view.eye);
    vec3Normalize(sight);
    side = vec3Cross(sight, Vector3{0, 0, -1});
    vec3Normalize(side);
    up = vec3Cross(sight, side);
    vec3Normalize(up);
    return true;
}
