#pragma once
// The window or full-screen display and the GL state the whole show assumes.
#include "render/glcaps.h"  // GlSoftwareNotice

struct DisplayState {
    int argc = 0;             // the command line GLUT is initialised with
    char** argv = nullptr;    // null: the program's name alone (tests)
    bool screenSaverWasActive = false;
    bool gameMode = false;
    // Where the mode came from, for the probe's word on a renderer without acceleration: the
    // launcher (the default), the command line, or an offline capture.
    GlSoftwareNotice softwareNotice = GlSoftwareNotice::Box;
};
DisplayState& displayState();

// Opens the window (fullscreen = 0) or full screen; ends the program with a message when a
// full-screen mode is not possible. Probes the GL and suspends the screen saver.
void openDisplay(int width, int height, int bitsPerPixel, int fullscreen, int displayFlags);
// Hides the cursor, sets the show's GL start state and registers the reshape and idle callbacks.
void initDisplayState(void (*reshape)(int, int), void (*idle)());
