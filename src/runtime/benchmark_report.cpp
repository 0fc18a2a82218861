// The benchmark's report: plain text, one table per question a viewer asks (does every second
// hold its rate, where does it stutter, what does a frame spend its time on).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "runtime/benchmark.h"

namespace {

// Turns a finished BenchmarkRun into the printed text, keeping nothing between calls. Frames are
// sorted into seconds and parts by their show time, while their costs come from measured wall and
// processor time. benchmarkSeconds runs once, and its counts serve both the table and the search
// for the slowest second. The table of costs per part closes the report.
constexpr double SLOW_FRAME_MS = 50.0;
// Limits only the frames written out; the number printed before them counts them all.
constexpr size_t SLOW_FRAMES_LISTED = 12;

// A piece is cut at 255 characters, so longer text is joined from several calls. The values go
// through C varargs: pass numbers and C strings, not std::string.
std::string formatted(const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

struct SecondCount {
    int32_t frames = 0;
    bool whole = false;  // the run covers all of this second
};

// Entry 0 is the second that holds fromMs, not second 0 of the show. A run from 1500 to 4200 ms
// gives four entries, seconds 1 to 4, of which 2 and 3 are whole. The max keeps at least one entry
// when toMs lies before fromMs.
std::vector<SecondCount> benchmarkSeconds(const BenchmarkRun& run) {
    const int32_t first = run.fromMs / 1000, last = std::max(run.toMs, run.fromMs) / 1000;
    std::vector<SecondCount> seconds(size_t(last - first + 1));
    // The show's first frame comes a tick after 0: a second missing no more than a tick is whole.
    constexpr int32_t TICK_MS = 17;
    for (int32_t s = first; s <= last; s++)
        seconds[size_t(s - first)].whole = s * 1000 + TICK_MS >= run.fromMs && (s + 1) * 1000 <= run.toMs + TICK_MS;
    for (const BenchmarkFrame& f : run.frames) {
        // A frame outside the range counts in the nearest edge second instead of indexing past the
        // vector.
        const int32_t s = std::clamp(f.showMs / 1000, first, last);
        seconds[size_t(s - first)].frames++;
    }
    return seconds;
}

std::string benchmarkSecondsTable(const BenchmarkRun& run, const std::vector<SecondCount>& seconds) {
    const int32_t first = run.fromMs / 1000;
    std::string out = "frames drawn in each second of show time (* = a second the run covers only in part):\n";
    for (size_t i = 0; i < seconds.size(); i++) {
        const int32_t s = first + int32_t(i);
        // A row starts at each multiple of ten and is labelled with it. A run that begins at
        // second 13 gets the label 10 and three blanks of six characters, the width of one cell,
        // so 13 stands in the column for 3.
        if (i == 0 || s % 10 == 0) out += formatted("%s%4d s ", i == 0 ? "" : "\n", s - s % 10);
        if (i == 0)
            for (int32_t k = s - s % 10; k < s; k++) out += "      ";
        out += formatted(" %4d%c", seconds[i].frames, seconds[i].whole ? ' ' : '*');
    }
    return out + "\n";
}

// Per-frame means over a span of frames.
struct FrameCosts {
    int32_t frames = 0;
    double wall = 0, thread = 0, process = 0;
    int64_t own = 0, other = 0;
};

// Adds sums only; costColumns divides by the frame count, so one frame can go into its part and
// into the whole run alike.
void addFrame(FrameCosts& c, const BenchmarkFrame& f) {
    c.frames++;
    c.wall += f.wallMs;
    c.thread += f.threadCpuMs;
    c.process += f.processCpuMs;
    c.own += f.ownSamples;
    c.other += f.otherSamples;
}

// The sampler gives only proportions, so the mean thread time is shared out by sample counts: 8 ms
// with 30 own and 10 other samples gives 6.00 engine and 2.00 driver. Without samples both show a
// dash, and without frames the whole row does, which also avoids dividing by zero.
std::string costColumns(const FrameCosts& c, double spanSeconds) {
    if (c.frames == 0) return "       0      -         -          -          -          -          -\n";
    const double n = c.frames, samples = double(c.own + c.other);
    const double wall = c.wall / n, thread = c.thread / n;
    std::string engine = "         -", driver = "         -";
    if (samples > 0) {
        engine = formatted("%10.2f", thread * double(c.own) / samples);
        driver = formatted("%10.2f", thread * double(c.other) / samples);
    }
    // Wall, thread and process times come from separate clocks, so a small difference can fall
    // below zero; it is shown as 0.
    return formatted("%8d %6.1f %9.2f ", c.frames, spanSeconds > 0 ? n / spanSeconds : 0.0, wall) + engine + " " +
           driver + formatted(" %10.2f %10.2f\n", std::max(0.0, wall - thread), std::max(0.0, (c.process - c.thread) / n));
}

// Markers on or outside the ends are left out and duplicates removed, as they would make empty
// parts. With no marker left, the run is one part.
std::string benchmarkSegmentsTable(const BenchmarkRun& run) {
    std::vector<int32_t> bounds = {run.fromMs};
    for (int32_t m : run.segmentStartsMs)
        if (m > run.fromMs && m < run.toMs) bounds.push_back(m);
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    // One past the end, so that a frame exactly at toMs still falls inside the last part.
    bounds.push_back(run.toMs + 1);
    std::vector<FrameCosts> costs(bounds.size() - 1);
    FrameCosts all;
    for (const BenchmarkFrame& f : run.frames) {
        // The first bound above the frame's time ends its part. With bounds 0, 4000 and 10001, a
        // frame at 3999 finds index 1 and goes to part 0, one at 4000 finds 2 and goes to part 1.
        const size_t k = size_t(std::upper_bound(bounds.begin(), bounds.end(), f.showMs) - bounds.begin());
        addFrame(costs[std::clamp(k, size_t(1), costs.size()) - 1], f);
        addFrame(all, f);
    }
    std::string out =
        "where a frame's time goes, per part of the show (means per frame, in ms):\n"
        "  show time       frames    fps  frame ms  engine ms  driver ms  waiting ms  raster ms\n";
    for (size_t k = 0; k < costs.size(); k++) {
        // Takes the extra millisecond of the last bound off again, for the printed time and the
        // rate.
        const int32_t from = bounds[k], to = std::min(bounds[k + 1], run.toMs);
        out += formatted("  %6.2f-%6.2f s ", from / 1000.0, to / 1000.0) + costColumns(costs[k], (to - from) / 1000.0);
    }
    out += "  whole run       " + costColumns(all, (run.toMs - run.fromMs) / 1000.0);
    return out;
}

}  // namespace

std::string benchmarkReport(const BenchmarkRun& run) {
    std::string out = formatted("tovexa benchmark: %dx%d, show time %.2f-%.2f s", run.width, run.height,
                                run.fromMs / 1000.0, run.toMs / 1000.0);
    if (run.loadAverage >= 0) out += formatted(", load average %.2f at the start", run.loadAverage);
    out += formatted("\nloading: %.2f s\n", run.loadingSeconds);
    double wall = 0;
    // Sums the time spent inside frames, so the rate below leaves out whatever passes between
    // them.
    for (const BenchmarkFrame& f : run.frames) wall += f.wallMs;
    out += formatted("frames: %zu in %.2f s, %.1f per second\n\n", run.frames.size(), wall / 1000.0,
                     wall > 0 ? double(run.frames.size()) * 1000.0 / wall : 0.0);
    const std::vector<SecondCount> seconds = benchmarkSeconds(run);
    out += benchmarkSecondsTable(run, seconds);

    // Stays -1 when no second is whole. Partly covered seconds are passed over, as they hold fewer
    // frames for that reason alone; on a tie the earliest wins.
    int32_t slowest = -1;
    for (size_t i = 0; i < seconds.size(); i++)
        if (seconds[i].whole && (slowest < 0 || seconds[i].frames < seconds[size_t(slowest)].frames))
            slowest = int32_t(i);
    if (slowest >= 0)
        out += formatted("slowest second: %d s with %d frames\n", run.fromMs / 1000 + slowest,
                         seconds[size_t(slowest)].frames);
    else
        out += "slowest second: none (the run covers no whole second)\n";

    // The first show frame also pays for whatever loading left to do; it is reported on its own.
    if (!run.frames.empty()) out += formatted("first frame: %.1f ms\n", run.frames[0].wallMs);
    // Index 0 doubles as "none yet", which works because the search starts at frame 1.
    size_t longest = 0;
    std::vector<size_t> slow;
    for (size_t i = 1; i < run.frames.size(); i++) {
        if (longest == 0 || run.frames[i].wallMs > run.frames[longest].wallMs) longest = i;
        if (run.frames[i].wallMs > SLOW_FRAME_MS) slow.push_back(i);
    }
    // A tick is a sixtieth of a second, 0.06 per ms: 2500 ms is tick 150.
    if (longest > 0)
        out += formatted("longest frame after the first: %.1f ms at %.3f s (tick %d)\n", run.frames[longest].wallMs,
                         run.frames[longest].showMs / 1000.0, int32_t(std::lround(run.frames[longest].showMs * 0.06)));
    out += formatted("frames over %.0f ms after the first: %zu", SLOW_FRAME_MS, slow.size());
    for (size_t k = 0; k < slow.size() && k < SLOW_FRAMES_LISTED; k++)
        out += formatted("%s%.1f ms at %.2f s", k == 0 ? " (" : ", ", run.frames[slow[k]].wallMs,
                         run.frames[slow[k]].showMs / 1000.0);
    if (slow.size() > SLOW_FRAMES_LISTED) out += ", ...";
    // The bracket is opened by the first listed frame, so it is closed only if there was one.
    out += slow.empty() ? "\n\n" : ")\n\n";
    return out + benchmarkSegmentsTable(run);
}
