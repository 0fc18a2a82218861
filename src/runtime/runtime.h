#pragma once
// The program's main body: start-up, the GLUT callbacks, the first frame's loading, the
// per-frame order of work, and the exit chain.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/exit_chain.h"  // platformAtExit, platformExit

struct RuntimeState {
    bool firstFrame = true;
    bool statsVisible = false;
    int32_t demoClock = 0;      // ticks of 1/60 s
    int32_t previousClock = 0;
    int32_t framesTotal = 0;
    int32_t frameTimeMs = 0;    // stream time read this frame
    int32_t showLoads = 0;      // shows loaded so far (the first and every reload)
    std::vector<std::string> positional;  // command-line parameters (options excluded)
    int argc = 1;
    char** argv = nullptr;
    bool windowCovered = false;  // hidden or wholly covered: GLUT draws no frames for it
    // Called with the back buffer complete, just before every swap (capture reads it here).
    std::function<void(bool loadingFrame)> beforeSwap;
};

RuntimeState& runtimeState();
void runtimeReset();

constexpr const char* SCRIPT_FILE = "scripts\\script.ini";
constexpr const char* SEQUENCE_FILE = "scripts\\script.sqp";
// Loads every part of the show in one go, with a loading frame before each step (drawn but not
// shown when the overlay's loadingHidden is set), and releases the load area.
void runtimeLoadShow();
// Forgets the loaded show through each subsystem's reset (records, textures, generator and
// sequencer state) and puts back the GL state a show may have changed, so that loading again
// starts exactly as the program's first frame does.
void runtimeUnloadShow();
// The part of the unload that resets the soft bodies' own state (contacts, random source).
void runtimeResetSceneEffects();
// Unloads and loads again, hidden; the music plays on.
void runtimeReloadShow();

void displayFrame();
void reshapeView(int width, int height);
void idleRedraw();
// GLUT's window status: whether the window can be seen at all.
void runtimeWindowStatus(int state);
void handleKey(unsigned char key, int x, int y);
// Swaps the buffers, after the capture hook has seen the frame.
void runtimeSwapBuffers(bool loadingFrame);
