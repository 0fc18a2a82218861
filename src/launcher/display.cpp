// Opening the window or full screen, and the fixed GL and GLUT state of the show.
#include "launcher/display.h"

#include <GL/freeglut.h>  // window, game mode, full screen, callbacks

#include <cstdio>
#include <string>

#include "launcher/glcaps.h"
#include "platform/display_modes.h"
#include "platform/message_box.h"
#include "platform/screen_saver.h"
#include "runtime/runtime.h"
#include "texture/texture_settings.h"

#ifndef GL_TEXTURE_COMPRESSION_HINT_ARB
#define GL_TEXTURE_COMPRESSION_HINT_ARB 0x84EF
#endif

static struct {
    bool screenSaverWasActive = false;
    bool gameMode = false;
} gDisplay;

static void leaveGameModeStep() {
    if (gDisplay.gameMode) glutLeaveGameMode();
    displayModeRestore();
}

static void restoreScreenSaverStep() {
    if (gDisplay.screenSaverWasActive) screenSaverSetActive(true);
}

static bool displayModeListed(int width, int height) {
    for (const DisplayMode& m : displayModesList())
        if (m.width == width && m.height == height) return true;
    return false;
}

// Full screen: GLUT's game mode where the server supports it, otherwise an XRandR switch to
// the size and a window made full screen.
static void openFullScreen(int width, int height, int bitsPerPixel) {
    std::string mode = std::to_string(width) + "x" + std::to_string(height) + ":" + std::to_string(bitsPerPixel);
    glutGameModeString(mode.c_str());
    bool gameModePossible = glutGameModeGet(GLUT_GAME_MODE_POSSIBLE) != 0;
    if (!gameModePossible && !displayModeListed(width, height)) {
        messageBox("This fullscreen mode is not supported by your video card.\rPlease choose another mode in the "
                   "Settings Screen.",
                   mode);
        runtimeExit(1);
    }
    bool active = false;
    if (gameModePossible) {
        glutEnterGameMode();
        active = gDisplay.gameMode = glutGameModeGet(GLUT_GAME_MODE_ACTIVE) != 0;
    }
    if (!active) {
        DisplayMode current = displayModeCurrent();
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
        runtimeExit(1);
    }
    runtimeAtExit(leaveGameModeStep);
}

void openDisplay(int width, int height, int bitsPerPixel, int fullscreen, int displayFlags) {
    RuntimeState& rt = runtimeState();
    static char programName[] = "tovexa";
    static char* defaultArgv[] = {programName, nullptr};
    if (!rt.argv) {  // tests open the display without a command line
        rt.argc = 1;
        rt.argv = defaultArgv;
    }
    glutInit(&rt.argc, rt.argv);
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
    glutInitDisplayMode(unsigned(displayFlags) | GLUT_DOUBLE | GLUT_DEPTH);
    if (!fullscreen) {
        glutInitWindowSize(width, height);
        glutCreateWindow("Tovexa");
    } else {
        openFullScreen(width, height, bitsPerPixel);
    }
    probeGlCaps();
    gDisplay.screenSaverWasActive = screenSaverActive();
    if (gDisplay.screenSaverWasActive) screenSaverSetActive(false);
    runtimeAtExit(restoreScreenSaverStep);
}

void initDisplayState() {
    glutSetCursor(GLUT_CURSOR_NONE);
    if (glCaps().accelerated) glShadeModel(GL_SMOOTH);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    if (textureSettings().compressionOn) glHint(GL_TEXTURE_COMPRESSION_HINT_ARB, GL_NICEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_CULL_FACE);
    glEnable(GL_DITHER);
    glutReshapeFunc(reshapeView);
    glutIdleFunc(idleRedraw);
}
