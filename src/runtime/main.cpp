// tovexa: the show player.
#include <GL/freeglut.h>  // main loop, callbacks

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "launcher/display.h"
#include "launcher/launcher.h"
#include "pack/pack.h"
#include "pack/report.h"
#include "platform/audio.h"
#include "platform/message_box.h"
#include "runtime/benchmark.h"
#include "runtime/capture.h"
#include "runtime/clock.h"
#include "runtime/music.h"
#include "runtime/options.h"
#include "runtime/playback.h"
#include "runtime/studio_hook.h"
#include "runtime/watch.h"
#include "runtime/free_camera.h"
#include "runtime/runtime.h"
#include "runtime/shader_warmup.h"
#include "render/glcaps.h"

namespace {
// Fills the settings the launcher would otherwise supply, so the code after the window opens reads
// launchSettings() in both cases.
void mainApplyOptions(const RuntimeOptions& o) {
    LaunchSettings& s = launchSettings();
    s.fullscreen = o.fullscreen ? 1 : 0;
    s.width = o.width;
    s.height = o.height;
    s.bitsPerPixel = o.bitsPerPixel;
    s.compression = o.compression;
    s.trilinear = o.trilinear;
    s.textureDepth = o.textures;
    s.soundDriver = o.sound;
}
}  // namespace

// Checks the options and start time first, then opens the window, the music and the archive, and
// only then hands over to a run of its own or to GLUT's loop. The show itself isn't loaded here:
// the first displayFrame does that.
int main(int argc, char** argv) {
    RuntimeOptions options;
    int exitCode = 0;
    if (!runtimeParseOptions(argc, argv, options, exitCode)) return exitCode;
    // Output paths are taken relative to where the program was started, not to the data.
    if (!options.captureDir.empty()) options.captureDir = std::filesystem::absolute(options.captureDir).string();
    if (!options.video.empty()) options.video = std::filesystem::absolute(options.video).string();
    if (!options.watchDir.empty()) options.watchDir = std::filesystem::absolute(options.watchDir).string();
    // Made absolute before the chdir below, after which a relative path would resolve against the
    // data folder itself. The shader warm-up gets this form.
    const std::string dataDir = std::filesystem::absolute(options.dataDir).string();
    if (!options.watchDir.empty()) {
        if (!watchStart(options.watchDir, options.cacheDir, options.dataDir)) return 1;
        if (options.studioPort >= 0 && !runtimeStudioStart(options.watchDir, options.studioPort)) return 1;
    } else if (chdir(options.dataDir.c_str()) != 0) {
        std::fprintf(stderr, "tovexa: --data %s: %s\n", options.dataDir.c_str(), std::strerror(errno));
        return 1;
    }
    // A malformed start time is reported before anything opens.
    int32_t startTick = 0;
    std::string error;
    // The show's real end isn't known before it loads, so the widest range stands in and only the
    // parameter's form is really tested. firstFrame repeats the call with the root sequence's
    // limits. The tick found here serves the warm-up.
    if (!clockStartTick(options.positional, 0, INT32_MAX, startTick, error)) {
        std::fprintf(stderr, "tovexa: %s\n", error.c_str());
        return 1;
    }
    RuntimeState& rt = runtimeState();
    // The options are already parsed, so the window set-up is given a count of one: the program's
    // name without the player's own arguments.
    rt.argc = 1;
    rt.argv = argv;
    displayState().argc = rt.argc;
    displayState().argv = rt.argv;
    rt.positional = options.positional;
    rt.statsVisible = false;
    messageBoxSetInteractive(options.messageWindows && !options.offline());
    // Must precede musicInit, which opens the output. An offline run sets the stream's time itself
    // instead of following a sound device.
    audioUseVirtual(options.offline());
    // The benchmark measures drawing, not the screen's refresh: Mesa's drivers read this.
    if (options.benchmark) setenv("vblank_mode", "0", 1);

    const int displayFlags = GLUT_STENCIL;
    // These changes come before the branch below, because mainApplyOptions copies fullscreen into
    // the launch settings and noLauncher selects that branch.
    if (options.warmShaders) {
        // Out of the viewer's sight: the window is hidden as soon as it exists.
        options.noLauncher = true;
        options.fullscreen = false;
        glutInitWindowPosition(16000, 16000);
    }
    if (options.noLauncher) {
        mainApplyOptions(options);
        displayState().softwareNotice =
            options.capture() || options.warmShaders ? GlSoftwareNotice::None : GlSoftwareNotice::Line;
        const LaunchSettings& s = launchSettings();
        openDisplay(s.width, s.height, s.bitsPerPixel, s.fullscreen, displayFlags);
    } else {
        runLauncher(displayFlags);
    }
    // The sound driver is settled only once the launcher or the options have filled the settings.
    // A failure here shows its box and ends the program.
    musicInit(launchSettings().soundDriver);
    initDisplayState(reshapeView, idleRedraw);
    if (!watchActive()) {  // the watch opened the data folder's
        packOpenArchive("343.dat");
        // The pack layer reads a missing archive as empty; the viewer is told why the show is.
        if (const int32_t e = packLastError(); e > 0 && e < PACK_NO_MEMORY_ENTRY)
            reportWarning("343.dat", 0, 0, std::string(std::strerror(e)) + "; only loose files can be read");
    }
    // The callbacks are set once music and archive are open, since the first displayFrame loads
    // the show and starts the stream.
    glutKeyboardFunc(handleKey);
    glutSpecialFunc(handleSpecialKey);
    glutMouseFunc(freeCameraMouse);
    glutMotionFunc(freeCameraMotion);
    glutDisplayFunc(displayFrame);
    glutWindowStatusFunc(runtimeWindowStatus);
    if (options.warmShaders) warmupRun(options);
    if (warmupWanted(options, glCaps().accelerated != 0)) {
        const LaunchSettings& s = launchSettings();
        // Seconds, with -1 where no time was given. A start at tick 600 is 10000 ms and is passed
        // as 10.0; tick 0 counts as no start time.
        double from = options.benchmark ? options.from : startTick > 0 ? clockTicksToMs(startTick) / 1000.0 : -1;
        warmupStart(WarmupSettings{dataDir, s.width, s.height, s.textureDepth, s.compression != 0, s.trilinear != 0}, from,
                    options.benchmark ? options.to : -1);
    }
    if (options.capture()) captureRun(options);
    if (options.benchmark) benchmarkRun(options);
    glutMainLoop();
    return 0;
}
