// Warning messages: standard error always, an FLTK alert window in interactive runs.
#include "platform/message_box.h"

#include <FL/Fl.H>           // the event loop the alert runs in
#include <FL/fl_ask.H>       // fl_alert
#include <FL/Fl_Window.H>
#include <FL/x.H>            // fl_display: the X connection FLTK draws through

#include <cstdio>
#include <cstdlib>

namespace {
struct MessageBoxState {
    bool interactive = false;
};
MessageBoxState& messageBoxState() {
    static MessageBoxState state;
    return state;
}
}  // namespace

void messageBoxSetInteractive(bool on) { messageBoxState().interactive = on; }

void messageBox(const std::string& text, const std::string& caption) {
    std::string lines = text;
    for (char& c : lines)
        if (c == '\r') c = '\n';
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), lines.c_str());
    std::fflush(stderr);
    if (!messageBoxState().interactive || !std::getenv("DISPLAY")) return;
    fl_message_title(caption.c_str());
    fl_alert("%s", lines.c_str());
    // Close hides the alert while an event is handled, and fl_alert returns with the unmap
    // still in FLTK's output buffer; the show's GLUT loop never runs FLTK's again, so the box
    // would stay drawn. Send it, wait until the server has done it, and take its answers.
    Fl::flush();
    if (fl_display) XSync(fl_display, False);
    Fl::check();
}
