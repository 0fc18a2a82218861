// Command-line parsing with CLI11.
#include "runtime/options.h"

#include <CLI/CLI.hpp>  // option parsing

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

namespace {
// One cache folder per source folder, under the user's cache.
std::string runtimeDefaultCache(const std::string& watchDir) {
    // A variable that is set but empty counts as unset, so an empty XDG_CACHE_HOME falls through
    // to HOME, and with neither the folder goes under /tmp.
    std::string base;
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::string(home) + "/.cache";
    else base = "/tmp";
    // The path is made absolute and normalised before it is hashed, so that show and ./show, given
    // from the same directory, share one cache.
    std::filesystem::path src = std::filesystem::absolute(watchDir).lexically_normal();
    char hash[32];
    // The hash keeps apart folders with the same last name, such as /a/show and /b/show. Sixteen
    // hex digits and the terminator take 17 of the 32 bytes.
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(src.string()));
    return base + "/tovexa/watch-" + src.filename().string() + "-" + hash;
}

// --from and --to: a time in seconds, 0 or more. (CLI11's own range check would print the
// largest double in full.)
const CLI::Validator kSeconds(
    [](std::string& text) -> std::string {
        double v = 0;
        // from_chars stops at the first character it cannot use, so for 12s end points at the s
        // and the whole-text test refuses it. It does read inf and nan, hence the isfinite test.
        // Values below zero are refused because RuntimeOptions keeps negative times for "not
        // given".
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        bool ok = !text.empty() && ec == std::errc() && end == text.data() + text.size() && std::isfinite(v) && v >= 0;
        return ok ? "" : "\"" + text + "\" is not a number of seconds (0 or more)";
    },
    "SECONDS");

// The count from sscanf tells the forms apart: 1024x768 gives 2 and keeps the preset depth of 32,
// 1024x768:16 gives 3, and 1024x768:16a gives 4 through the %c and is refused. o is written only
// after the checks have passed, so a refused mode leaves it alone.
bool optionsParseMode(const std::string& text, RuntimeOptions& o) {
    int w = 0, h = 0, bpp = 32;
    char tail = 0;
    int n = std::sscanf(text.c_str(), "%dx%d:%d%c", &w, &h, &bpp, &tail);
    if (n == 2 || n == 3) {
        if (w <= 0 || h <= 0 || w > 16384 || h > 16384 || (bpp != 16 && bpp != 24 && bpp != 32)) return false;
        o.width = w;
        o.height = h;
        o.bitsPerPixel = bpp;
        return true;
    }
    return false;
}
}  // namespace

// Binds options to fields of o, or to locals where the text still needs converting, parses, then
// checks the combinations CLI11 was not told about, and last derives the fields that depend on
// several options. After a false return o may be partly filled; on true exitCode is left alone.
bool runtimeParseOptions(int argc, char** argv, RuntimeOptions& o, int& exitCode) {
    CLI::App app{"Tovexa: plays the show in 343.dat in sync with quillomera.mp3.\n"
                 "START_SECONDS: start the show at this time (exactly one parameter; otherwise ignored)."};
    app.set_version_flag("--version", std::string("tovexa ") + TOVEXA_VERSION);
    std::string mode = "800x600:32", sound = "default", textures = "default";
    bool windowed = false;
    std::string frameTicks;
    app.add_option("--data", o.dataDir, "Directory holding 343.dat and quillomera.mp3")->capture_default_str();
    app.add_flag("--no-launcher", o.noLauncher, "Start without the launcher window, with the options below");
    auto* win = app.add_flag("--windowed", windowed, "Show in a window (with --no-launcher)");
    app.add_flag("--fullscreen", o.fullscreen, "Show full screen (with --no-launcher)")->excludes(win);
    app.add_option("--mode", mode, "Display mode WxH[:BPP]")->capture_default_str();
    std::vector<std::string> soundNames;
    for (const AudioOutputInfo& out : audioOutputs()) soundNames.push_back(out.option);
    app.add_option("--sound", sound, "Sound output: default, none, pulse or alsa")
        ->check(CLI::IsMember(soundNames))->capture_default_str();
    app.add_option("--textures", textures, "Texture depth: default, 16 or 32")
        ->check(CLI::IsMember({"default", "16", "32"}))->capture_default_str();
    app.add_flag("--compression", o.compression, "Use texture compression");
    app.add_flag("--trilinear", o.trilinear, "Use trilinear texture filtering");
    bool noMessageWindows = false;
    app.add_flag("--no-message-windows", noMessageWindows, "Print warnings on standard error only, never in a window");
    auto* cap = app.add_option("--capture", o.captureDir, "Render offline into DIR/frame_NNNNNN.png");
    auto* vid = app.add_option("--video", o.video, "Render offline into a video FILE (with the soundtrack)");
    app.add_option("--fps", o.fps, "Capture frame rate")->check(CLI::Range(1, 1000))->capture_default_str();
    auto* bench = app.add_flag("--benchmark", o.benchmark,
                               "Play the show as fast as possible in a window and report its frame rate");
    // The player starts this run of itself; it is no option for a viewer.
    app.add_flag("--warm-shaders", o.warmShaders)->group("");
    app.add_option("--from", o.from, "Capture or benchmark from SECONDS")->check(kSeconds);
    app.add_option("--to", o.to, "Capture or benchmark to SECONDS")->check(kSeconds);
    auto* ticks = app.add_option("--frame-ticks", frameTicks, "Capture just these ticks (T1,T2,...)")->needs(cap);
    app.add_flag("--loading", o.loading, "Capture also writes the loading frames")->needs(cap);
    // Capture, video and benchmark exclude one another in pairs, so at most one of the three is
    // set after parsing.
    cap->excludes(vid);
    bench->excludes(cap)->excludes(vid);
    app.add_option("--watch", o.watchDir, "Play the show from its source folder SRC and reload it when a source changes");
    app.add_option("--cache", o.cacheDir, "Where --watch builds the show's members (default: under ~/.cache/tovexa)");
    // expected(0, 1) lets the option stand without a number; it then takes the default text 0, any
    // free port.
    auto* studio = app.add_option("--studio", o.studioPort,
                                  "With --watch: also serve the studio page on 127.0.0.1 (PORT, or any free port)")
                       ->expected(0, 1)->default_str("0")->check(CLI::Range(0, 65535));
    app.add_option("START_SECONDS", o.positional, "Start time in seconds")->allow_extra_args();
    app.positionals_at_end(false);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help and version requests also arrive here as exceptions; app.exit prints their text and
        // returns 0, which is kept.
        exitCode = app.exit(e);
        if (exitCode != 0) exitCode = 2;  // every usage error ends the same way
        return false;
    }
    if (!optionsParseMode(mode, o)) {
        std::fprintf(stderr, "tovexa: --mode %s: expected WIDTHxHEIGHT or WIDTHxHEIGHT:BITS (16, 24 or 32)\n",
                     mode.c_str());
        exitCode = 2;
        return false;
    }
    o.messageWindows = !noMessageWindows;
    o.sound = audioOutputByOption(sound)->output;  // the check above admits only known names
    o.textures = textures == "16" ? 1 : textures == "32" ? 2 : 0;
    // Without the launcher the launcher's default holds: full screen, unless a window is asked for.
    o.fullscreen = !windowed;
    // Both times must be given, since a missing one is -1: --from 5 alone would otherwise compare
    // -1 with 5 and fail. Equal times pass.
    if (o.from >= 0 && o.to >= 0 && o.to < o.from) {
        std::fprintf(stderr, "tovexa: --to %g is before --from %g: nothing to capture\n", o.to, o.from);
        exitCode = 2;
        return false;
    }
    // An empty value leaves frameTicks just as empty as no option at all; only count() tells the
    // two apart.
    if (ticks->count() > 0 && frameTicks.empty()) {
        std::fprintf(stderr, "tovexa: --frame-ticks: expected ticks above 0, as T1,T2,...\n");
        exitCode = 2;
        return false;
    }
    if (!frameTicks.empty()) {
        size_t at = 0;
        // at may equal the size so that a trailing comma is caught: for "10,20," the last round
        // starts at 6, gets an empty part and is refused.
        while (at <= frameTicks.size()) {
            size_t comma = frameTicks.find(',', at);
            std::string part = frameTicks.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
            char* end = nullptr;
            long v = std::strtol(part.c_str(), &end, 10);
            // strtol stops at the first non-digit, so 12x leaves end at the x. On overflow it
            // returns the largest long, which the upper limit refuses; that limit also keeps v
            // within an int.
            if (part.empty() || *end != 0 || v <= 0 || v > 100000000) {
                std::fprintf(stderr, "tovexa: --frame-ticks: \"%s\" is not a tick above 0\n", part.c_str());
                exitCode = 2;
                return false;
            }
            o.frameTicks.push_back(int(v));
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    if (studio->count() > 0 && o.watchDir.empty()) {
        std::fprintf(stderr, "tovexa: --studio needs --watch SRC: the page edits the show's sources\n");
        exitCode = 2;
        return false;
    }
    if (o.dataDir.empty()) {  // no folder has an empty name, and --watch would take it for a path
        std::fprintf(stderr, "tovexa: --data: expected a folder, not an empty name\n");
        exitCode = 2;
        return false;
    }
    if (studio->count() == 0) o.studioPort = -1;
    if (!o.watchDir.empty() && o.cacheDir.empty()) o.cacheDir = runtimeDefaultCache(o.watchDir);
    // This has to follow the fullscreen assignment above, which would otherwise turn full screen
    // back on for a capture without --windowed.
    if (o.offline()) {  // offline rendering never asks the viewer and renders into a window
        o.noLauncher = true;
        o.fullscreen = false;
    }
    return true;
}
