#pragma once
// The player's side of the studio page: starting it beside --watch, and once a frame applying
// what the page asked (seek, pause, loop) and handing it the player's status.
#include <string>

// After watchStart: serves the page for the watched source folder and prints its address.
// False (with a message printed) when the port cannot be had.
bool runtimeStudioStart(const std::string& srcDir, int port);
// Every frame, on the main thread, before the clock is read.
void runtimeStudioFrame();
