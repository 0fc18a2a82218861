// Live editing, the player's side: the cache folder, inotify, and reloading the show.
#include "runtime/watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include "pack/pack.h"
#include "pack/report.h"
#include "runtime/music.h"
#include "runtime/overlay.h"
#include "runtime/runtime.h"
#include "script/script_reader.h"
#include "sequence/sequence.h"
#include "sequence/sequence_check.h"
#include "sequence/sequence_text.h"
#include "pack/text_reader.h"  // textUpper

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Editors write a file in several steps (truncate, write, rename): changes are taken once the
// folder has been quiet this long.
constexpr std::chrono::milliseconds kSettle{150};

struct WatchState {
    bool active = false;
    std::string srcDir, cacheDir;
    int inotifyFd = -1;
    std::map<int, std::string> folders;  // watch descriptor -> folder relative to srcDir ("" is the top)
    std::set<std::string> dirty;         // members whose sources changed
    Clock::time_point lastChange{};
    std::map<std::string, std::string> problems;  // member -> its first problem, while it fails
    std::vector<uint8_t> lastGoodScript;          // the joined script of the last good load
    bool haveGoodScript = false;
};
WatchState& watchState() {
    static WatchState state;
    return state;
}

// A failing script load ends in this, not in the end of the program.
struct WatchScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "\"1.2X\" is an invalid float" at a line of the joined script, as source:line:col.
void watchScriptFailure(const ScriptNumberError& error, const std::string&) {
    std::string source = "script";
    int line = error.lineNumber, column = 1;
    if (watchJoinedPlace(watchJoin(watchState().srcDir, "scripts/script.ini"), error.lineNumber, source, line)) {
        std::string message = error.what(), value;
        size_t q = message.find('"'), q2 = message.find('"', q + 1);
        if (q != std::string::npos && q2 != std::string::npos) value = message.substr(q + 1, q2 - q - 1);
        std::ifstream in(fs::path(watchState().srcDir) / source);
        std::string text;
        for (int i = 0; i < line && std::getline(in, text); i++) {
        }
        // The reader upper-cases the line, so the value is looked for without regard to case.
        auto same = [](char a, char b) { return textUpper(a) == textUpper(b); };
        auto at = std::search(text.begin(), text.end(), value.begin(), value.end(), same);
        if (!value.empty() && at != text.end()) column = int(at - text.begin()) + 1;
    }
    throw WatchScriptError(source + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + error.what());
}

std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void showProblems() {
    OverlayState& ov = overlayState();
    ov.message.clear();
    if (watchState().problems.empty()) return;
    ov.message = watchState().problems.begin()->second;
    if (watchState().problems.size() > 1) ov.message += "  (+" + std::to_string(watchState().problems.size() - 1) + " more)";
}

void problem(const std::string& member, const std::string& text) {
    std::fprintf(stderr, "tovexa: %s\n", text.c_str());
    if (!watchState().problems.count(member)) watchState().problems[member] = text;
}

// The overlay names events by their place in the text timeline.
void readEventPlaces() {
    OverlayState& ov = overlayState();
    WatchJoined joined = watchJoin(watchState().srcDir, "scripts/script.sqp");
    ov.eventPlaces.clear();
    for (int line : watchTimelineEventLines(joined.text)) {
        std::string source;
        int sourceLine = 0;
        watchJoinedPlace(joined, line, source, sourceLine);
        ov.eventPlaces.push_back(source + ":" + std::to_string(sourceLine));
    }
}

// The cache is emptied at the start; a folder without the mark is not a cache and is left alone.
constexpr const char* kCacheMark = ".tovexa-watch-cache";

bool prepareCache(const fs::path& dir) {
    std::error_code ec;
    if (fs::exists(dir, ec) && !fs::is_empty(dir, ec) && !fs::exists(dir / kCacheMark, ec)) {
        std::fprintf(stderr, "tovexa: %s: not empty and not a watch cache; choose another with --cache\n",
                     dir.c_str());
        return false;
    }
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "tovexa: %s: %s\n", dir.c_str(), ec.message().c_str());
        return false;
    }
    std::ofstream(dir / kCacheMark) << "Members built by tovexa --watch; the folder is emptied on every start.\n";
    return true;
}

bool buildMember(const std::string& member) {
    std::vector<std::string> problems;
    bool ok = watchBuildMember(watchState().srcDir, member, watchState().cacheDir, problems);
    watchState().problems.erase(member);
    for (const std::string& p : problems) problem(member, p);
    return ok;
}

// The loaders name the joined script and its line; the author edits the section file. While the
// script in the cache is the one joined from the sources, its reports name the source and line.
void placeScriptReports(const fs::path& script) {
    WatchJoined joined = watchJoin(watchState().srcDir, "scripts/script.ini");
    const std::vector<uint8_t> loaded = readBytes(script);
    if (joined.parts.empty() || !std::equal(loaded.begin(), loaded.end(), joined.text.begin(), joined.text.end())) {
        reportState().placer = nullptr;
        return;
    }
    reportState().placer = [joined = std::move(joined)](ReportEntry& e) {
        std::string source;
        int line = 0;
        if (e.file == SCRIPT_FILE && e.line > 0 && watchJoinedPlace(joined, e.line, source, line)) {
            e.file = source;
            e.line = line;
        }
    };
}

// Loads (or reloads) the show. A script that fails to load is put back to the last good one
// (or, the first time, to the archive's), and the show loads again from there.
void loadGuarded(bool reload) {
    const std::string scriptMember = "scripts/script.ini";
    fs::path script = fs::path(watchState().cacheDir) / scriptMember;
    reportReset();
    placeScriptReports(script);
    watchState().problems.erase("load");
    try {
        reload ? runtimeReloadShow() : runtimeLoadShow();
        watchState().lastGoodScript = readBytes(script);
        std::error_code ec;
        watchState().haveGoodScript = fs::exists(script, ec);
        // What the loaders reported as errors (they are on standard error already) goes over
        // the picture too; the show loaded what it could.
        for (const ReportEntry& e : reportState().entries)
            if (e.level == ReportLevel::Error && !watchState().problems.count("load")) watchState().problems["load"] = reportFormat(e);
        return;
    } catch (const WatchScriptError& e) {
        overlayState().loadingHidden = false;
        packReleaseLoadArea();  // slots a loader had open when the error came
        problem(scriptMember, e.what());
    }
    std::error_code ec;
    if (watchState().haveGoodScript)
        writeBytes(script, watchState().lastGoodScript);
    else
        fs::remove(script, ec);
    placeScriptReports(script);
    // The last good script loaded before; should it fail now, the program ends as it always would.
    scriptSetFailureHandler(nullptr);
    runtimeReloadShow();
    scriptSetFailureHandler(watchScriptFailure);
}

void addFolder(const std::string& relative) {
    fs::path path = relative.empty() ? fs::path(watchState().srcDir) : fs::path(watchState().srcDir) / relative;
    int wd = inotify_add_watch(watchState().inotifyFd, path.c_str(),
                               IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE);
    if (wd >= 0) watchState().folders[wd] = relative;
}

void takeEvents() {
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        ssize_t n = read(watchState().inotifyFd, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            auto folder = watchState().folders.find(e->wd);
            if (folder == watchState().folders.end() || e->len == 0) continue;
            std::string name = e->name;
            if (folder->second.empty()) {
                // A new folder at the top is watched from now on; its files count at once.
                if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) {
                    addFolder(name);
                    for (const std::string& m : watchMembers(watchState().srcDir)) watchState().dirty.insert(m);
                    watchState().lastChange = Clock::now();
                }
                continue;
            }
            std::string member = watchMemberOf(folder->second + "/" + name);
            if (member.empty()) continue;
            watchState().dirty.insert(member);
            watchState().lastChange = Clock::now();
        }
    }
}

// The soundtrack: in the source folder, its music/ folder, or the data folder.
fs::path findSoundtrack(const fs::path& src, const fs::path& data) {
    std::error_code ec;
    for (const fs::path& p : {src / MUSIC_FILE, src / "music" / MUSIC_FILE, data / MUSIC_FILE})
        if (fs::is_regular_file(p, ec)) return fs::absolute(p, ec);
    return {};
}

}  // namespace

bool watchStart(const std::string& srcDir, const std::string& cacheDir, const std::string& dataDir) {
    std::error_code ec;
    if (!fs::is_directory(srcDir, ec)) {
        std::fprintf(stderr, "tovexa: --watch %s: not a folder\n", srcDir.c_str());
        return false;
    }
    watchState() = WatchState{};
    watchState().srcDir = fs::absolute(srcDir).lexically_normal().string();
    watchState().cacheDir = fs::absolute(cacheDir).lexically_normal().string();
    if (!prepareCache(watchState().cacheDir)) return false;
    for (const std::string& m : watchMembers(watchState().srcDir)) buildMember(m);
    fs::path music = findSoundtrack(watchState().srcDir, fs::absolute(dataDir));
    fs::path link = fs::path(watchState().cacheDir) / MUSIC_FILE;
    fs::remove(link, ec);
    if (!music.empty()) fs::create_symlink(music, link, ec);
    fs::path archive = fs::absolute(fs::path(dataDir) / "343.dat");
    if (chdir(watchState().cacheDir.c_str()) != 0) {
        std::fprintf(stderr, "tovexa: %s: cannot work there\n", watchState().cacheDir.c_str());
        return false;
    }
    // The archive's members stand in for everything the folder does not make.
    if (fs::is_regular_file(archive, ec)) packOpenArchive(archive.string());
    watchState().inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watchState().inotifyFd < 0) {
        std::fprintf(stderr, "tovexa: cannot watch %s for changes\n", watchState().srcDir.c_str());
        return false;
    }
    addFolder("");
    for (const fs::path& d : watchListFolder(watchState().srcDir, true)) addFolder(d.filename().string());
    readEventPlaces();
    showProblems();
    scriptSetFailureHandler(watchScriptFailure);
    watchState().active = true;
    std::fprintf(stderr, "tovexa: watching %s for changes\n", watchState().srcDir.c_str());
    return true;
}

bool watchActive() { return watchState().active; }
std::string watchSourceDir() { return watchState().active ? watchState().srcDir : std::string(); }

bool watchCheckTimelineNames(const SequenceCheckNames& names) {
    if (!watchState().active) return false;
    const WatchJoined joined = watchJoin(watchState().srcDir, "scripts/script.sqp");
    SeqFile file;
    SeqTextError error;
    SeqTextLines lines;
    if (!seqTextParse(joined.text, file, error, &lines) || lines.size() != rootSequence().events.size()) return false;
    // Reported at the joined text's lines, then moved to their sources before they are shown.
    ReportState& reports = reportState();
    const size_t first = reports.entries.size();
    const bool echo = reports.toStandardError;
    reports.toStandardError = false;
    sequenceCheck(rootSequence(), "timeline", names, &lines, SequenceCheckScope::Names);
    reports.toStandardError = echo;
    for (size_t i = first; i < reports.entries.size(); i++) {
        ReportEntry& e = reports.entries[i];
        watchJoinedPlace(joined, e.line, e.file, e.line);
        if (echo) std::fprintf(stderr, "%s\n", reportFormat(e).c_str());
    }
    return true;
}

void watchLoadShow() {
    loadGuarded(false);
    showProblems();
}

void watchRebuild(const std::vector<std::string>& members) {
    bool built = false, timeline = false;
    for (const std::string& m : members) {
        bool ok = buildMember(m);
        built = built || ok;
        timeline = timeline || (ok && m == "scripts/script.sqp");
    }
    if (built) {
        loadGuarded(true);
        if (timeline) readEventPlaces();
        std::fprintf(stderr, "tovexa: reloaded at %.2f s\n", musicTimeMs() / 1000.0);
    }
    showProblems();
}

void watchPoll() {
    if (!watchState().active) return;
    takeEvents();
    if (watchState().dirty.empty() || Clock::now() - watchState().lastChange < kSettle) return;
    std::vector<std::string> members(watchState().dirty.begin(), watchState().dirty.end());
    watchState().dirty.clear();
    watchRebuild(members);
}
