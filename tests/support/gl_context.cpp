// The shared GL test window.
#include "support/gl_context.h"

#include <GL/freeglut.h>  // window creation for the test context

#include <algorithm>
#include <unistd.h>

#include <cstdlib>

#include "render/commands.h"
#include "render/gl_state_cache.h"

static struct {
    int window = 0;
    int width = 0, height = 0;
} gTestGl;

static void testGlDisplay() {}

bool testGlContext(int width, int height) {
    if (!std::getenv("DISPLAY")) return false;
    if (!gTestGl.window) {
        int argc = 1;
        char name[] = "tovexa-test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_STENCIL);
        glutInitWindowSize(width, height);
        gTestGl.window = glutCreateWindow("tovexa-test");
        glutDisplayFunc(testGlDisplay);
        glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
    }
    glutSetWindow(gTestGl.window);
    if (width != gTestGl.width || height != gTestGl.height) {
        glutReshapeWindow(width, height);
        // Let the window system apply the new size before the test draws: glutGet reports it
        // at once, the drawable only follows once the server has configured the window.
        for (int i = 0; i < 20; i++) {
            glutMainLoopEvent();
            glutSwapBuffers();  // the swap makes the drawable take the window's new size
            usleep(2000);
        }
        gTestGl.width = width;
        gTestGl.height = height;
    }
    glViewport(0, 0, width, height);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glCacheReadBack();  // whatever the last test left, the engine's state record starts from it
    renderRegisterCommands();  // timelines drawn in a test run their GL and SCENE3D commands, as in the player
    return true;
}

int testGlWidth() { return gTestGl.width; }
int testGlHeight() { return gTestGl.height; }

std::vector<uint8_t> testGlReadPixels(int x, int y, int width, int height) {
    std::vector<uint8_t> bottomUp(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> rows(bottomUp.size());
    size_t stride = size_t(width) * 4;
    for (int r = 0; r < height; r++)
        std::copy_n(bottomUp.data() + (height - 1 - r) * stride, stride, rows.data() + r * stride);
    return rows;
}

std::vector<uint8_t> testGlReadFrame() { return testGlReadPixels(0, 0, gTestGl.width, gTestGl.height); }
