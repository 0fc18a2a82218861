// The free camera: flying, and recording its pose into the scene description.
#include "runtime/free_camera.h"

#include <GL/freeglut.h>  // mouse buttons

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "render/scene_view.h"
#include "runtime/playback.h"
#include "runtime/watch.h"

namespace fs = std::filesystem;

namespace {

constexpr float kLookPerPixel = 0.004f;  // radians
constexpr float kStepOfDistance = 0.05f;  // a move step, of the distance from eye to target
constexpr float kFastFactor = 5;

// The view's screen axes in the scene: right and up as the frame shows them, after the roll.
void screenAxes(const FreeCameraState& c, Vector3& sight, Vector3& right, Vector3& up) {
    // The result is a screen basis for the pose: the sight from eye to target, then a side axis,
    // then an up axis square to both. Both moving and turning start from it, so they follow the
    // picture, not the scene's axes.
    sight = vec3Sub(c.target, c.eye);
    vec3Normalize(sight);
    // The cross with (0, 0, -1) makes negative z the upper side: a sight of (0, 1, 0) with no roll
    // gives right (-1, 0, 0) and up (0, 0, -1).
    Vector3 side = vec3Cross(sight, Vector3{0, 0, -1});
    vec3Normalize(side);
    Vector3 u = vec3Cross(side, sight);
    vec3Normalize(u);
    // The roll is kept in degrees and turns both axes about the sight. At 90 degrees cr is 0 and
    // sr is 1, so right becomes the unrolled up axis negated and up becomes the side axis.
    const float r = c.roll * PI_F / 180.0f, cr = std::cos(r), sr = std::sin(r);
    right = {cr * side.x - sr * u.x, cr * side.y - sr * u.y, cr * side.z - sr * u.z};
    up = {sr * side.x + cr * u.x, sr * side.y + cr * u.y, sr * side.z + cr * u.z};
}

Vector3 along(const Vector3& p, const Vector3& d, float s) { return {p.x + d.x * s, p.y + d.y * s, p.z + d.z * s}; }

// A paused show holds its picture: a moved camera asks for the frame to be drawn again.
void redraw() { playbackState().drawPaused = true; }

// Reads in binary so that a later comparison is byte for byte. ok tells only whether the file
// opened: an empty file gives an empty string with ok true.
std::string readFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = bool(in);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Brings names to one spelling before they are compared: "Models\Room.3DS" becomes
// "models/room.3ds". Only the letters A to Z are folded.
std::string lowerSlashes(std::string s) {
    for (char& c : s) {
        if (c == '\\') c = '/';
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return s;
}

SceneCameraPose posedAs(const FreeCameraState& c) {
    return {{c.eye.x, c.eye.y, c.eye.z}, {c.target.x, c.target.y, c.target.z}, c.roll};
}

std::string pasteText(const FreeCameraState& c, int32_t frame) {
    return "the keys of camera " + c.camera + " of " + c.scene + " at frame " + std::to_string(frame) +
           ", to paste into its scene description:\n" + sceneCameraKeyLines(c.camera, frame, posedAs(c));
}

// Takes the pose from a view the last drawn frame listed, so flying begins exactly where the
// scene's camera stood. Pressed again in flight, it starts over from the scene's own entry in that
// list.
void detach() {
    FreeCameraState& c = freeCameraState();
    const std::vector<SceneViewDrawn>& views = renderViewsDrawn();
    const SceneViewDrawn* from = nullptr;
    // The first view is the default; while flying, a view of the flown scene replaces it, so a
    // second scene on screen doesn't take the camera over.
    for (const SceneViewDrawn& v : views)
        if (!from || (c.flying && v.scene == c.scene)) from = &v;
    if (!from) {
        std::fprintf(stderr, "tovexa: no 3D scene with a camera on screen to fly\n");
        return;
    }
    c.flying = true;
    c.scene = from->scene;
    c.camera = from->camera;
    c.eye = from->view.eye;
    c.target = from->view.target;
    c.roll = from->view.roll;
    std::fprintf(stderr,
                 "tovexa: free camera in %s (camera %s): drag to look, i k j l to move, u o down and up, Shift "
                 "faster; r records the pose, x returns to the scene's camera\n",
                 c.scene.c_str(), c.camera.c_str());
    redraw();
}

void record() {
    const FreeCameraState& c = freeCameraState();
    if (!c.flying) {
        std::fprintf(stderr, "tovexa: no free camera to record (g detaches one)\n");
        return;
    }
    // The keys belong to the scene's own time, so the frame is read from its drawn view and not
    // from the show's clock. -1 means that no view of the flown scene has been found; the first
    // one found counts.
    int32_t frame = -1;
    for (const SceneViewDrawn& v : renderViewsDrawn())
        if (v.scene == c.scene && frame < 0) frame = v.view.time;
    std::string message;
    if (frame < 0)
        message = "tovexa: " + c.scene + " is not on screen now; nothing recorded";
    else
        freeCameraRecordAt(frame, message);
    std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace

FreeCameraState& freeCameraState() {
    static FreeCameraState state;
    return state;
}

void freeCameraReset() { freeCameraState() = FreeCameraState{}; }

void freeCameraMove(FreeCameraState& c, float forward, float right, float up) {
    Vector3 sight, r, u;
    screenAxes(c, sight, r, u);
    Vector3 d = vec3Sub(c.target, c.eye);
    float step = std::fmax(vec3Length(d) * kStepOfDistance, 0.01f);
    Vector3 move{0, 0, 0};
    move = along(move, sight, forward * step);
    move = along(move, r, right * step);
    move = along(move, u, up * step);
    c.eye = vec3Add(c.eye, move);
    c.target = vec3Add(c.target, move);
}

// Only the target moves, on a sphere around the eye. The pixel offsets are added to the unit sight
// and the sum is normalised, so the angle matches the constant for small drags and falls behind
// for large ones: 100 pixels add 0.4, which turns the view by about 22 degrees.
void freeCameraTurn(FreeCameraState& c, int dx, int dy) {
    Vector3 sight, r, u;
    screenAxes(c, sight, r, u);
    float distance = vec3Length(vec3Sub(c.target, c.eye));
    Vector3 turned = along(along(sight, r, float(dx) * kLookPerPixel), u, -float(dy) * kLookPerPixel);
    vec3Normalize(turned);
    // 0.995 is a little under 6 degrees from the axis, where the cross product in screenAxes
    // shrinks towards zero. The whole drag step is dropped and the pose stays as it was.
    if (std::fabs(turned.z) > 0.995f) return;  // straight along the up axis: the view would flip
    c.target = along(c.eye, turned, distance);
}

// handleKey asks here first, so a true result hides the key from the show's own bindings. g, r and
// x are taken in every state, the movement keys only in flight.
bool freeCameraKey(unsigned char key) {
    FreeCameraState& c = freeCameraState();
    switch (key) {
        case 'g': detach(); return true;
        case 'r': record(); return true;
        case 'x':
            if (c.flying) std::fprintf(stderr, "tovexa: back to the scene's camera\n");
            c.flying = c.dragging = false;
            redraw();
            return true;
        default: break;
    }
    if (!c.flying) return false;
    // Shift is seen only through the capital letter it produces: 'I' is folded to 'i' below and
    // moves with a factor of 5.
    const bool fast = key >= 'A' && key <= 'Z';
    const float s = fast ? kFastFactor : 1;
    switch (fast ? char(key - 'A' + 'a') : char(key)) {
        case 'i': freeCameraMove(c, s, 0, 0); break;
        case 'k': freeCameraMove(c, -s, 0, 0); break;
        case 'j': freeCameraMove(c, 0, -s, 0); break;
        case 'l': freeCameraMove(c, 0, s, 0); break;
        case 'u': freeCameraMove(c, 0, 0, -s); break;
        case 'o': freeCameraMove(c, 0, 0, s); break;
        default: return false;
    }
    redraw();
    return true;
}

void freeCameraMouse(int button, int state, int x, int y) {
    FreeCameraState& c = freeCameraState();
    if (button != GLUT_LEFT_BUTTON) return;
    // Releasing the button makes this false, which ends the drag. The position stored with the
    // press is what the first motion event is measured from.
    c.dragging = c.flying && state == GLUT_DOWN;
    c.mouseX = x, c.mouseY = y;
}

void freeCameraMotion(int x, int y) {
    FreeCameraState& c = freeCameraState();
    if (!c.dragging) return;
    freeCameraTurn(c, x - c.mouseX, y - c.mouseY);
    c.mouseX = x, c.mouseY = y;
    redraw();
}

// Runs before the sequencer draws. The list of views is emptied here, so between frames it
// describes the last frame drawn, which is what detach and record read. A held paused frame skips
// this call and leaves the list standing.
void freeCameraBeginFrame() {
    const FreeCameraState& c = freeCameraState();
    renderClearViewsDrawn();
    SceneCameraFlight flight;
    flight.active = c.flying;
    flight.scene = c.scene;
    flight.eye = c.eye;
    flight.target = c.target;
    flight.roll = c.roll;
    renderSetCameraFlight(flight);
}

// The new text is complete on disk before the old file is touched, and the comparison with
// expected comes last before the rename, to keep the time in which another program's edit could be
// missed short.
bool freeCameraWriteSource(const std::string& path, const std::string& expected, const std::string& text,
                           std::string& error) {
    fs::path target(path);
    // A dot name: the watch takes no member from it.
    fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".tmp");
    {
        // The inner block closes the stream before the file is renamed. The flush brings out write
        // errors, such as a full disk, while the description is still untouched.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) {
            error = temporary.string() + ": cannot be written";
            return false;
        }
    }
    bool ok = false;
    std::string now = readFile(path, ok);
    std::error_code ec;
    if (!ok || now != expected) {
        fs::remove(temporary, ec);
        error = path + " changed on disk since it was read; nothing written (record again)";
        return false;
    }
    // The temporary lies in the target's own folder, so the rename stays on one file system and
    // replaces the description in one step; a reader finds the old text or the new one.
    fs::rename(temporary, target, ec);
    if (ec) {
        fs::remove(temporary, ec);
        error = path + ": " + ec.message();
        return false;
    }
    return true;
}

// Each description in the models folder is mapped to the member it builds, and that is compared
// with the scene's name in lower case with forward slashes. The first match wins.
std::string freeCameraSceneSource(const std::string& srcDir, const std::string& sceneName) {
    const std::string member = lowerSlashes(sceneName);
    for (const fs::path& f : watchListFolder(fs::path(srcDir) / "models", false))
        if (watchMemberOf("models/" + f.filename().string()) == member) return f.string();
    return "";
}

bool freeCameraRecordAt(int32_t frame, std::string& message) {
    if (watchActive()) return freeCameraRecordInto(watchSourceDir(), frame, message);
    const FreeCameraState& c = freeCameraState();
    const std::string lines = sceneCameraKeyLines(c.camera, frame, posedAs(c));
    // The bare key lines go to stdout, while record prints the message on stderr, so redirected
    // output holds only lines that can be pasted.
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
    message = "tovexa: " + pasteText(c, frame);
    return true;
}

bool freeCameraRecordInto(const std::string& srcDir, int32_t frame, std::string& message) {
    const FreeCameraState& c = freeCameraState();
    const SceneCameraPose pose = posedAs(c);
    // Prepared before anything can fail: every failure message below ends with these lines, so the
    // author doesn't lose the pose.
    const std::string paste = pasteText(c, frame);
    const std::string source = freeCameraSceneSource(srcDir, c.scene);
    if (source.empty()) {
        message = "tovexa: " + c.scene + " has no scene description in the source folder; " + paste;
        return false;
    }
    bool ok = false;
    const std::string before = readFile(source, ok);
    std::string after, error;
    if (!ok) error = "cannot be read";
    // The steps run in order and stop at the first failure, whose reason is left in error. before
    // serves twice: as the text the keys are set in and as the state the file must still have when
    // it is written.
    if (ok && sceneCameraSetKeys(before, c.camera, frame, pose, after, error) &&
        freeCameraWriteSource(source, before, after, error)) {
        message = "tovexa: recorded camera " + c.camera + " at frame " + std::to_string(frame) + " into " + source;
        return true;
    }
    message = "tovexa: " + source + ": " + error + "; " + paste;
    return false;
}
