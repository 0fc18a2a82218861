// Until the launcher window exists the program starts as if its defaults were accepted.
#include "launcher/display.h"
#include "launcher/launcher.h"

LaunchSettings& launchSettings() {
    static LaunchSettings settings;
    return settings;
}

bool launcherRunDialog(LaunchSettings&) { return true; }

void runLauncher(int displayFlags) {
    LaunchSettings& s = launchSettings();
    launcherRunDialog(s);
    openDisplay(s.width, s.height, s.bitsPerPixel, s.fullscreen, displayFlags);
}
