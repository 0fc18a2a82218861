// The camera of a scene frame: the active camera's eye, target and roll tracks at the scene time,
// turned into the modelview matrix.
#include <GL/glu.h>
#include <cmath>

#include "render/render_internal.h"

namespace {

constexpr float DEGENERATE = 0.01125f;      // view direction components or cosines this close count as degenerate
constexpr int32_t CAMERA_MAX_RETRIES = 600;  // ten seconds of ticks ahead, then the view is kept

Vector3 trackPoint(const KeyList& track, int32_t t) {
    Vector3 p;
    keyListSpline(track, t, p.x, p.y, p.z);
    return p;
}

}  // namespace

// Eye and target may coincide, or the view may look straight along the up axis, at some ticks;
// the camera is then evaluated a tick later until the view is usable, for at most
// CAMERA_MAX_RETRIES ticks. A camera index outside the list and a track that never gets usable
// leave the view as it is.
void placeCamera(const Scene3D& scene, int32_t time) {
    const int32_t count = std::min<int32_t>(scene.cameraCount, int32_t(scene.cameras.size()));
    if (scene.cameraIndex < 0 || scene.cameraIndex >= count) return;
    const SceneCamera& c = scene.cameras[size_t(scene.cameraIndex)];
    Vector3 eye, target, d, up{0, 0, -1};
    int32_t t = time;
    bool found = false;
    for (int32_t tries = 0; tries < CAMERA_MAX_RETRIES && !found; tries++) {
        eye = trackPoint(c.eyeTrack, t);
        target = trackPoint(c.targetTrack, t);
        d = vec3Sub(target, eye);
        vec3Normalize(d);
        t++;
        if (std::fabs(d.x) <= DEGENERATE && std::fabs(d.y) <= DEGENERATE && std::fabs(d.z) <= DEGENERATE) continue;
        if (std::fabs(vec3Dot(d, up)) >= 1 - DEGENERATE) continue;
        Vector3 side = vec3Cross(d, up);
        vec3Normalize(side);
        up = vec3Cross(side, d);
        vec3Normalize(up);
        if (std::fabs(vec3Dot(d, up)) >= 1 - DEGENERATE) {
            up = {0, 0, -1};
            continue;
        }
        found = true;
    }
    if (!found) return;
    t--;
    glScalef(1, 1, c.zScale);
    Vector3 roll = trackPoint(c.rollTrack, t);
    glRotatef(roll.x, 0, 0, 1);
    gluLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z);
}
