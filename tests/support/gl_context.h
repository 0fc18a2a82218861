#pragma once
// A real OpenGL context for rendering tests: a freeglut window on the X display (Xvfb in the
// test run). Tests draw into the back buffer and read the pixels back.
#include <cstdint>
#include <string>
#include <vector>

// Creates the window once per process (RGBA, double-buffered, depth and stencil) and makes it
// current with the given size. Returns false when no display is available.
bool testGlContext(int width = 800, int height = 600);

// Reads the back buffer as RGBA rows, top row first.
std::vector<uint8_t> testGlReadPixels(int x, int y, int width, int height);
std::vector<uint8_t> testGlReadFrame();  // the whole window
int testGlWidth();
int testGlHeight();

// Skips the current test when there is no display.
#define TEST_GL_CONTEXT(w, h)                                             \
    do {                                                                  \
        if (!testGlContext((w), (h))) GTEST_SKIP() << "no X display";     \
    } while (0)
