// The launcher window under Xvfb: its controls read back through FLTK's widget tree, its
// picture, and the settings that clicks, keys and the window manager's close produce.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "launcher/launcher_dialog.h"
#include "platform/launcher_window.h"
#include "support/golden.h"
#include "support/private_x_server.h"

#include <FL/Fl.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <FL/fl_draw.H>
#include <X11/Xutil.h>  // after gtest: Xlib's macros clash with its names

#include <GL/freeglut.h>  // the window the display setup opens

#include <cstdio>
#include <cstdlib>
#include <functional>


namespace {

// ---- driving the window -------------------------------------------------------------------

std::function<void(Fl_Window*)> gStep;
// Tells a dialog ended by the watchdog from one ended by its step. runDialog clears it before each
// run and checks it afterwards.
bool gTimedOut = false;

// Runs inside FLTK's event loop. Until a window exists it asks to be called again in 10 ms; after
// that it calls gStep once and does not reschedule itself.
void runStep(void*) {
    Fl_Window* window = Fl::first_window();
    if (!window) {
        Fl::repeat_timeout(0.01, runStep);
        return;
    }
    gStep(window);
}

// Destroying the window lets the blocked dialog call return, so a step that fails to close it
// costs ten seconds and not the whole test run.
void onWatchdog(void*) {
    gTimedOut = true;
    launcherWindowDestroy();
}

// Runs the dialog; step gets the shown window inside the loop and must end it (a click, a key,
// a close). A watchdog ends a dialog that stays open.
bool runDialog(LaunchSettings& settings, std::function<void(Fl_Window*)> step) {
    gStep = std::move(step);
    gTimedOut = false;
    // Both timers are queued before the dialog opens, because launcherRunDialog returns only after
    // the window has closed.
    Fl::add_timeout(0.0, runStep);
    Fl::add_timeout(10.0, onWatchdog);
    bool opened = launcherRunDialog(settings);
    // A timer left pending would fire in the next dialog: the old watchdog would close it early,
    // and an unused step would run on the wrong window.
    Fl::remove_timeout(runStep);
    Fl::remove_timeout(onWatchdog);
    EXPECT_FALSE(gTimedOut) << "the dialog did not close";
    return opened;
}

// The window's children in creation order.
Fl_Widget* child(Fl_Window* window, LauncherControl which) { return window->child(int(which)); }
// Null if the control is not a drop-down list, so the cast also checks its kind.
Fl_Choice* list(Fl_Window* window, LauncherControl which) { return dynamic_cast<Fl_Choice*>(child(window, which)); }
// Works for check boxes too, since Fl_Check_Button derives from Fl_Button.
Fl_Button* button(Fl_Window* window, LauncherControl which) { return dynamic_cast<Fl_Button*>(child(window, which)); }

// A left click in the middle of the control, as the window receives it from the server.
void click(Fl_Window* window, LauncherControl which) {
    Fl_Widget* target = child(window, which);
    // Event positions are relative to the window and root positions to the screen, so the window's
    // own position is added for the latter.
    Fl::e_x = target->x() + target->w() / 2;
    Fl::e_y = target->y() + target->h() / 2;
    Fl::e_x_root = window->x() + Fl::e_x;
    Fl::e_y_root = window->y() + Fl::e_y;
    Fl::e_keysym = FL_Button + FL_LEFT_MOUSE;
    // The left button counts as held during the push and is no longer held when the release
    // arrives. A button acts on the release, so both events are needed.
    Fl::e_state = FL_BUTTON1;
    Fl::e_is_click = 1;
    Fl::handle(FL_PUSH, window);
    Fl::e_state = 0;
    Fl::handle(FL_RELEASE, window);
}

// Fills in the fields that FLTK would set from a real key event and hands the event to the window.
void pressKey(Fl_Window* window, int key) {
    Fl::e_keysym = key;
    Fl::e_state = 0;
    // FLTK keeps only the pointer, so the buffer must outlive this call.
    static char text[2] = {0, 0};
    text[0] = key == FL_Enter ? '\r' : key == FL_Escape ? 27 : 0;
    Fl::e_text = text;
    Fl::e_length = 1;
    Fl::handle(FL_KEYBOARD, window);
}

// What a window manager sends when the viewer closes a window: WM_DELETE_WINDOW, through the server.
void askToClose(Fl_Window* window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(window);
    event.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    // Format 32 makes the server read the data as longs, which is how the atom and the time are
    // stored.
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // The event goes out to the server and comes back through the queue, so the window closes only
    // after the step has returned to the event loop. An empty event mask sends it to the client
    // that created the window.
    XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &event);
    // Xlib buffers requests; flushing sends this one without waiting for further X calls.
    XFlush(fl_display);
}

// FLTK's size counts the terminating empty item, which the loop leaves out. Writing the limit as i
// + 1 also covers a size of 0.
std::vector<std::string> entries(Fl_Choice* choice) {
    std::vector<std::string> texts;
    for (int i = 0; i + 1 < choice->size(); ++i) texts.push_back(choice->menu()[i].label());
    return texts;
}

class LauncherDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping returns from SetUp at once, so neither launcherReset nor the test body runs
        // without a display. The reset comes before each test because launcherState is shared by
        // the whole process.
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
        launcherReset();
    }
};

// ---- texts and selection rules --------------------------------------------------------------

TEST(LauncherModeText, ReadsWidthByHeightSlashBits) {
    struct Case {
        DisplayMode mode;
        const char* text;
    };
    // The last row shows that an empty mode gets no special text.
    const Case cases[] = {
        {{1024, 768, 16}, "1024x768 / 16"},
        {{800, 600, 32}, "800x600 / 32"},
        {{1920, 1080, 32}, "1920x1080 / 32"},
        {{0, 0, 0}, "0x0 / 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(launcherModeText(c.mode), c.text);
}

TEST(LauncherFindPrefix, TakesTheFirstEntryThatBeginsWithTheText) {
    struct Case {
        std::vector<std::string> entries;
        const char* prefix;
        int index;
    };
    // The result is an index from 0, or -1 when nothing matches. Matching only the beginning lets
    // an entry carry more text after the bits.
    const Case cases[] = {
        {{"1024x768 / 32", "800x600 / 32", "800x600 / 32"}, "800x600 / 32", 1},  // duplicates: the first
        {{"800x600 / 16", "1800x600 / 32", "640x480 / 32"}, "800x600 / 32", -1},  // must begin with it
        {{"800x600 / 32 (60 Hz)"}, "800x600 / 32", 0},
        {{"800x600 / 3"}, "800x600 / 32", -1},  // shorter than the text
        {{}, "800x600 / 32", -1},
        {{"Default", "No Sound"}, "default", 0},  // letters in any case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(launcherFindPrefix(c.entries, c.prefix), c.index);
    }
}

// ---- the window -----------------------------------------------------------------------------

TEST_F(LauncherDialog, OpensCentredWithTheControlsTextsAndStates) {
    LaunchSettings settings;
    // The checks run in the step because the window exists only while the dialog loop runs. A
    // failing ASSERT leaves just the lambda and skips the closing click, so the watchdog then ends
    // the dialog.
    ASSERT_TRUE(runDialog(settings, [](Fl_Window* window) {
        EXPECT_STREQ(window->label(), "Tovexa System Launcher");
        EXPECT_STREQ(window->xclass(), "Tovexa_Launcher");
        EXPECT_EQ(window->w(), 210);
        EXPECT_EQ(window->h(), 325);
        // On a screen of 800x600 the window stands at x = 295 and y = 137, the half pixel being
        // cut off.
        EXPECT_EQ(window->x(), (Fl::w() - 210) / 2);
        EXPECT_EQ(window->y(), (Fl::h() - 325) / 2);
        EXPECT_FALSE(window->border()) << "no caption bar";
        XClassHint hint{};
        // Reads the class back from the server, where a window manager would look for it, and not
        // from FLTK's own copy.
        ASSERT_TRUE(XGetClassHint(fl_display, fl_xid(window), &hint));
        EXPECT_STREQ(hint.res_class, "Tovexa_Launcher");
        // Xlib allocates both strings and leaves it to the caller to free them.
        XFree(hint.res_name);
        XFree(hint.res_class);

        // Controls are looked up by child number from here on, so the count has to be right first.
        ASSERT_EQ(window->children(), int(LauncherControlCount));
        struct Expected {
            LauncherControl control;
            const char* text;
            int x, y, w, h;
            int checked;  // -1: not a check box
        };
        const Expected boxes[] = {
            {LauncherFullscreenBox, "Fullscreen", 20, 60, 175, 20, 1},
            {LauncherCompressionBox, "Compression (Ugly+Fast)", 20, 140, 175, 20, 0},
            {LauncherTrilinearBox, "TriLinear Filter (Pretty+Slow)", 20, 160, 175, 20, 0},
            {LauncherStartButton, "Let's trip!", 10, 270, 75, 22, -1},
            {LauncherQuitButton, "Outta here!", 120, 270, 75, 22, -1},
        };
        for (const Expected& e : boxes) {
            SCOPED_TRACE(e.text);
            Fl_Button* b = button(window, e.control);
            ASSERT_NE(b, nullptr);
            EXPECT_STREQ(b->label(), e.text);
            EXPECT_EQ(b->x(), e.x);
            EXPECT_EQ(b->y(), e.y);
            EXPECT_EQ(b->w(), e.w);
            EXPECT_EQ(b->h(), e.h);
            // A check box must be one and a push button must not: the -1 in the table decides
            // which is expected.
            EXPECT_EQ(dynamic_cast<Fl_Check_Button*>(b) != nullptr, e.checked >= 0);
            if (e.checked >= 0) {
                EXPECT_EQ(b->value(), e.checked);
            }
        }
        EXPECT_EQ(Fl::focus(), child(window, LauncherStartButton));

        // Xvfb offers its screen's size only: 800x600 / 32 is selected only on such a screen.
        int preferred = Fl::w() == 800 && Fl::h() == 600 ? 0 : -1;
        struct ExpectedList {
            LauncherControl control;
            int x, y;
            std::vector<std::string> texts;
            int selected;
        };
        // The order of the texts matters as well as their wording, since a selection is an index:
        // texture entry 2 is 32 bit and sound entry 3 is ALSA.
        const ExpectedList lists[] = {
            {LauncherModeList, 20, 33, {std::to_string(Fl::w()) + "x" + std::to_string(Fl::h()) + " / 32"}, preferred},
            {LauncherTextureList, 20, 113, {"Default", "16Bit (Ugly+Fast)", "32Bit (Pretty+Slow)"}, 0},
            {LauncherSoundList, 20, 213, {"Default", "No Sound", "PulseAudio", "ALSA"}, 0},
        };
        for (const ExpectedList& e : lists) {
            SCOPED_TRACE(e.y);
            Fl_Choice* choice = list(window, e.control);
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->x(), e.x);
            EXPECT_EQ(choice->y(), e.y);
            EXPECT_EQ(choice->w(), 135);
            EXPECT_EQ(entries(choice), e.texts);
            EXPECT_EQ(choice->value(), e.selected);
        }

        // One font for every control, about 15 pixels high.
        for (int i = 0; i < window->children(); ++i) {
            // The size may vary because it depends on how tall the installed font is. It is chosen
            // so that a line fits into 15 pixels.
            EXPECT_EQ(window->child(i)->labelfont(), child(window, LauncherFullscreenBox)->labelfont());
            EXPECT_GE(window->child(i)->labelsize(), 12);
            EXPECT_LE(window->child(i)->labelsize(), 15);
        }
        click(window, LauncherStartButton);
    }));
}

TEST_F(LauncherDialog, StartTakesTheDefaults) {
    LaunchSettings settings;
    // Each of these differs from the default expected below, so a field that the start button does
    // not write keeps its odd value and fails.
    settings.fullscreen = 0;
    settings.textureDepth = 7;
    settings.soundDriver = AudioOutput(7);
    settings.compression = settings.trilinear = 1;
    ASSERT_TRUE(runDialog(settings, [](Fl_Window* window) { click(window, LauncherStartButton); }));
    EXPECT_EQ(settings.fullscreen, 1);
    EXPECT_EQ(settings.compression, 0);
    EXPECT_EQ(settings.trilinear, 0);
    EXPECT_EQ(settings.textureDepth, 0);
    EXPECT_EQ(settings.soundDriver, AudioOutput::Default);
    // No "800x600 / 32" on this screen: the current mode.
    EXPECT_EQ(settings.width, Fl::w());
    EXPECT_EQ(settings.height, Fl::h());
    EXPECT_EQ(settings.bitsPerPixel, 32);
    EXPECT_EQ(Fl::first_window(), nullptr) << "the window is gone";
}

TEST_F(LauncherDialog, ChoicesBecomeTheSettingsAndReachTheDisplay) {
    struct Call {
        int width, height, bits, fullscreen, flags;
    };
    std::vector<Call> calls;
    // The hook records the call where a display would be opened. It holds calls by reference, so
    // the vector has to live until runLauncher returns.
    launcherState().openDisplayHook = [&calls](int w, int h, int b, int f, int flags) { calls.push_back({w, h, b, f, flags}); };
    // This test goes through runLauncher and not runDialog, so it sets the step and the timers
    // itself.
    gStep = [](Fl_Window* window) {
        // The box starts checked, so one click turns fullscreen off.
        click(window, LauncherFullscreenBox);
        click(window, LauncherTrilinearBox);
        // Setting a value directly avoids the popup menu, which runs an event loop of its own. It
        // also calls no callback, so the choice must be read from the control when the dialog
        // starts.
        list(window, LauncherTextureList)->value(2);
        list(window, LauncherSoundList)->value(3);
        list(window, LauncherModeList)->value(0);
        click(window, LauncherStartButton);
    };
    Fl::add_timeout(0.0, runStep);
    Fl::add_timeout(10.0, onWatchdog);
    // This 32 is the flags argument and comes back as flags below. The 32 found in bits comes from
    // the chosen mode.
    runLauncher(32);
    Fl::remove_timeout(onWatchdog);
    const LaunchSettings& settings = launchSettings();
    EXPECT_EQ(settings.fullscreen, 0);
    EXPECT_EQ(settings.compression, 0);
    EXPECT_EQ(settings.trilinear, 1);
    EXPECT_EQ(settings.textureDepth, 2);
    EXPECT_EQ(settings.soundDriver, AudioOutput::Alsa);
    // Must hold before calls[0] is read, and shows that the display is opened once.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].width, Fl::w());
    EXPECT_EQ(calls[0].height, Fl::h());
    EXPECT_EQ(calls[0].bits, 32);
    EXPECT_EQ(calls[0].fullscreen, 0) << "a window of the chosen size";
    EXPECT_EQ(calls[0].flags, 32);
}

TEST_F(LauncherDialog, EnterPressesStart) {
    LaunchSettings settings;
    // Turns to 1 only if Enter takes the settings from the controls, where the box starts checked.
    settings.fullscreen = 0;
    ASSERT_TRUE(runDialog(settings, [](Fl_Window* window) { pressKey(window, FL_Enter); }));
    EXPECT_EQ(settings.fullscreen, 1);
}

// A close from the window manager reads the settings like the start button; Escape does not
// close the window.
TEST_F(LauncherDialog, WindowManagerCloseStartsAndEscapeIsIgnored) {
    LaunchSettings settings;
    // The click checks the box, so a 1 afterwards proves that the close read the controls and did
    // not keep the old settings.
    settings.compression = 0;
    ASSERT_TRUE(runDialog(settings, [](Fl_Window* window) {
        click(window, LauncherCompressionBox);
        pressKey(window, FL_Escape);
        // Checked before the close is requested, while the step still runs, so only Escape could
        // have closed the window.
        EXPECT_TRUE(window->shown()) << "Escape closed the launcher";
        EXPECT_EQ(Fl::first_window(), window);
        askToClose(window);
    }));
    EXPECT_EQ(settings.compression, 1);
    EXPECT_EQ(settings.fullscreen, 1);
}

TEST_F(LauncherDialog, ModeEntriesKeepServerOrderAndDuplicates) {
    // The window layer's list keeps equal and slash-holding texts as separate entries.
    LaunchSettings settings;
    ASSERT_TRUE(runDialog(settings, [](Fl_Window* window) {
        // The window layer addresses a control by this number and not by its FLTK widget.
        int modeList = launcherState().controls[LauncherModeList];
        launcherListReset(modeList);
        // FLTK's own menu parsing gives meaning to slash, bar, underscore and backslash, as
        // submenu, separator, divider and escape. The entries must come back unchanged all the
        // same.
        for (const char* text : {"800x600 / 32", "1024x768 / 32", "800x600 / 32", "a|b_c\\d"}) launcherListAdd(modeList, text);
        // Selects the second of two equal texts. Looking the selection up by text would report 0.
        launcherListSelect(modeList, 2);
        EXPECT_THAT(entries(list(window, LauncherModeList)),
                    ::testing::ElementsAre("800x600 / 32", "1024x768 / 32", "800x600 / 32", "a|b_c\\d"));
        EXPECT_EQ(launcherListSelection(modeList), 2);
        // Four entries have indices 0 to 3, so 4 is one past the end and leaves nothing selected.
        launcherListSelect(modeList, 4);
        EXPECT_EQ(launcherListSelection(modeList), -1);
        launcherListReset(modeList);
        click(window, LauncherStartButton);
    }));
    // An empty mode list starts in the current mode.
    EXPECT_EQ(settings.width, Fl::w());
}

TEST_F(LauncherDialog, FallsBackToTheDesktopSansSerifWithoutTahoma) {
    LaunchSettings settings;
    ASSERT_TRUE(runDialog(settings, [](Fl_Window* window) {
        // An installed face is taken by name; an absent one falls back.
        launcherSetFont("DejaVu Sans", 15);
        EXPECT_EQ(launcherFontName(), "DejaVu Sans");
        // Asking for a missing face must also replace the DejaVu Sans set just before, down to the
        // fonts of the controls.
        launcherSetFont("No Such Face", 15);
        EXPECT_EQ(launcherFontName(), "sans");
        EXPECT_EQ(child(window, LauncherQuitButton)->labelfont(), FL_HELVETICA);
        // fl_height measures the font set last, so each size is made current before it is
        // measured. The chosen size fits 15 pixels and the next one does not, which makes it the
        // largest.
        fl_font(FL_HELVETICA, launcherFontSize());
        EXPECT_LE(fl_height(), 15);
        fl_font(FL_HELVETICA, launcherFontSize() + 1);
        EXPECT_GT(fl_height(), 15) << "the largest size that fits";
        click(window, LauncherStartButton);
    }));
}

// ---- paths that end the process or need another screen: in a fresh child process ------------

class LauncherProcess : public LauncherDialog {
protected:
    void SetUp() override {
        // In this style the child runs the test binary again for this one test, so it starts
        // without the parent's X connection or window state. The flag must be set before the first
        // EXPECT_EXIT.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        LauncherDialog::SetUp();
    }
};

// Handlers registered with atexit run on exit but not on _exit, so this text proves which way the
// process ended.
void sayExitChainRan() { fprintf(stderr, "exit chain ran\n"); }

// Quits through the quit button: the display step stops the child with code 3.
void quitFromTheWindow() {
    atexit(sayExitChainRan);
    // Each way out has its own code: 3 if a display was opened, 4 for a timeout, 5 if runLauncher
    // returned. Only quitting gives 0.
    launcherState().openDisplayHook = [](int, int, int, int, int) {
        fprintf(stderr, "display opened\n");
        _exit(3);
    };
    gStep = [](Fl_Window* window) { click(window, LauncherQuitButton); };
    Fl::add_timeout(0.0, runStep);
    // Ends the process instead of destroying the window, since runLauncher would carry on after a
    // closed dialog.
    Fl::add_timeout(10.0, [](void*) { _exit(4); });
    runLauncher(32);
    _exit(5);  // runLauncher returned
}

// Unchecking "Fullscreen" and starting opens a real window of the chosen mode's size.
void startWindowed() {
    gStep = [](Fl_Window* window) {
        click(window, LauncherFullscreenBox);
        list(window, LauncherModeList)->value(0);
        click(window, LauncherStartButton);
    };
    Fl::add_timeout(0.0, runStep);
    Fl::add_timeout(10.0, [](void*) { _exit(4); });
    // The flag asks for a stencil buffer, and the size read back below shows whether it reached
    // the window.
    runLauncher(GLUT_STENCIL);
    const LaunchSettings& s = launchSettings();
    // The test compares the child's standard error with a pattern. That stream is not buffered, so
    // the text survives the _exit below.
    fprintf(stderr, "chosen %dx%d, window %dx%d, stencil %d\n", s.width, s.height, glutGet(GLUT_WINDOW_WIDTH),
            glutGet(GLUT_WINDOW_HEIGHT), glutGet(GLUT_WINDOW_STENCIL_SIZE) > 0);
    _exit(0);
}

TEST_F(LauncherProcess, UncheckedFullscreenOpensAWindowOfTheChosenSize) {
    // Taken in the parent from the same display that the child uses, so the test fits any screen
    // size.
    std::string size = std::to_string(Fl::w()) + "x" + std::to_string(Fl::h());
    EXPECT_EXIT(startWindowed(), ::testing::ExitedWithCode(0),
                "chosen " + size + ", window " + size + ", stencil 1");
}

TEST_F(LauncherProcess, QuitEndsAtOnceWithoutDisplay) {
    EXPECT_EXIT(quitFromTheWindow(), ::testing::ExitedWithCode(0), "exit chain ran");
}

TEST_F(LauncherProcess, NoDisplayFailsWithTheMessage) {
    // The variable is removed only in the child, so later tests keep their display. The hook's
    // code 3 would show that the launcher went on without a window.
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            launcherState().openDisplayHook = [](int, int, int, int, int) { _exit(3); };
            runLauncher(32);
        },
        ::testing::ExitedWithCode(1), "Launcher: WinCreate failed\\.");
}

// A screen of 800x600 at depth 24 offers "800x600 / 32", which starts selected.
void startOn800x600Screen() {
    PrivateXServer server(800, 600, 24);
    // A separate code keeps a server that did not start from looking like a failure of the
    // launcher.
    if (!server.running()) _exit(6);
    // Has to come before FLTK connects, because it opens one connection and keeps it.
    setenv("DISPLAY", server.display().c_str(), 1);
    LaunchSettings settings;
    // No mode has zeros here, so the printed settings must have been written by the dialog.
    settings.width = settings.height = settings.bitsPerPixel = 0;
    runDialog(settings, [](Fl_Window* window) {
        // The terminating item is taken off the size, so a single selected mode prints as 0 of 1.
        fprintf(stderr, "selected %d of %d\n", list(window, LauncherModeList)->value(),
                list(window, LauncherModeList)->size() - 1);
        click(window, LauncherStartButton);
    });
    fprintf(stderr, "settings %dx%d / %d\n", settings.width, settings.height, settings.bitsPerPixel);
    exit(0);
}

TEST_F(LauncherProcess, SelectsTheModeOf800x600x32WhenOffered) {
    EXPECT_EXIT(startOn800x600Screen(), ::testing::ExitedWithCode(0), "selected 0 of 1\nsettings 800x600 / 32");
}

// The picture of the window as the server shows it, on a screen of its own so that the shared
// display's size cannot change it; there "800x600 / 32" is offered and shown selected. The
// painted labels are no widgets: their dark blue is looked for on the picture.
void compareWithStoredPicture() {
    PrivateXServer server(800, 600, 24);
    if (!server.running()) _exit(6);
    setenv("DISPLAY", server.display().c_str(), 1);
    LaunchSettings settings;
    runDialog(settings, [](Fl_Window* window) {
        int width = 0, height = 0;
        std::vector<uint8_t> rgba = launcherWindowSnapshot(width, height);
        // The loops below index the picture by these sizes, so a wrong size ends the child first
        // and names itself in the output.
        if (width != 210 || height != 325) {
            fprintf(stderr, "picture of %dx%d\n", width, height);
            exit(1);
        }
        struct Band {
            const char* label;
            int top, bottom;
        };
        // The bands are the 20 rows that end 3 pixels above each list: the lists start at y = 33,
        // 113 and 213.
        const Band bands[] = {{"Resolution / Bits", 10, 30}, {"Textures", 90, 110}, {"Sound Driver", 190, 210}};
        for (const Band& band : bands) {
            int blue = 0;
            for (int y = band.top; y < band.bottom; ++y) {
                for (int x = 10; x < width; ++x) {
                    // Four bytes per pixel, row by row. Widening y first does the multiplication
                    // in size_t.
                    const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
                    // Only the pure colour counts, so smoothed letter edges blended with the
                    // background are left out.
                    if (p[0] == 0 && p[1] == 0 && p[2] == 128) ++blue;
                }
            }
            // A threshold allows for different fonts and still fails when a label is missing.
            if (blue < 20) {
                fprintf(stderr, "label %s: %d dark blue pixels\n", band.label, blue);
                exit(1);
            }
        }
        std::string difference = goldenCompare("launcher_window", rgba, width, height, 8, 40);
        // An empty result means the pictures match. Otherwise the difference is printed, and the
        // failed pattern match shows it in the test output.
        fprintf(stderr, "golden: %s\n", difference.empty() ? "same" : difference.c_str());
        click(window, LauncherStartButton);
    });
    exit(0);
}

TEST_F(LauncherProcess, LooksAsStored) {
    EXPECT_EXIT(compareWithStoredPicture(), ::testing::ExitedWithCode(0), "golden: same");
}

}  // namespace
