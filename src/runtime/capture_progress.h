#pragma once
// The progress of a long render on standard error: one line updated in place on a terminal,
// plain lines now and then when the output goes to a file or a pipe.
#include <string>

// "frame 123/950  45.2 fps  0:18 left" (hours appear when needed; no estimate before the first
// frame is done).
std::string captureProgressLine(long done, long total, double elapsedSeconds);

void captureProgressStart(long total);
void captureProgressFrame();  // one frame written
void captureProgressEnd();
