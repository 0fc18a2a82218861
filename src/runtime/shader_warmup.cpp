// The shader-warming run and the player's side of it: start it, wait for it.
#include "runtime/shader_warmup.h"

#include <GL/freeglut.h>  // the hidden window, event processing

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "render/gl_state_cache.h"
#include "runtime/clock.h"
#include "runtime/offline_start.h"
#include "runtime/runtime.h"
#include "sequence/sequence.h"

extern char** environ;

namespace {

// Show time between the frames the warming run draws, besides the first frames of every event.
// The state a frame draws with lasts far longer than this (an event, a scene): on the sample
// show a frame every 500 ms, every 250 ms and every frame store the same programs.
constexpr int32_t WARMUP_STEP_MS = 500;
// Runs at most, one after the other (see warmupWait).
constexpr int WARMUP_RUNS = 3;
// How long the player waits for the warming run before it stops it and plays on.
constexpr auto WARMUP_WAIT_LIMIT = std::chrono::seconds(30);

std::string warmupProgram() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.string();
}

// Mesa reads its cache switch as a boolean word.
bool warmupCacheDisabled() {
    for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
        const char* v = std::getenv(name);
        if (v && (std::strcmp(v, "1") == 0 || strcasecmp(v, "true") == 0 || strcasecmp(v, "yes") == 0)) return true;
    }
    return false;
}

}  // namespace

WarmupState& warmupState() {
    static WarmupState state;
    return state;
}

bool warmupWanted(const RuntimeOptions& o, bool acceleratedGl) {
    // Without the cache the warming run would compile for nothing.
    return !acceleratedGl && !o.capture() && o.watchDir.empty() && !o.warmShaders && !warmupCacheDisabled();
}

std::vector<std::string> warmupCommand(const std::string& program, const WarmupSettings& s, double from, double to) {
    std::vector<std::string> args = {program,        "--warm-shaders", "--data",  s.dataDir,   "--no-launcher",
                                     "--windowed",   "--sound",        "none",    "--no-message-windows",
                                     "--mode",       std::to_string(s.width) + "x" + std::to_string(s.height),
                                     "--textures",   s.textureDepth == 1 ? "16" : s.textureDepth == 2 ? "32" : "default"};
    if (s.compression) args.push_back("--compression");
    if (s.trilinear) args.push_back("--trilinear");
    char text[64];
    if (from >= 0) std::snprintf(text, sizeof text, "%.3f", from), args.insert(args.end(), {"--from", text});
    if (to >= 0) std::snprintf(text, sizeof text, "%.3f", to), args.insert(args.end(), {"--to", text});
    return args;
}

namespace {

pid_t warmupSpawn(const std::vector<std::string>& command) {
    std::vector<std::string> args = command;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // What the show's loading says, the player says itself: the warming run is silent.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int error = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    return error == 0 ? pid : -1;
}

// Where Mesa keeps its cache, as Mesa finds it; empty when it cannot be told.
std::filesystem::path warmupCacheFolder() {
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR"})
        if (const char* v = std::getenv(name); v && *v) return std::filesystem::path(v) / "mesa_shader_cache";
    if (const char* v = std::getenv("XDG_CACHE_HOME"); v && *v) return std::filesystem::path(v) / "mesa_shader_cache";
    if (const char* v = std::getenv("HOME"); v && *v) return std::filesystem::path(v) / ".cache" / "mesa_shader_cache";
    return {};
}

// The files of the cache and their size, to tell what a run stored.
std::pair<uintmax_t, uintmax_t> warmupCacheContents(const std::filesystem::path& folder) {
    std::pair<uintmax_t, uintmax_t> contents{0, 0};
    std::error_code error;
    if (folder.empty()) return contents;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) continue;
        contents.first++;
        contents.second += it->file_size(error);
    }
    return contents;
}

// Waits for the run until the deadline; past it the run is stopped. True when it ended by itself.
bool warmupReap(pid_t pid, std::chrono::steady_clock::time_point until) {
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool warmupStart(const WarmupSettings& settings, double from, double to) {
    const std::string program = warmupProgram();
    if (program.empty()) return false;
    WarmupState& state = warmupState();
    state.command = warmupCommand(program, settings, from, to);
    state.started = std::chrono::steady_clock::now();
    state.cacheBefore = warmupCacheContents(warmupCacheFolder());
    state.child = warmupSpawn(state.command);
    return state.child > 0;
}

void warmupWait() {
    WarmupState& state = warmupState();
    if (state.child <= 0) return;
    const auto until = state.started + WARMUP_WAIT_LIMIT;
    // Further runs: where one run compiled a program, the next process to find it in the cache
    // still builds and stores a few pieces of its own (measured on the sample show: 7 more
    // entries in the second run, 2 in the third, then one a run that no later run uses; a
    // missing piece is 20-30 ms at a scene start at 1920x1080 on two cores). Where a run stored
    // no more than that one entry, the cache held the show already and the next run would add
    // nothing of use.
    const std::filesystem::path folder = warmupCacheFolder();
    for (int run = 1;; run++) {
        const bool ended = warmupReap(state.child, until);
        state.child = -1;
        const auto contents = warmupCacheContents(folder);
        const bool stored = folder.empty() || contents.first > state.cacheBefore.first + 1;
        if (!ended || !stored || run == WARMUP_RUNS) break;
        state.cacheBefore = contents;
        state.child = warmupSpawn(state.command);
        if (state.child <= 0) break;
    }
}

void warmupRun(const RuntimeOptions& o) {
    glutHideWindow();
    const OfflineRange range = offlineLoadShow(o);
    const int32_t startMs = range.startMs, endMs = range.endMs;
    const Sequence& root = rootSequence();
    // The first frames of every event too: a scene's first frame may draw what its later ones
    // do not (a grab, a clear of what came before).
    std::vector<int32_t> times;
    for (int32_t ms = startMs; ms <= endMs; ms += WARMUP_STEP_MS) times.push_back(ms);
    for (const SequenceEvent& e : root.events)
        for (int32_t tick : {e.start, e.start + 1}) times.push_back(clockTicksToMs(tick));
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    for (int32_t ms : times) {
        if (ms < startMs || ms > endMs) continue;
        glCacheEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 0, 0);
        audioVirtualSetTimeMs(ms);
        displayFrame();
        glCacheDisable(GL_SCISSOR_TEST);
    }
    glFinish();
    // Closed as the player closes it, so that Mesa ends its cache writes as it always does.
    glutDestroyWindow(glutGetWindow());
    glutExit();
    std::_Exit(0);
}
