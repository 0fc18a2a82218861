// Until the XRandR layer lands: no modes listed, no switching.
#include "platform/display_modes.h"

std::vector<DisplayMode> displayModesList() { return {}; }
DisplayMode displayModeCurrent() { return {}; }
bool displayModeSwitch(int, int) { return false; }
void displayModeRestore() {}
