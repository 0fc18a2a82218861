// Display modes of the X screen through XRandR: the list the launcher offers, and switching the
// screen's size for full screen and back at exit.
#include "platform/display_modes.h"

#include <X11/Xlib.h>            // the connection, screens and pixmap formats
#include <X11/extensions/Xrandr.h>  // modes of the outputs, screen configurations

namespace {

// What the switch changed, so that the exit step can put it back.
struct DisplayModeState {
    bool switched = false;     // a switch changed the screen since the last restore
    int savedWidth = 0;        // the size, rotation and rate before the first switch
    int savedHeight = 0;
    Rotation savedRotation = RR_Rotate_0;
    short savedRate = 0;
};

DisplayModeState& displayModeState() {
    static DisplayModeState state;
    return state;
}

// Xlib's default handler ends the process on a protocol error; a refused mode change is an
// ordinary failure here.
int xErrorCount = 0;
int countXError(Display*, XErrorEvent*) {
    ++xErrorCount;
    return 0;
}

// One connection per call: the library keeps nothing open between calls, and XRandR changes
// outlive the connection that made them.
struct XConnection {
    Display* display = XOpenDisplay(nullptr);
    XConnection() = default;
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    ~XConnection() {
        if (display) XCloseDisplay(display);
    }
};

bool hasRandr(Display* display, int minMinor) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return false;
    if (!XRRQueryVersion(display, &major, &minor)) return false;
    return major > 1 || (major == 1 && minor >= minMinor);
}

// Bits per pixel of the screen's default depth as the server stores it: 32 for depth 24.
int screenBitsPerPixel(Display* display) {
    int depth = DefaultDepth(display, DefaultScreen(display));
    int bits = depth;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    for (int i = 0; formats && i < count; ++i) {
        if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    }
    if (formats) XFree(formats);
    return bits;
}

// The output the screen's size follows: the primary one (XRandR 1.3 has that notion), else the
// first connected output that drives a CRTC.
RROutput mainOutput(Display* display, Window root, XRRScreenResources* resources) {
    RROutput primary = hasRandr(display, 3) ? XRRGetOutputPrimary(display, root) : None;
    if (primary != None) return primary;
    for (int i = 0; i < resources->noutput; ++i) {
        XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        bool usable = info && info->connection == RR_Connected && info->crtc != None;
        if (info) XRRFreeOutputInfo(info);
        if (usable) return resources->outputs[i];
    }
    return None;
}

// The modes of the main output, in the order the server reports them (one per refresh rate).
void appendOutputModes(Display* display, Window root, int bits, std::vector<DisplayMode>& modes) {
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    if (!resources) return;
    RROutput output = mainOutput(display, root, resources);
    XRROutputInfo* info = output != None ? XRRGetOutputInfo(display, resources, output) : nullptr;
    for (int i = 0; info && i < info->nmode; ++i) {
        for (int j = 0; j < resources->nmode; ++j) {
            const XRRModeInfo& mode = resources->modes[j];
            if (mode.id == info->modes[i]) {
                modes.push_back({int(mode.width), int(mode.height), bits});
                break;
            }
        }
    }
    if (info) XRRFreeOutputInfo(info);
    XRRFreeScreenResources(resources);
}

// Servers before XRandR 1.2 report sizes only.
void appendScreenSizes(Display* display, int bits, std::vector<DisplayMode>& modes) {
    int count = 0;
    XRRScreenSize* sizes = XRRSizes(display, DefaultScreen(display), &count);
    for (int i = 0; sizes && i < count; ++i) modes.push_back({sizes[i].width, sizes[i].height, bits});
}

int findSize(XRRScreenSize* sizes, int count, int width, int height) {
    for (int i = 0; i < count; ++i) {
        if (sizes[i].width == width && sizes[i].height == height) return i;
    }
    return -1;
}

// The screen's XRandR configuration: the sizes it lists and the current one.
struct ScreenConfig {
    std::vector<DisplayMode> sizes;
    bool known = false;  // the current size is one of the listed ones
    int width = 0, height = 0;
    Rotation rotation = RR_Rotate_0;
    short rate = 0;

    bool lists(int w, int h) const {
        for (const DisplayMode& size : sizes) {
            if (size.width == w && size.height == h) return true;
        }
        return false;
    }
};

bool readScreenConfig(Display* display, ScreenConfig& out) {
    if (!hasRandr(display, 0)) return false;
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, DefaultRootWindow(display));
    if (!config) return false;
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    for (int i = 0; sizes && i < count; ++i) out.sizes.push_back({sizes[i].width, sizes[i].height, 0});
    int current = XRRConfigCurrentConfiguration(config, &out.rotation);
    out.rate = XRRConfigCurrentRate(config);
    out.known = current >= 0 && current < count;
    if (out.known) {
        out.width = sizes[current].width;
        out.height = sizes[current].height;
    }
    XRRFreeScreenConfigInfo(config);
    return true;
}

// Sets the screen to a listed size (at the given rate when not 0); false when the size is not
// listed or the server refused.
bool setScreenSize(Display* display, int width, int height, Rotation rotation, short rate) {
    Window root = DefaultRootWindow(display);
    XRRScreenConfiguration* config = XRRGetScreenInfo(display, root);
    if (!config) return false;
    int count = 0;
    XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    int index = findSize(sizes, count, width, height);
    bool done = false;
    if (index >= 0) {
        xErrorCount = 0;
        XErrorHandler previous = XSetErrorHandler(countXError);
        Status status = rate > 0 ? XRRSetScreenConfigAndRate(display, config, root, index, rotation, rate, CurrentTime)
                                 : XRRSetScreenConfig(display, config, root, index, rotation, CurrentTime);
        XSync(display, False);
        XSetErrorHandler(previous);
        done = status == RRSetConfigSuccess && xErrorCount == 0;
    }
    XRRFreeScreenConfigInfo(config);
    return done;
}

}  // namespace

std::vector<DisplayMode> displayModesList() {
    std::vector<DisplayMode> modes;
    XConnection x;
    if (!x.display) return modes;
    int bits = screenBitsPerPixel(x.display);
    if (hasRandr(x.display, 2)) {
        appendOutputModes(x.display, DefaultRootWindow(x.display), bits, modes);
    } else if (hasRandr(x.display, 0)) {
        appendScreenSizes(x.display, bits, modes);
    }
    // Without XRandR the screen still has its own size.
    if (modes.empty()) modes.push_back(displayModeCurrent());
    return modes;
}

DisplayMode displayModeCurrent() {
    XConnection x;
    if (!x.display) return {};
    int screen = DefaultScreen(x.display);
    DisplayMode mode{DisplayWidth(x.display, screen), DisplayHeight(x.display, screen), screenBitsPerPixel(x.display)};
    ScreenConfig config;
    if (readScreenConfig(x.display, config) && config.known) {
        mode.width = config.width;
        mode.height = config.height;
    }
    return mode;
}

bool displayModeSwitch(int width, int height) {
    XConnection x;
    ScreenConfig config;
    if (!x.display || !readScreenConfig(x.display, config) || !config.lists(width, height)) return false;
    if (config.known && config.width == width && config.height == height) return true;

    DisplayModeState& state = displayModeState();
    if (!setScreenSize(x.display, width, height, config.rotation, 0)) return false;
    // A second switch keeps the size from before the first one.
    if (!state.switched) {
        state.switched = true;
        state.savedWidth = config.width;
        state.savedHeight = config.height;
        state.savedRotation = config.rotation;
        state.savedRate = config.rate;
    }
    return true;
}

void displayModeRestore() {
    DisplayModeState& state = displayModeState();
    if (!state.switched) return;
    state.switched = false;
    XConnection x;
    if (!x.display || !hasRandr(x.display, 0)) return;
    if (!setScreenSize(x.display, state.savedWidth, state.savedHeight, state.savedRotation, state.savedRate)) {
        setScreenSize(x.display, state.savedWidth, state.savedHeight, state.savedRotation, 0);
    }
}
