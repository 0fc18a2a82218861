#pragma once
// The launcher window's own parts: how the mode list reads, which entry starts selected, and the
// state the window keeps while it is open.
#include "launcher/launcher.h"
#include "platform/display_modes.h"
#include "platform/launcher_window.h"

#include <functional>
#include <string>
#include <vector>

// "WIDTHxHEIGHT / BITS", as the mode list shows a mode ("1024x768 / 16").
std::string launcherModeText(const DisplayMode& mode);
// The first entry that begins with prefix, letters compared in any case; -1 when none does.
int launcherFindPrefix(const std::vector<std::string>& entries, const std::string& prefix);

// The controls, in the order they are created.
enum LauncherControl {
    LauncherFullscreenBox,
    LauncherCompressionBox,
    LauncherTrilinearBox,
    LauncherModeList,
    LauncherTextureList,
    LauncherSoundList,
    LauncherStartButton,
    LauncherQuitButton,
    LauncherControlCount
};

using LauncherOpenDisplay = std::function<void(int width, int height, int bitsPerPixel, int fullscreen, int displayFlags)>;

// What the launcher keeps while its window is open.
struct LauncherState {
    std::vector<DisplayMode> modes;        // the mode list's entries, entry index = mode number
    int controls[LauncherControlCount] = {};  // the window layer's numbers of the controls
    LaunchSettings* settings = nullptr;    // where the choices go when the window closes
    // runLauncher's display step; empty means openDisplay. Tests put a recorder here.
    LauncherOpenDisplay openDisplayHook;
};

LauncherState& launcherState();
// The window's procedure: the start button and a close from the desktop read the choices and
// close the window; the quit button ends the program.
void launcherWindowProc(LauncherMessage message, int control);
// Clears the launcher's state and puts launchSettings() back to its starting values.
void launcherReset();
