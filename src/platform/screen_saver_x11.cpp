// Screen-saver control through the X screen-saver extension. The suspension lasts while this
// program's connection stays open, so the connection is kept until resumed.
#include "platform/screen_saver.h"

#include <X11/Xlib.h>                    // display connection, XGetScreenSaver
#include <X11/extensions/scrnsaver.h>    // XScreenSaverSuspend

namespace {
struct ScreenSaverState {
    Display* display = nullptr;
};
ScreenSaverState& screenSaverState() {
    static ScreenSaverState state;
    return state;
}

Display* screenSaverDisplay() {
    if (!screenSaverState().display) screenSaverState().display = XOpenDisplay(nullptr);
    return screenSaverState().display;
}
}  // namespace

bool screenSaverActive() {
    Display* d = screenSaverDisplay();
    if (!d) return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(d, &timeout, &interval, &blanking, &exposures);
    return timeout > 0;
}

void screenSaverSetActive(bool active) {
    Display* d = screenSaverDisplay();
    if (!d) return;
    int event = 0, error = 0;
    if (!XScreenSaverQueryExtension(d, &event, &error)) return;
    XScreenSaverSuspend(d, active ? False : True);
    XFlush(d);
}
