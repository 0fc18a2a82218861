#pragma once
// The launcher's choices and the start of the display.
#include <cstdint>

#include "platform/audio.h"  // AudioOutput

struct LaunchSettings {
    uint8_t fullscreen = 1;
    int32_t width = 800, height = 600, bitsPerPixel = 32;
    int32_t compression = 0;
    int32_t trilinear = 0;
    int32_t textureDepth = 0;  // 0 "Default", 1 "16Bit (Ugly+Fast)", 2 "32Bit (Pretty+Slow)"
    AudioOutput soundDriver = AudioOutput::Default;  // the launcher lists audioOutputs() in order
};

LaunchSettings& launchSettings();

// Shows the launcher window; returns true when the viewer pressed the start button (or closed
// the window) with the choices in launchSettings(). The quit button ends the program at once.
// Returns false when no window could be opened (the message has been printed).
bool launcherRunDialog(LaunchSettings& settings);

// The whole launcher: the dialog, then openDisplay with its choices.
void runLauncher(int displayFlags);
