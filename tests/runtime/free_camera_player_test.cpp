// The free camera end to end: the player under --watch, driven by key events sent to its window,
// detaches the camera, flies it, records the pose into the scene's description and reloads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <X11/Xlib.h>  // after gtest: Xlib's macros clash with its names
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool waitFor(const fs::path& file, const std::string& text, double seconds) {
    for (int i = 0; i < int(seconds * 20); i++) {
        if (readAll(file).find(text) != std::string::npos) return true;
        usleep(50000);
    }
    return false;
}

// The player's window: the mapped top-level window of its size.
Window playerWindow(Display* display, int width, int height) {
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; i++) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable && a.width == width &&
            a.height == height)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

void sendKey(Display* display, Window window, KeySym sym) {
    XKeyEvent e{};
    e.display = display;
    e.window = window;
    e.root = DefaultRootWindow(display);
    e.same_screen = True;
    e.keycode = XKeysymToKeycode(display, sym);
    for (int type : {KeyPress, KeyRelease}) {
        e.type = type;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&e));
    }
    XFlush(display);
    usleep(150000);
}

TEST(FreeCameraPlayer, FlownPoseIsRecordedIntoTheSceneDescriptionAndReloaded) {
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName) GTEST_SKIP() << "no X display";
    fs::path show = TOVEXA_SHOW_DIR;
    if (!fs::exists(show / "343.dat") || !fs::exists(show / "quillomera.mp3")) GTEST_SKIP() << "the show is not built";
    fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "runtime" / "free_camera_player";
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "models");
    // Every scene description of the sample show: whichever scene is on screen can be recorded.
    for (const auto& entry : fs::directory_iterator(fs::path(TOVEXA_SOURCE_DIR) / "demo" / "models"))
        if (entry.path().extension() == ".scene") fs::copy_file(entry.path(), dir / "src" / "models" / entry.path().filename());
    const fs::path err = dir / "err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        dup2(fd, 1);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::string bin = std::string(TOVEXA_BIN_DIR) + "/tovexa";
        execl(bin.c_str(), bin.c_str(), "--watch", (dir / "src").c_str(), "--data", show.c_str(), "--cache",
              (dir / "cache").c_str(), "--no-launcher", "--windowed", "--mode", "176x132", "--sound", "none",
              "--no-message-windows", "3", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    Display* display = XOpenDisplay(displayName);
    bool watching = waitFor(err, "for changes", 60);
    Window window = 0;
    for (int i = 0; i < 100 && display && !window; i++, usleep(100000)) window = playerWindow(display, 176, 132);
    bool detached = false, recorded = false, reloaded = false;
    if (window && watching) {
        // The first frames load the show: the camera detaches once the knot is on screen.
        for (int i = 0; i < 60 && !detached; i++) {
            sendKey(display, window, XK_g);
            detached = waitFor(err, "tovexa: free camera in ", 1);
        }
        sendKey(display, window, XK_space);  // paused, the recorded frame is the one on screen
        for (KeySym k : {XK_i, XK_i, XK_l, XK_o}) sendKey(display, window, k);
        sendKey(display, window, XK_r);
        recorded = waitFor(err, "tovexa: recorded camera ", 20);
        reloaded = recorded && waitFor(err, "tovexa: reloaded at", 30);
        sendKey(display, window, XK_x);
    }
    if (display) XCloseDisplay(display);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    const std::string text = readAll(err);
    ASSERT_TRUE(watching) << text;
    ASSERT_NE(window, Window(0)) << "the player's window";
    EXPECT_TRUE(detached) << text;
    ASSERT_TRUE(recorded) << text;
    EXPECT_TRUE(reloaded) << text;
    // The keys went into the camera's block of the description the message names, at a frame of
    // the show's first seconds, and every line of the description before is still there in order.
    size_t at = text.find("tovexa: recorded camera ");
    const std::string said = text.substr(at, text.find('\n', at) - at);
    const std::string frame = said.substr(said.find(" at frame ") + 10, said.find(" into ") - said.find(" at frame ") - 10);
    const fs::path scene = said.substr(said.find(" into ") + 6);
    EXPECT_GE(std::stoi(frame), 180) << said;
    EXPECT_LE(std::stoi(frame), 1200) << said;
    const std::string before = readAll(fs::path(TOVEXA_SOURCE_DIR) / "demo" / "models" / scene.filename());
    const std::string after = readAll(scene);
    ASSERT_FALSE(before.empty()) << said;
    size_t from = 0;
    for (size_t line = 0, next; line < before.size(); line = next + 1) {
        next = before.find('\n', line);
        const std::string l = before.substr(line, next - line + 1);
        from = after.find(l, from);
        ASSERT_NE(from, std::string::npos) << "lost: " << l;
    }
}

}  // namespace
