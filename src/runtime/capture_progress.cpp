// Render progress: frames done of total, frames per second, time left.
#include "runtime/capture_progress.h"

#include <unistd.h>  // isatty

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kTerminalInterval = 0.25;  // seconds between in-place updates
constexpr double kPlainInterval = 10.0;     // seconds between plain lines

struct ProgressState {
    // A total of 0 means no progress is running: the frame and end calls then print nothing.
    long total = 0, done = 0;
    bool terminal = false;
    Clock::time_point start{}, lastPrint{};
    bool printed = false;
};
ProgressState& progressState() {
    static ProgressState state;
    return state;
}

std::string progressDuration(double seconds) {
    // Rounding to whole seconds comes before the split, so 59.6 becomes 1:00 and never 0:60; 3725
    // gives 1:02:05.
    long s = std::lround(std::max(0.0, seconds));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

double progressElapsed(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void progressPrint(bool last) {
    std::string line = captureProgressLine(progressState().done, progressState().total, progressElapsed(progressState().start));
    // The carriage return rewrites the line in place, and the escape sequence clears what a longer
    // earlier line left behind. Only the last print adds a newline, so later messages start on
    // their own line.
    if (progressState().terminal)
        std::fprintf(stderr, "\r%s\x1b[K%s", line.c_str(), last ? "\n" : "");
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    progressState().lastPrint = Clock::now();
    progressState().printed = true;
}

}  // namespace

std::string captureProgressLine(long done, long total, double elapsedSeconds) {
    char text[128];
    double fps = elapsedSeconds > 0 ? double(done) / elapsedSeconds : 0.0;
    std::snprintf(text, sizeof text, "frame %ld/%ld  %.1f fps", done, total, fps);
    std::string line = text;
    // Frames left divided by the average rate so far: 123 of 950 at 45.2 fps leaves 827 / 45.2,
    // about 18 seconds, shown as 0:18.
    if (done > 0 && fps > 0 && total >= done) line += "  " + progressDuration(double(total - done) / fps) + " left";
    return line;
}

void captureProgressStart(long total) {
    // captureRun calls this after the replay, so replayed frames do not count in the rate. Setting
    // lastPrint to now delays the first line by one full interval.
    progressState() = ProgressState{};
    progressState().total = total;
    progressState().terminal = isatty(STDERR_FILENO) != 0;
    progressState().start = progressState().lastPrint = Clock::now();
}

void captureProgressFrame() {
    if (progressState().total <= 0) return;
    progressState().done++;
    double interval = progressState().terminal ? kTerminalInterval : kPlainInterval;
    if (progressElapsed(progressState().lastPrint) >= interval) progressPrint(false);
}

void captureProgressEnd() {
    // Runs from an exit handler, so it must also cope with a capture that ended before progress
    // started.
    if (progressState().total > 0) progressPrint(true);
}
