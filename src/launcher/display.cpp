// Opening the window or full screen, and the fixed GL and GLUT state of the show.
#include "launcher/display.h"

#include <GL/freeglut.h>  // window, game mode, full screen, callbacks

#include <cstdio>
#include <string>

#include "launcher/launcher.h"
#include "render/glcaps.h"
#include "platform/display_modes.h"
#include "platform/exit_chain.h"
#include "platform/message_box.h"
#include "platform/screen_saver.h"
#include "render/gl_context.h"

// Opens the show's window or full screen and hooks the undoing into program exit. openDisplay sets
// GLUT up, makes the window, probes the GL and suspends the screen saver; initDisplayState has to
// come after it, since GLUT's cursor and reshape calls act on the current window. The opening code
// and the exit steps share the one DisplayState returned here.
DisplayState& displayState() {
    static DisplayState state;
    return state;
}

namespace {
void leaveGameModeStep() {
    // gameMode stays false on the XRandR path, where only the mode restore below has work to do.
    if (displayState().gameMode) glutLeaveGameMode();
    displayModeRestore();
}

void restoreScreenSaverStep() {
    if (displayState().screenSaverWasActive) screenSaverSetActive(true);
}

bool displayModeListed(int width, int height) {
    // Only the size has to match; colour depth is not compared.
    for (const DisplayMode& m : displayModesList())
        if (m.width == width && m.height == height) return true;
    return false;
}

// Full screen: GLUT's game mode where the server supports it, otherwise an XRandR switch to
// the size and a window made full screen.
void openFullScreen(int width, int height, int bitsPerPixel) {
    std::string mode = std::to_string(width) + "x" + std::to_string(height) + ":" + std::to_string(bitsPerPixel);
    glutGameModeString(mode.c_str());
    bool gameModePossible = glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) != 0;
    // Without game mode a listed size is still enough, because the XRandR path below can serve it.
    if (!gameModePossible && !displayModeListed(width, height)) {
        messageBox("This fullscreen mode is not supported by your video card.\rPlease choose another mode in the "
                   "Settings Screen.",
                   mode);
        platformExit(1);
    }
    bool active = false;
    if (gameModePossible) {
        glutEnterGameMode();
        // Possible does not mean entered, so the state is read back; false here leads on to the
        // window path.
        active = displayState().gameMode = glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0;
    }
    if (!active) {
        DisplayMode current = displayModeCurrent();
        // A screen already at the requested size skips the switch: asking for 800x600 on an
        // 800x600 desktop changes no mode.
        bool sized = (current.width == width && current.height == height) || displayModeSwitch(width, height);
        if (sized) {
            glutInitWindowSize(width, height);
            glutCreateWindow("Tovexa");
            glutFullScreen();
            active = true;
        }
    }
    if (!active) {
        messageBox("This fullscreen mode couldn't be initialized.\rPlease choose another mode in the Settings Screen.",
                   mode);
        platformExit(1);
    }
    platformAtExit(leaveGameModeStep);
}
}  // namespace

void openDisplay(int width, int height, int bitsPerPixel, int fullscreen, int displayFlags) {
    static char programName[] = "tovexa";
    static char* defaultArgv[] = {programName, nullptr};
    DisplayState& ds = displayState();
    // defaultArgv is static because ds.argv keeps pointing at it after this call returns.
    if (!ds.argv) {  // tests open the display without a command line
        ds.argc = 1;
        ds.argv = defaultArgv;
    }
    glutInit(&ds.argc, ds.argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    glutInitDisplayMode(unsigned(displayFlags) | GLUT_DOUBLE | GLUT_DEPTH);
    if (!fullscreen) {
        glutInitWindowSize(width, height);
        glutCreateWindow("Tovexa");
    } else {
        openFullScreen(width, height, bitsPerPixel);
    }
    const LaunchSettings& launch = launchSettings();
    // The probe needs a current GL context, which exists only once the window has been made.
    probeGlCaps(GlProbeChoices{launch.trilinear, launch.compression, launch.textureDepth, ds.softwareNotice});
    // Recorded before suspending, so that the exit step turns the saver back on only if it was on.
    displayState().screenSaverWasActive = screenSaverActive();
    if (displayState().screenSaverWasActive) screenSaverSetActive(false);
    platformAtExit(restoreScreenSaverStep);
}

void initDisplayState(void (*reshape)(int, int), void (*idle)()) {
    glutSetCursor(GLUT_CURSOR_NONE);
    renderStartState();
    glutReshapeFunc(reshape);
    glutIdleFunc(idle);
}
