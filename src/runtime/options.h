#pragma once
// The command line: the optional start time and the options for scripted and capture runs.
#include <string>

#include "platform/audio.h"  // AudioOutput
#include <vector>

struct RuntimeOptions {
    std::string dataDir = ".";
    bool noLauncher = false;
    bool fullscreen = false;
    int width = 800, height = 600, bitsPerPixel = 32;
    AudioOutput sound = AudioOutput::Default;
    int textures = 0;  // 0 default, 1 16-bit, 2 32-bit
    bool compression = false, trilinear = false;
    bool messageWindows = true;  // warnings also in a window (always on standard error)
    // Capture mode.
    std::string captureDir, video;
    int fps = 60;
    double from = -1, to = -1;  // seconds; negative: the whole show
    std::vector<int> frameTicks;
    bool loading = false;
    bool benchmark = false;  // play as fast as possible and report the frame rate
    bool warmShaders = false;  // a run of the player of its own that fills the shader cache
    std::vector<std::string> positional;
    // Live editing: the source folder, and where its members are built.
    std::string watchDir, cacheDir;
    // The studio page beside --watch: -1 off, 0 any free port.
    int studioPort = -1;

    bool capture() const { return !captureDir.empty() || !video.empty(); }
    // Capture and benchmark run on the virtual music clock, never ask the viewer anything.
    bool offline() const { return capture() || benchmark || warmShaders; }
};

// Parses argv; returns false when the program should end at once with exitCode (help,
// version, or a usage error that has been printed).
bool runtimeParseOptions(int argc, char** argv, RuntimeOptions& options, int& exitCode);
