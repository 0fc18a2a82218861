#pragma once
// The view of one scene frame, worked out once: where the active camera is, where it looks, the
// tick it was evaluated at and the matrices and viewport the frame projects with. The terrain,
// the visibility tests, the lights on screen, the shadow flags, the particles' camera-facing
// quads and the flares all read this record; nothing else works out a camera.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/scene3d.h"
#include "render/caps.h"
#include "render/view_matrices.h"

struct SceneView {
    bool hasCamera = false;  // cameraIndex names one of the scene's cameras
    bool placed = false;     // its view was usable within the retries; the modelview holds it
    Vector3 eye{0, 0, 0}, target{0, 0, 0}, up{0, 0, -1};
    float roll = 0;   // degrees about the line of sight
    float zScale = 1;
    int32_t time = 0;  // the tick the camera was evaluated at, after the retries
    Matrix4 camera;    // the modelview of the camera (z scale, roll, look-at); identity when not placed
    ViewMatrices matrices;  // the same modelview, the projection and the viewport the frame projects with
    int32_t windowWidth = 0, windowHeight = 0;  // the window the viewport lies in
    // The bump form of this frame, decided once from the capability record: dot3, or emboss.
    bool bumpDot3 = false;
    int32_t maxTextureSize = 1;  // the largest texture edge the refraction copies into
};

// Front end: the active camera's eye, target and roll tracks at time into the camera record and
// into view (a track without keys leaves the record's value, the camera as the 3D Studio file
// wrote it). Eye and target may coincide, or the view may look straight along the up axis, at
// some ticks; the camera is then evaluated a tick later until the view is usable, for at most
// CAMERA_MAX_RETRIES ticks. Sets view.camera and the modelview of view.matrices; leaves their
// projection and viewport as they are.
void sceneViewPlaceCamera(Scene3D& scene, int32_t time, SceneView& view);

// Front end: the camera-facing basis of the view: sight along the line of sight, side and up
// across it (up from sight x side, so it points down the scene's z when the view is level).
// False when no camera was placed.
bool sceneViewBasis(const SceneView& view, Vector3& sight, Vector3& side, Vector3& up);

// Back end: the projection, viewport and window size the frame draws into, into view, and the
// camera's modelview loaded.
void sceneViewApply(SceneView& view);

// A camera flown by hand (the player's free camera) in place of the active camera's tracks, in
// the scene of that name: its eye, target and roll replace what the tracks give; the camera's z
// scale and the frame's projection stay the scene's own.
struct SceneCameraFlight {
    bool active = false;
    std::string scene;
    Vector3 eye{0, 0, 0}, target{0, 1, 0};
    float roll = 0;
};
// Front end: the flight's pose into view, when it flies this scene and the scene has an active
// camera; false (view untouched) otherwise, or when the pose's line of sight is degenerate.
bool sceneViewFly(const Scene3D& scene, const SceneCameraFlight& flight, int32_t time, SceneView& view);

// The flight every scene frame applies until it is changed (a reset ends it).
void renderSetCameraFlight(const SceneCameraFlight& flight);
const SceneCameraFlight& renderCameraFlight();
// The views the scene frames placed since the last clear, first drawn first (at most 16): where
// a flight starts from, and the frame it records at.
struct SceneViewDrawn {
    std::string scene, camera;
    SceneView view;
};
const std::vector<SceneViewDrawn>& renderViewsDrawn();
void renderClearViewsDrawn();
