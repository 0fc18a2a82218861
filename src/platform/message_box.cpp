// Warning messages: standard error always, an FLTK alert window in interactive runs.
#include "platform/message_box.h"

#include <FL/Fl.H>           // the event loop the alert runs in
#include <FL/fl_ask.H>       // fl_alert
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstdlib>

static struct {
    bool interactive = false;
} gMessageBox;

void messageBoxSetInteractive(bool on) { gMessageBox.interactive = on; }

void messageBox(const std::string& text, const std::string& caption) {
    std::string lines = text;
    for (char& c : lines)
        if (c == '\r') c = '\n';
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), lines.c_str());
    std::fflush(stderr);
    if (!gMessageBox.interactive || !std::getenv("DISPLAY")) return;
    fl_message_title(caption.c_str());
    fl_alert("%s", lines.c_str());
}
