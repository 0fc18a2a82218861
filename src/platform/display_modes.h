#pragma once
// The display modes of the X screen (XRandR), and switching the screen to one of them.
#include <string>
#include <vector>

struct DisplayMode {
    int width = 0, height = 0, bitsPerPixel = 0;
};

// Every mode the server reports for the screen, in reported order, duplicates kept; the bits
// are the screen's (32 for a 24-bit visual). Empty when no display can be opened.
std::vector<DisplayMode> displayModesList();
// The screen's current mode.
DisplayMode displayModeCurrent();
// Switches the screen to width x height; returns false when no such mode exists.
bool displayModeSwitch(int width, int height);
// Puts back the mode that was current before the first switch (nothing when none happened).
void displayModeRestore();
