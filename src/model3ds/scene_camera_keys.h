#pragma once
// Camera keys written into a scene description (the text tovexa-make3ds compiles): the player's
// free camera records a pose as eye, target and roll keys of a camera at one frame. The edit is
// minimal: every other byte of the description stays as it was.
#include <cstdint>
#include <string>

struct SceneCameraPose {
    float eye[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};
    float roll = 0;  // degrees
};

// The description lines of the pose as keys at frame, as a cameranode block to paste.
std::string sceneCameraKeyLines(const std::string& camera, int32_t frame, const SceneCameraPose& pose);

// The description with the pose as keys at frame in the cameranode block of camera (names are
// matched without regard to case): a key of the same track at that frame is replaced (its tcb
// values and comment kept), others are inserted in frame order; a camera without a cameranode
// block gets one after its camera line. False with a message when the description has no such
// camera.
bool sceneCameraSetKeys(const std::string& text, const std::string& camera, int32_t frame, const SceneCameraPose& pose,
                        std::string& out, std::string& error);
