#pragma once
// The window or full-screen display and the GL state the whole show assumes.

// Opens the window (fullscreen = 0) or full screen; ends the program with a message when a
// full-screen mode is not possible. Probes the GL and suspends the screen saver.
void openDisplay(int width, int height, int bitsPerPixel, int fullscreen, int displayFlags);
void initDisplayState();
