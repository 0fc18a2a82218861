#pragma once
// The free camera for authors: a key detaches it from the scene on screen, the mouse (dragged
// with the left button) looks around and keys move it, another key records its pose as keys of
// the scene's active camera at the frame on screen, and a third returns to the scene's camera.
// The pose is drawn through the scene's own camera set-up (projection and z scale).
//
//   g            detach the free camera (from the first 3D scene on screen)
//   i k / j l    forward, back / left, right; u o down, up; with Shift five times as far
//   r            record the pose: written into the scene's description under --watch, else
//                printed as the lines to paste
//   x            back to the scene's camera
#include <cstdint>
#include <string>

#include "geometry/vecmath.h"
#include "model3ds/scene_camera_keys.h"

struct FreeCameraState {
    bool flying = false;
    std::string scene, camera;  // the flown scene and its active camera, by name
    Vector3 eye{0, 0, 0}, target{0, 1, 0};
    float roll = 0;
    bool dragging = false;
    int mouseX = 0, mouseY = 0;
};
FreeCameraState& freeCameraState();
void freeCameraReset();

// The keys above; true when the key was the free camera's (the movement keys only while flying).
bool freeCameraKey(unsigned char key);
// GLUT's mouse button and drag callbacks.
void freeCameraMouse(int button, int state, int x, int y);
void freeCameraMotion(int x, int y);
// Every frame before the sequencer: the flight for the scene frames, and a fresh list of views.
void freeCameraBeginFrame();

// Moves and turns the pose as the keys and the mouse do: steps along the view's own screen axes
// (roll included), a turn by pixels dragged.
void freeCameraMove(FreeCameraState& camera, float forward, float right, float up);
void freeCameraTurn(FreeCameraState& camera, int dx, int dy);

// Writes text over path through a temporary file and a rename, unless the file no longer holds
// expected (it changed since it was read): false with the reason then.
bool freeCameraWriteSource(const std::string& path, const std::string& expected, const std::string& text,
                           std::string& error);
// The description in srcDir/models whose member is the scene's 3DS file, or empty.
std::string freeCameraSceneSource(const std::string& srcDir, const std::string& sceneName);
// Records the pose at frame: into the description under --watch (the reload follows from the
// watch), else printed. The message says what was done.
bool freeCameraRecordAt(int32_t frame, std::string& message);
// The watched case: into the scene's description in srcDir/models; false (the message then holds
// the lines to paste) when there is none, it lacks the camera, or it changed while being written.
bool freeCameraRecordInto(const std::string& srcDir, int32_t frame, std::string& message);
