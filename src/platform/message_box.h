#pragma once
// Warning messages for the viewer: always on standard error, and in a small window when the
// program runs interactively with a display. A "\r" in the text breaks the line.
#include <string>

void messageBox(const std::string& text, const std::string& caption);
// Interactive runs (the player with a display) show a window; tests and capture runs never
// block on one. Off until the program turns it on.
void messageBoxSetInteractive(bool on);
