#pragma once
// Offline rendering: a virtual music clock at a fixed frame rate, every frame written as a PNG
// or piped to ffmpeg with the soundtrack. The same data always gives the same frames.
#include "runtime/options.h"

// Runs the whole capture and ends the program; called instead of the GLUT main loop.
[[noreturn]] void captureRun(const RuntimeOptions& options);
