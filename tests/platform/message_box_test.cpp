// The warning window: after the viewer closes it, it is gone from the screen at once, even when
// no FLTK loop runs afterwards (the show's GLUT loop takes over).
#include <gtest/gtest.h>  // before Xlib, whose macros clash with its names

#include <cstdlib>
#include <string>

#include "platform/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>  // fl_xid
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

// Windows on the server (seen through a connection of our own) whose title is title and
// that are mapped.
int mappedWindowsTitled(Display* display, Window window, const std::string& title) {
    int found = 0;
    XWindowAttributes attributes;
    char* name = nullptr;
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        XFetchName(display, window, &name) && name) {
        if (title == name) found++;
    }
    if (name) XFree(name);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; i++) found += mappedWindowsTitled(display, children[i], title);
        if (children) XFree(children);
    }
    return found;
}

int mappedAlerts(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    XSync(display, False);
    const int n = mappedWindowsTitled(display, DefaultRootWindow(display), title);
    XCloseDisplay(display);
    return n;
}

struct AlertProbe {
    std::string title;
    int seenWhileOpen = 0;
    int keysSent = 0;
};

// The viewer's Return key (Close is the alert's default button), sent to the alert's window
// from a connection of our own as a key press and release.
void pressReturn(Window window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    XKeyEvent key{};
    key.display = display;
    key.window = window;
    key.root = DefaultRootWindow(display);
    key.subwindow = 0;
    key.time = CurrentTime;
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(display, XK_Return);
    key.type = KeyPress;
    XSendEvent(display, window, True, KeyPressMask, reinterpret_cast<XEvent*>(&key));
    key.type = KeyRelease;
    XSendEvent(display, window, True, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
    XSync(display, False);
    XCloseDisplay(display);
}

// Runs inside the alert's own loop: notes that the alert is on screen, then closes it with the
// key the viewer would press. The close then happens while an event is handled, as a click
// on Close does, not in a timeout.
void closeAlert(void* data) {
    auto* probe = static_cast<AlertProbe*>(data);
    Fl_Window* alert = Fl::first_window();
    if (alert && alert->shown()) {
        Fl::flush();
        probe->seenWhileOpen = mappedAlerts(probe->title);
    }
    if (!alert || !alert->shown() || probe->seenWhileOpen == 0) {  // not on screen yet: look again
        Fl::repeat_timeout(0.05, closeAlert, data);
        return;
    }
    pressReturn(fl_xid(alert));
    probe->keysSent++;
    if (probe->keysSent < 40) Fl::repeat_timeout(0.25, closeAlert, data);  // in case a key was lost
}

}  // namespace

TEST(MessageBox, TheAlertIsUnmappedOnceClosed) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    AlertProbe probe{"Tovexa message box test"};
    messageBoxSetInteractive(true);
    Fl::add_timeout(0.1, closeAlert, &probe);
    testing::internal::CaptureStderr();
    messageBox("This mode is not 3d-hardware-accelerated by your video card.\rPlease choose another mode.", probe.title);
    const std::string said = testing::internal::GetCapturedStderr();
    messageBoxSetInteractive(false);
    Fl::remove_timeout(closeAlert, &probe);
    EXPECT_EQ(probe.seenWhileOpen, 1) << "the alert was not on screen while open";
    EXPECT_EQ(mappedAlerts(probe.title), 0) << "the alert is still on screen after it was closed";
    EXPECT_NE(said.find("This mode is not 3d-hardware-accelerated by your video card.\nPlease choose"),
              std::string::npos)
        << said;
}
