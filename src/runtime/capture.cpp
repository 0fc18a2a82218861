// Capture mode: drives the display callback itself, frame by frame.
#include "runtime/capture.h"

#include <GL/freeglut.h>  // event processing, window size

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/gl_proc.h"
#include "render/glcaps.h"  // the framebuffer object's depth bits
#include "runtime/capture_progress.h"
#include "runtime/capture_readback.h"
#include "runtime/capture_writer.h"
#include "runtime/clock.h"
#include "runtime/music.h"
#include "runtime/runtime.h"
#include "sequence/sequence.h"
#include "render/gl_state_cache.h"
#include "render/glcaps.h"

extern char** environ;

namespace {

struct CaptureState {
    RuntimeOptions options;
    std::string frameName;  // file of the frame being drawn
    int loadingIndex = 0;
    pid_t ffmpeg = -1;
    int pipe = -1;
    int framesWritten = 0;
    bool replaying = false;  // frames before the range: drawn for their state, not written
};
CaptureState& captureState() {
    static CaptureState state;
    return state;
}

// Frames larger than the screen are drawn into a framebuffer object instead of the window.
typedef void (*GenProc)(GLsizei, GLuint*);
typedef void (*BindProc)(GLenum, GLuint);
typedef void (*StorageProc)(GLenum, GLenum, GLsizei, GLsizei);
typedef void (*AttachProc)(GLenum, GLenum, GLenum, GLuint);

bool captureUseFramebuffer(int width, int height) {
    if (!glutExtensionSupported("GL_ARB_framebuffer_object")) return false;
    auto genFb = reinterpret_cast<GenProc>(platformProcAddress("glGenFramebuffers"));
    auto bindFb = reinterpret_cast<BindProc>(platformProcAddress("glBindFramebuffer"));
    auto genRb = reinterpret_cast<GenProc>(platformProcAddress("glGenRenderbuffers"));
    auto bindRb = reinterpret_cast<BindProc>(platformProcAddress("glBindRenderbuffer"));
    auto storage = reinterpret_cast<StorageProc>(platformProcAddress("glRenderbufferStorage"));
    auto attach = reinterpret_cast<AttachProc>(platformProcAddress("glFramebufferRenderbuffer"));
    const GLenum FRAMEBUFFER = 0x8D40, RENDERBUFFER = 0x8D41, COLOR0 = 0x8CE0, DEPTH_STENCIL_ATTACHMENT = 0x821A;
    const GLenum RGBA8 = 0x8058, DEPTH24_STENCIL8 = 0x88F0;
    GLuint fb = 0, colour = 0, depth = 0;
    genFb(1, &fb);
    bindFb(FRAMEBUFFER, fb);
    genRb(1, &colour);
    bindRb(RENDERBUFFER, colour);
    storage(RENDERBUFFER, RGBA8, width, height);
    attach(FRAMEBUFFER, COLOR0, RENDERBUFFER, colour);
    genRb(1, &depth);
    bindRb(RENDERBUFFER, depth);
    storage(RENDERBUFFER, DEPTH24_STENCIL8, width, height);
    attach(FRAMEBUFFER, DEPTH_STENCIL_ATTACHMENT, RENDERBUFFER, depth);
    glDrawBuffer(COLOR0);
    glReadBuffer(COLOR0);
    glCapsProbeFramebuffer();
    return true;
}

// ffmpeg is started without a shell, so file names are never interpreted as commands.
bool captureStartVideo(const RuntimeOptions& o, int width, int height, double fromSeconds) {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string rate = std::to_string(o.fps);
    std::string from = std::to_string(fromSeconds);
    std::string music = std::filesystem::absolute(MUSIC_FILE).string();
    std::vector<std::string> args = {"ffmpeg", "-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24",
                                     "-video_size", size, "-framerate", rate, "-i", "pipe:0", "-ss", from, "-i",
                                     music, "-map", "0:v", "-map", "1:a", "-vf", "vflip", "-c:v", "libx264",
                                     "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p", "-c:a", "aac",
                                     "-b:a", "192k", "-shortest", o.video};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    int rc = posix_spawnp(&captureState().ffmpeg, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        std::fprintf(stderr, "tovexa: cannot start ffmpeg\n");
        return false;
    }
    captureState().pipe = fds[1];
    return true;
}

void captureFinishVideo() {
    captureReadbackFlush();
    std::string error;
    if (!captureWriterFinish(error)) std::fprintf(stderr, "tovexa: %s\n", error.c_str());
    if (captureState().pipe >= 0) {
        close(captureState().pipe);
        captureState().pipe = -1;
        int status = 0;
        waitpid(captureState().ffmpeg, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "tovexa: ffmpeg failed\n");
    }
    captureProgressEnd();
    if (captureState().framesWritten > 0)
        std::fprintf(stderr, "tovexa: captured %d frames\n", captureState().framesWritten);
}

void captureWrite(const std::string& name) {
    captureReadbackFrame(captureState().options.captureDir + "/" + name);
    captureState().framesWritten++;
}

// The last loading frame is drawn once the timeline is loaded: a --from at or beyond its end
// would start the show at 0 while the clock stands at --from, which reads as lost sync.
void captureCheckFrom() {
    const RuntimeOptions& o = captureState().options;
    const Sequence& root = rootSequence();
    if (o.from < 0 || !o.frameTicks.empty() || clockSecondsToTicks(o.from) < root.end) return;
    std::fprintf(stderr, "tovexa: --from %g is at or beyond the end of the show (%.2f s): nothing to capture\n",
                 o.from, double(root.end) / 60.0);
    platformExit(2);
}

void captureBeforeSwap(bool loadingFrame) {
    if (captureState().replaying) return;
    if (loadingFrame) {
        captureState().loadingIndex++;
        if (captureState().loadingIndex == 5) captureCheckFrom();
        char name[64];
        std::snprintf(name, sizeof name, "loading_%d.png", captureState().loadingIndex);
        if (captureState().options.loading && captureState().pipe < 0) captureWrite(name);
        return;
    }
    captureWrite(captureState().frameName);
    captureProgressFrame();
}

std::string captureFrameName(long number) {
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06ld.png", number);
    return name;
}

// GLUT's own redraws do nothing in capture: the loop below draws every frame itself.
void captureIgnoreRedraw() {}

void captureDrawAt(int32_t ms, const std::string& name) {
    captureState().frameName = name;
    audioVirtualSetTimeMs(ms);
    glutMainLoopEvent();
    displayFrame();
}

// A range render starts with the state the whole render has at its first frame. Much of the
// show's state is carried from frame to frame: the stipple pattern and its random generator,
// the exploded sprites and their generator, the move lists' pictures, maps and map builds, the
// painting generator, the sprites' last animated values, the time-grabbed TIMEPOS constants,
// GL state that commands leave set (blend function, clear colour, stipple enable, colour), and
// what a frame leaves in the frame buffer and in grabbed textures. Rather than rebuilding each
// piece by hand (and missing the next one someone adds), every frame of the whole render before
// the range runs again at its own time: with a scissor box of no pixels, so that the commands
// change all their state but rasterise nothing, and the last few frames in full, so that the
// frame buffer and grabs hold what they held in the whole render.
constexpr long CAPTURE_LEAD_IN_FRAMES = 3;

void captureReplay(long firstFrame, long upTo, const std::function<int32_t(long)>& frameMs) {
    captureState().replaying = true;
    for (long n = firstFrame; n < upTo; n++) {
        bool drawn = n >= upTo - CAPTURE_LEAD_IN_FRAMES;
        if (!drawn) {
            glCacheEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 0, 0);
        }
        captureDrawAt(frameMs(n), "");
        glCacheDisable(GL_SCISSOR_TEST);
    }
    captureState().replaying = false;
}

}  // namespace

void captureRun(const RuntimeOptions& o) {
    captureState().options = o;
    RuntimeState& rt = runtimeState();
    int w = o.width, h = o.height;
    if (!o.captureDir.empty() && o.video.empty()) {
        std::error_code error;
        std::filesystem::create_directories(o.captureDir, error);
        if (error) {
            std::fprintf(stderr, "tovexa: --capture %s: %s\n", o.captureDir.c_str(), error.message().c_str());
            platformExit(1);
        }
    }
    glutDisplayFunc(captureIgnoreRedraw);
    glutIdleFunc(nullptr);
    // Let the window appear before drawing into it.
    for (int i = 0; i < 10; i++) glutMainLoopEvent();
    if (w > glutGet(GLUT_SCREEN_WIDTH) || h > glutGet(GLUT_SCREEN_HEIGHT)) {
        if (!captureUseFramebuffer(w, h)) {
            std::fprintf(stderr, "tovexa: %dx%d is larger than the screen and framebuffer objects are missing\n", w, h);
            platformExit(1);
        }
    }
    reshapeView(w, h);
    captureReadbackStart(w, h, glCaps().accelerated != 0);
    rt.beforeSwap = captureBeforeSwap;

    // Frame n shows stream time n * 1000 / fps ms. Frames whose time is still tick 0 (frame 0, and
    // frame 1 from 119 frames a second up) would read as lost sync: the show starts at the first
    // frame after them. The whole render starts there; a range starts later, after replaying
    // the frames before it.
    auto frameMs = [&](long n) { return int32_t(std::lround(double(n) * 1000.0 / o.fps)); };
    long startFrame = 1;
    while (clockMsToTicks(frameMs(startFrame)) <= 0) startFrame++;
    const long endFrame = long(audioStreamLengthMs()) * o.fps / 1000 + 1;
    if (o.from >= 0 && o.frameTicks.empty() && o.from * o.fps > double(endFrame)) {
        std::fprintf(stderr, "tovexa: --from %g is beyond the end of the soundtrack (%.2f s): nothing to capture\n",
                     o.from, audioStreamLengthMs() / 1000.0);
        platformExit(2);
    }
    const long firstFrame = std::max(startFrame, std::lround(std::max(0.0, o.from) * o.fps));
    double fromSeconds = double(firstFrame) / o.fps;
    // A failing ffmpeg must not kill the program with SIGPIPE: the write reports it instead.
    signal(SIGPIPE, SIG_IGN);
    if (!o.video.empty() && !captureStartVideo(o, w, h, fromSeconds)) platformExit(1);
    captureWriterStart(captureWriterThreadsFor(), captureState().pipe);
    std::atexit(captureFinishVideo);
    // Ranges start the show as the whole render does (the replay brings it to the range).
    if (o.from >= 0 && !o.frameTicks.empty()) rt.positional = {std::to_string(o.from)};

    if (!o.frameTicks.empty()) {
        captureDrawAt(clockTicksToMs(o.frameTicks[0]), "");  // the loading frame
        captureProgressStart(long(o.frameTicks.size()));
        for (int tick : o.frameTicks) captureDrawAt(clockTicksToMs(tick), captureFrameName(tick));
        platformExit(0);
    }
    // A --to beyond the end of the soundtrack captures to its end.
    const long lastFrame = o.to >= 0 && o.to * o.fps < double(endFrame) ? std::lround(o.to * o.fps) : endFrame;
    if (lastFrame < firstFrame) {
        std::fprintf(stderr, "tovexa: --to %g ends before the first frame after tick 0 (%.4f s): nothing to capture\n",
                     o.to, fromSeconds);
        platformExit(2);
    }
    captureDrawAt(frameMs(startFrame), "");
    captureReplay(startFrame, firstFrame, frameMs);
    // The show may end before its soundtrack: the progress counts the frames it will draw.
    long shownLast = lastFrame;
    while (shownLast >= firstFrame && clockMsToTicks(frameMs(shownLast)) > rootSequence().end) shownLast--;
    captureProgressStart(std::max(0L, shownLast - firstFrame + 1));
    for (long n = firstFrame; n <= lastFrame; n++) captureDrawAt(frameMs(n), captureFrameName(n));
    platformExit(0);
}
