#pragma once
// The launcher's window on the desktop: one fixed-size top-level window with check boxes,
// drop-down lists, push buttons and painted labels, and the loop that runs it. Controls are
// numbered from 0 in the order they are added; one window exists at a time.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct LauncherRect {
    int x = 0, y = 0, width = 0, height = 0;
};

enum class LauncherControlKind {
    CheckBox,       // text beside a box that toggles on a click
    DropList,       // a closed field showing the selected entry; the height is the open list's
    DefaultButton,  // push button that Enter presses
    PushButton,
};

// What the loop reports to the window's procedure.
enum class LauncherMessage {
    Command,  // a button was pressed; control is its number
    Close,    // the desktop asks to close the window (a window manager's close, not Escape)
};
using LauncherWindowProc = std::function<void(LauncherMessage message, int control)>;

// Connects to the desktop; false when there is no X display.
bool launcherWindowConnect();
// The size of the screen the window goes on (after launcherWindowConnect).
void launcherScreenSize(int& width, int& height);

// Creates the hidden window: rect is the client area on the screen, title the window's name,
// className its class hint. Replaces a window left from an earlier call.
bool launcherWindowCreate(const std::string& className, const std::string& title, const LauncherRect& rect);
int launcherAddControl(LauncherControlKind kind, const std::string& text, const LauncherRect& rect);
// A text drawn on the window's background at (x, y), its top left corner; rgb is 0xRRGGBB.
void launcherAddLabel(const std::string& text, int x, int y, uint32_t rgb);
// One font for every control: face when it is installed, else the desktop's sans-serif, at the
// largest size whose line is at most lineHeight pixels high. Labels use its bold form.
void launcherSetFont(const std::string& face, int lineHeight);
// The font chosen by launcherSetFont: the face's name and the pixel size.
std::string launcherFontName();
int launcherFontSize();

void launcherSetChecked(int control, bool checked);
bool launcherChecked(int control);
void launcherListReset(int control);
void launcherListAdd(int control, const std::string& text);
void launcherListSelect(int control, int index);  // -1 selects nothing
int launcherListSelection(int control);          // -1 when nothing is selected
void launcherFocus(int control);

void launcherWindowShow();
// Runs the loop, handing every message to proc, until proc calls launcherWindowDestroy.
void launcherWindowRun(const LauncherWindowProc& proc);
// Takes the window off the screen; the loop ends.
void launcherWindowDestroy();

// The client area as the X server shows it (after the window is mapped and drawn), RGBA rows
// from the top; for tests and documentation.
std::vector<uint8_t> launcherWindowSnapshot(int& width, int& height);
