#pragma once
// The window or full-screen display and the GL state the whole show assumes.

struct DisplayState {
    int argc = 0;             // the command line GLUT is initialised with
    char** argv = nullptr;    // null: the program's name alone (tests)
    bool screenSaverWasActive = false;
    bool gameMode = false;
};
DisplayState& displayState();

// Opens the window (fullscreen = 0) or full screen; ends the program with a message when a
// full-screen mode is not possible. Probes the GL and suspends the screen saver.
void openDisplay(int width, int height, int bitsPerPixel, int fullscreen, int displayFlags);
// Hides the cursor, sets the show's GL start state and registers the reshape and idle callbacks.
void initDisplayState(void (*reshape)(int, int), void (*idle)());
