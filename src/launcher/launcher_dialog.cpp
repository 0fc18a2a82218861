// The launcher: a small window in which the viewer picks the display mode, full screen or
// window, the texture options and the sound output, then starts the show or leaves.
#include "launcher/launcher_dialog.h"

#include "launcher/display.h"          // openDisplay, the step after the window
#include "platform/display_modes.h"    // the modes the mode list offers
#include "platform/launcher_window.h"  // the window and its controls

#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace {

const char* const kClassName = "Tovexa_Launcher";
const char* const kTitle = "Tovexa System Launcher";
const int kWindowWidth = 210;
const int kWindowHeight = 325;
const char* const kFontFace = "Tahoma";
const int kFontHeight = 15;
const uint32_t kLabelColour = 0x000080;  // dark blue
const char* const kPreferredMode = "800x600 / 32";

// One control of the dialog: what it is, its text and where it sits.
struct DialogControl {
    LauncherControlKind kind;
    const char* text;
    LauncherRect rect;
};

// In creation order, matching LauncherControl.
const DialogControl kControls[LauncherControlCount] = {
    {LauncherControlKind::CheckBox, "Fullscreen", {20, 60, 175, 20}},
    {LauncherControlKind::CheckBox, "Compression (Ugly+Fast)", {20, 140, 175, 20}},
    {LauncherControlKind::CheckBox, "TriLinear Filter (Pretty+Slow)", {20, 160, 175, 20}},
    {LauncherControlKind::DropList, "", {20, 33, 135, 120}},
    {LauncherControlKind::DropList, "", {20, 113, 135, 120}},
    {LauncherControlKind::DropList, "", {20, 213, 135, 120}},
    {LauncherControlKind::DefaultButton, "Let's trip!", {10, 270, 75, 22}},
    {LauncherControlKind::PushButton, "Outta here!", {120, 270, 75, 22}},
};

// A text drawn on the dialog at a place.
struct DialogLabel {
    const char* text;
    int x, y;
};

const DialogLabel kLabels[] = {
    {"Resolution / Bits", 10, 10},
    {"Textures", 10, 90},
    {"Sound Driver", 10, 190},
};

const std::vector<std::string> kTextureEntries = {"Default", "16Bit (Ugly+Fast)", "32Bit (Pretty+Slow)"};
// The sound outputs in their own order, so an entry's index is its output.
std::vector<std::string> soundEntries() {
    std::vector<std::string> entries;
    for (const AudioOutputInfo& o : audioOutputs()) entries.push_back(o.label);
    return entries;
}

int control(LauncherControl which) { return launcherState().controls[which]; }

// Fills a list and selects its first entry that begins with selected (none when no entry does).
void fillList(LauncherControl which, const std::vector<std::string>& entries, const std::string& selected) {
    launcherListReset(control(which));
    for (const std::string& entry : entries) launcherListAdd(control(which), entry);
    launcherListSelect(control(which), launcherFindPrefix(entries, selected));
}

void createControls() {
    LauncherState& state = launcherState();
    for (int i = 0; i < LauncherControlCount; ++i) {
        state.controls[i] = launcherAddControl(kControls[i].kind, kControls[i].text, kControls[i].rect);
    }
    for (const DialogLabel& label : kLabels) launcherAddLabel(label.text, label.x, label.y, kLabelColour);
    launcherSetFont(kFontFace, kFontHeight);
    launcherWindowShow();
    launcherFocus(control(LauncherStartButton));

    launcherSetChecked(control(LauncherFullscreenBox), true);
    launcherSetChecked(control(LauncherCompressionBox), false);
    launcherSetChecked(control(LauncherTrilinearBox), false);

    // Every mode the server reports, duplicates included, so that an entry's index is its mode number.
    state.modes = displayModesList();
    std::vector<std::string> modeTexts;
    for (const DisplayMode& mode : state.modes) modeTexts.push_back(launcherModeText(mode));
    fillList(LauncherModeList, modeTexts, kPreferredMode);
    fillList(LauncherTextureList, kTextureEntries, "Default");
    fillList(LauncherSoundList, soundEntries(), "Default");
}

// The window is closing, by the start button or the desktop: the choices become the settings.
void readSettings() {
    LauncherState& state = launcherState();
    LaunchSettings& settings = *state.settings;
    settings.fullscreen = launcherChecked(control(LauncherFullscreenBox)) ? 1 : 0;
    settings.compression = launcherChecked(control(LauncherCompressionBox)) ? 1 : 0;
    settings.trilinear = launcherChecked(control(LauncherTrilinearBox)) ? 1 : 0;
    settings.textureDepth = launcherListSelection(control(LauncherTextureList));
    const int sound = launcherListSelection(control(LauncherSoundList));
    const auto outputs = audioOutputs();
    settings.soundDriver = sound >= 0 && sound < int(outputs.size()) ? outputs[size_t(sound)].output : AudioOutput::Default;
    int m = launcherListSelection(control(LauncherModeList));
    // With no entry selected the screen keeps its current mode.
    DisplayMode mode = m >= 0 && m < int(state.modes.size()) ? state.modes[m] : displayModeCurrent();
    settings.width = mode.width;
    settings.height = mode.height;
    settings.bitsPerPixel = mode.bitsPerPixel;
}

void closeLauncher() {
    readSettings();
    launcherWindowDestroy();
}

}  // namespace

void launcherWindowProc(LauncherMessage message, int pressed) {
    if (message == LauncherMessage::Close) closeLauncher();
    if (message != LauncherMessage::Command) return;
    if (pressed == control(LauncherStartButton)) closeLauncher();
    // The program ends at once; the exit chain runs.
    if (pressed == control(LauncherQuitButton)) exit(0);
}

std::string launcherModeText(const DisplayMode& mode) {
    return std::to_string(mode.width) + "x" + std::to_string(mode.height) + " / " + std::to_string(mode.bitsPerPixel);
}

int launcherFindPrefix(const std::vector<std::string>& entries, const std::string& prefix) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].size() >= prefix.size() && strncasecmp(entries[i].c_str(), prefix.c_str(), prefix.size()) == 0) {
            return int(i);
        }
    }
    return -1;
}

LauncherState& launcherState() {
    static LauncherState state;
    return state;
}

void launcherReset() {
    launcherState() = LauncherState{};
    launchSettings() = LaunchSettings{};
}

LaunchSettings& launchSettings() {
    static LaunchSettings settings;
    return settings;
}

bool launcherRunDialog(LaunchSettings& settings) {
    LauncherState& state = launcherState();
    state.settings = &settings;
    int screenWidth = 0, screenHeight = 0;
    bool created = launcherWindowConnect();
    if (created) {
        launcherScreenSize(screenWidth, screenHeight);
        LauncherRect rect{(screenWidth - kWindowWidth) / 2, (screenHeight - kWindowHeight) / 2, kWindowWidth,
                          kWindowHeight};
        created = launcherWindowCreate(kClassName, kTitle, rect);
    }
    if (!created) {
        fprintf(stderr, "Launcher: WinCreate failed.\n");
        return false;
    }
    createControls();
    launcherWindowRun(launcherWindowProc);
    state.settings = nullptr;
    return true;
}

void runLauncher(int displayFlags) {
    LaunchSettings& settings = launchSettings();
    // Without a window there is nothing to start the show from.
    if (!launcherRunDialog(settings)) exit(1);
    LauncherState& state = launcherState();
    if (state.openDisplayHook) {
        state.openDisplayHook(settings.width, settings.height, settings.bitsPerPixel, settings.fullscreen, displayFlags);
    } else {
        openDisplay(settings.width, settings.height, settings.bitsPerPixel, settings.fullscreen, displayFlags);
    }
}
