// The launcher's window with FLTK: a double-buffered window whose background carries the
// painted labels, FLTK's check buttons, choices and buttons as the controls.
#include "platform/launcher_window.h"

#include <FL/Fl.H>                // the loop, events, fonts, screen size
#include <FL/Fl_Button.H>         // push buttons
#include <FL/Fl_Check_Button.H>   // check boxes
#include <FL/Fl_Choice.H>         // drop-down lists
#include <FL/Fl_Double_Window.H>  // the window
#include <FL/fl_draw.H>           // label painting, font metrics
#include <FL/x.H>                 // handing FLTK the connection opened here

#include <X11/Xlib.h>  // opening the display without FLTK's fatal error

#include <cstdint>
#include <string>
#include <vector>

#include <unistd.h>  // usleep

namespace {

struct LauncherLabel {
    std::string text;
    int x = 0, y = 0;
    uint32_t rgb = 0;
};

class LauncherFlWindow;

// Everything the window layer keeps between calls.
struct LauncherWindowState {
    bool connected = false;
    LauncherFlWindow* window = nullptr;
    std::vector<Fl_Widget*> controls;      // by control number
    std::vector<LauncherLabel> labels;
    Fl_Font font = FL_HELVETICA;           // the controls' face
    Fl_Font labelFont = FL_HELVETICA_BOLD;  // its bold form, for the painted labels
    int fontSize = 12;
    std::string fontName = "sans";
    LauncherWindowProc proc;
    bool open = false;                     // the loop runs while this holds
};

LauncherWindowState& launcherWindowState() {
    static LauncherWindowState state;
    return state;
}

// A window that paints the labels over its background after the controls.
class LauncherFlWindow : public Fl_Double_Window {
public:
    LauncherFlWindow(int x, int y, int w, int h, const char* title) : Fl_Double_Window(x, y, w, h, title) {}

protected:
    void draw() override {
        Fl_Double_Window::draw();
        const LauncherWindowState& state = launcherWindowState();
        fl_font(state.labelFont, state.fontSize);
        for (const LauncherLabel& label : state.labels) {
            fl_color(uchar(label.rgb >> 16), uchar(label.rgb >> 8), uchar(label.rgb));
            fl_draw(label.text.c_str(), label.x, label.y + fl_height() - fl_descent());
        }
    }
};

// The default push button: Enter presses it from anywhere in the window, and a dark frame
// marks it, as on a dialog.
class LauncherDefaultButton : public Fl_Button {
public:
    LauncherDefaultButton(int x, int y, int w, int h) : Fl_Button(x, y, w, h) {}

    int handle(int event) override {
        if (event == FL_SHORTCUT && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            simulate_key_action();
            do_callback();
            return 1;
        }
        return Fl_Button::handle(event);
    }

protected:
    void draw() override {
        Fl_Button::draw();
        fl_color(FL_BLACK);
        fl_rect(x(), y(), w(), h());
    }
};

void onButton(Fl_Widget*, void* data) {
    LauncherWindowState& state = launcherWindowState();
    if (state.proc) state.proc(LauncherMessage::Command, int(reinterpret_cast<intptr_t>(data)));
}

// FLTK calls the window's callback for the window manager's close and for Escape; only the
// first is a request to close.
void onWindowClose(Fl_Widget*, void*) {
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    LauncherWindowState& state = launcherWindowState();
    if (state.proc) state.proc(LauncherMessage::Close, -1);
}

void applyFont(Fl_Widget* control) {
    const LauncherWindowState& state = launcherWindowState();
    control->labelfont(state.font);
    control->labelsize(state.fontSize);
    if (Fl_Choice* list = dynamic_cast<Fl_Choice*>(control)) {
        list->textfont(state.font);
        list->textsize(state.fontSize);
    }
}

Fl_Choice* listAt(int control) {
    LauncherWindowState& state = launcherWindowState();
    if (control < 0 || control >= int(state.controls.size())) return nullptr;
    return dynamic_cast<Fl_Choice*>(state.controls[control]);
}

Fl_Button* buttonAt(int control) {
    LauncherWindowState& state = launcherWindowState();
    if (control < 0 || control >= int(state.controls.size())) return nullptr;
    return dynamic_cast<Fl_Button*>(state.controls[control]);
}

// The closed field of a drop-down list is as high as its text needs, as a combo box is.
int listFieldHeight() { return launcherWindowState().fontSize + 9; }

// The installed font of family face with the given attributes (0 or FL_BOLD), or -1.
int findInstalledFont(const std::string& face, int wanted) {
    int count = Fl::set_fonts(nullptr);
    for (int i = 0; i < count; ++i) {
        int attributes = 0;
        const char* name = Fl::get_font_name(Fl_Font(i), &attributes);
        if (name && attributes == wanted && face == name) return i;
    }
    return -1;
}

}  // namespace

bool launcherWindowConnect() {
    LauncherWindowState& state = launcherWindowState();
    if (state.connected) return true;
    // fl_open_display ends the program when there is no display; ask Xlib first.
    // A busy server may refuse a connection for a moment: try a few times before giving up.
    Display* display = nullptr;
    for (int attempt = 0; attempt < 5 && !display; attempt++) {
        if (attempt) usleep(100000);
        display = XOpenDisplay(nullptr);
    }
    if (!display) return false;
    fl_open_display(display);
    // The look must not depend on the user's FLTK_SCHEME.
    Fl::scheme("none");
    state.connected = true;
    return true;
}

void launcherScreenSize(int& width, int& height) {
    int x = 0, y = 0;
    Fl::screen_xywh(x, y, width, height, 0);
}

bool launcherWindowCreate(const std::string& className, const std::string& title, const LauncherRect& rect) {
    LauncherWindowState& state = launcherWindowState();
    if (!state.connected) return false;
    if (state.window) {
        state.window->hide();
        delete state.window;
    }
    state.controls.clear();
    state.labels.clear();
    state.window = new LauncherFlWindow(rect.x, rect.y, rect.width, rect.height, nullptr);
    state.window->copy_label(title.c_str());
    state.window->xclass(className.c_str());
    state.window->border(0);  // a dialog frame without a caption bar
    state.window->callback(onWindowClose);
    state.window->end();
    return true;
}

int launcherAddControl(LauncherControlKind kind, const std::string& text, const LauncherRect& rect) {
    LauncherWindowState& state = launcherWindowState();
    if (!state.window) return -1;
    int number = int(state.controls.size());
    void* data = reinterpret_cast<void*>(intptr_t(number));
    Fl_Widget* control = nullptr;
    state.window->begin();
    switch (kind) {
    case LauncherControlKind::CheckBox:
        control = new Fl_Check_Button(rect.x, rect.y, rect.width, rect.height);
        control->when(FL_WHEN_NEVER);
        break;
    case LauncherControlKind::DropList:
        control = new Fl_Choice(rect.x, rect.y, rect.width, listFieldHeight());
        control->when(FL_WHEN_NEVER);
        break;
    case LauncherControlKind::DefaultButton:
        control = new LauncherDefaultButton(rect.x, rect.y, rect.width, rect.height);
        control->callback(onButton, data);
        break;
    case LauncherControlKind::PushButton:
        control = new Fl_Button(rect.x, rect.y, rect.width, rect.height);
        control->callback(onButton, data);
        break;
    }
    state.window->end();
    control->copy_label(text.c_str());
    applyFont(control);
    state.controls.push_back(control);
    return number;
}

void launcherAddLabel(const std::string& text, int x, int y, uint32_t rgb) {
    launcherWindowState().labels.push_back({text, x, y, rgb});
}

void launcherSetFont(const std::string& face, int lineHeight) {
    LauncherWindowState& state = launcherWindowState();
    int installed = state.connected ? findInstalledFont(face, 0) : -1;
    int bold = installed >= 0 ? findInstalledFont(face, FL_BOLD) : -1;
    state.font = installed >= 0 ? Fl_Font(installed) : FL_HELVETICA;
    state.labelFont = bold >= 0 ? Fl_Font(bold) : installed >= 0 ? state.font : FL_HELVETICA_BOLD;
    state.fontName = installed >= 0 ? face : "sans";
    state.fontSize = 8;
    for (int size = lineHeight; size > 8; --size) {
        fl_font(state.font, size);
        if (fl_height() <= lineHeight) {
            state.fontSize = size;
            break;
        }
    }
    for (Fl_Widget* control : state.controls) {
        applyFont(control);
        if (dynamic_cast<Fl_Choice*>(control)) control->size(control->w(), listFieldHeight());
    }
}

std::string launcherFontName() { return launcherWindowState().fontName; }
int launcherFontSize() { return launcherWindowState().fontSize; }

void launcherSetChecked(int control, bool checked) {
    if (Fl_Button* box = buttonAt(control)) box->value(checked ? 1 : 0);
}

bool launcherChecked(int control) {
    Fl_Button* box = buttonAt(control);
    return box && box->value() != 0;
}

void launcherListReset(int control) {
    if (Fl_Choice* list = listAt(control)) list->clear();
}

void launcherListAdd(int control, const std::string& text) {
    Fl_Choice* list = listAt(control);
    if (!list) return;
    // add() reads '/', '\\', '|' and '_' as menu syntax and merges equal paths; a unique
    // placeholder keeps every entry, and replace() stores the text as it is.
    std::string placeholder = "entry" + std::to_string(list->size());
    int index = list->add(placeholder.c_str(), 0, nullptr, nullptr, 0);
    list->replace(index, text.c_str());
}

void launcherListSelect(int control, int index) {
    Fl_Choice* list = listAt(control);
    if (!list) return;
    // size() counts the menu's end marker.
    if (index >= 0 && index < list->size() - 1) {
        list->value(index);
    } else {
        list->value(static_cast<const Fl_Menu_Item*>(nullptr));
    }
    list->redraw();
}

int launcherListSelection(int control) {
    Fl_Choice* list = listAt(control);
    return list ? list->value() : -1;
}

void launcherFocus(int control) {
    LauncherWindowState& state = launcherWindowState();
    if (control >= 0 && control < int(state.controls.size())) state.controls[control]->take_focus();
}

void launcherWindowShow() {
    LauncherWindowState& state = launcherWindowState();
    if (state.window) state.window->show();
}

void launcherWindowRun(const LauncherWindowProc& proc) {
    LauncherWindowState& state = launcherWindowState();
    if (!state.window) return;
    state.proc = proc;
    state.open = true;
    while (state.open) Fl::wait();
    state.proc = nullptr;
    // Deleted here rather than in the event that closed it: FLTK may still be inside its callback.
    delete state.window;
    state.window = nullptr;
    state.controls.clear();
    state.labels.clear();
    Fl::flush();
}

void launcherWindowDestroy() {
    LauncherWindowState& state = launcherWindowState();
    if (state.window) state.window->hide();
    state.open = false;
}

std::vector<uint8_t> launcherWindowSnapshot(int& width, int& height) {
    LauncherWindowState& state = launcherWindowState();
    width = height = 0;
    if (!state.window || !state.window->shown()) return {};
    // What the server shows: wait for the window to be mapped and drawn, then read it back.
    state.window->wait_for_expose();
    Fl::flush();
    XSync(fl_display, False);
    state.window->make_current();
    int w = state.window->w(), h = state.window->h();
    uchar* rgb = fl_read_image(nullptr, 0, 0, w, h);
    if (!rgb) return {};
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 255);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        rgba[i * 4 + 0] = rgb[i * 3 + 0];
        rgba[i * 4 + 1] = rgb[i * 3 + 1];
        rgba[i * 4 + 2] = rgb[i * 3 + 2];
    }
    delete[] rgb;
    width = w;
    height = h;
    return rgba;
}
