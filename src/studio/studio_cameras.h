#pragma once
// The camera tracks of the show's scene descriptions (models/NAME.scene), as the studio page
// shows them beside the timeline: each camera's keys by frame, and moving a key to another frame
// as replacements of the frame numbers of its lines.
#include <string>
#include <vector>

#include "studio/studio_edit.h"

// One frame of a camera's track: the lines (eye, target, roll, fov) that have a key there.
struct StudioCameraKey {
    int frame = 0;
    std::vector<std::string> kinds;           // "eye", "target", "roll", "fov"
    std::vector<StudioReplacement> frameAt;   // where each line writes the frame (before: its text)
};
struct StudioCameraTrack {
    std::string camera;  // the name on its cameranode line
    std::vector<StudioCameraKey> keys;  // by frame
};

// The cameranode tracks of a scene description. Lines the description's compiler would refuse are
// left out (the build reports them).
std::vector<StudioCameraTrack> studioCameraTracks(std::string_view text);
// The replacements that move every key of camera at frame `from` to frame `to`. False with a
// message when the camera has no key there, or when a track would lose its order (keys must
// come in increasing frames, so `to` must lie between the neighbours of each moved key).
bool studioPlanCameraMove(std::string_view text, const std::string& camera, int from, int to,
                          std::vector<StudioReplacement>& replacements, std::string& error);
