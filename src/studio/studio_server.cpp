// The studio's HTTP server: the page, its model of the timeline, the player's status as a stream
// of server-sent events, and the requests that seek, pause, loop and edit.
#include <httplib.h>          // the server
#include <nlohmann/json.hpp>  // requests and answers

#include <atomic>
#include <filesystem>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/audio.h"  // the soundtrack's loudness
#include "studio/studio_access.h"
#include "studio/studio_cameras.h"
#include "studio/studio_internal.h"

using nlohmann::json;

namespace {

// A request body holds a few changes; nothing the page sends comes near this.
constexpr size_t kMaxBody = 64 * 1024;
// Limits the changes of an edit and the replacements of an undo alike. The message in serveEdit
// spells the number out.
constexpr size_t kMaxChanges = 64;
// Each status stream holds one of the server's threads for as long as the page is open.
constexpr int kMaxStreams = 4;
// Four threads stay free for other requests even when every stream is taken.
constexpr size_t kThreads = kMaxStreams + 4;
constexpr int kLoudnessWindowMs = 50;
constexpr std::chrono::milliseconds kStreamStep{30};
// A scene description larger than this is not one the page shows (the largest are a few KiB).
constexpr uintmax_t kMaxSceneBytes = 4 << 20;

// What the server's threads share. The setup, token and port are filled in before the listening
// thread starts and are read without a lock from then on; the atomics and editLock cover what
// changes while it runs. The loudness is made once per process, so a later start with other music
// would still answer with the first.
struct StudioState {
    StudioSetup setup;
    std::string token;
    int port = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<int> streams{0};
    std::mutex editLock;  // one edit at a time, from reading the file to renaming the new one
    std::once_flag loudnessOnce;
    std::string loudness;  // JSON, made on the first request
};
StudioState& studioState() {
    static StudioState state;
    return state;
}

// Bytes that are not valid UTF-8, as a source file may hold, are replaced in the answer; the
// default handler would throw on them.
std::string dumpJson(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(dumpJson(body), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& message) { answer(res, status, {{"error", message}}); }

// Each part's file as read now, with its version; empty for a part outside the source folder.
std::vector<std::string> partVersions(const StudioJoinedTimeline& joined) {
    // One entry for each part, in the same order, so a part that cannot be read gets an empty
    // string rather than being skipped.
    std::vector<std::string> versions;
    for (const StudioPart& p : joined.parts) {
        std::string path, error, text;
        // The file must still match its stretch of the joined text. Otherwise the version would
        // vouch for contents the model was not made from.
        bool readable = studioSourcePath(studioState().setup.srcDir, p.source, path, error) && studioReadFile(path, text) &&
                        joined.text.compare(studioPartOffset(joined, p), text.size(), text) == 0;
        versions.push_back(readable ? studioVersion(text) : std::string());
    }
    return versions;
}

json statusJson(const StudioStatus& s) {
    json j = {{"timeMs", s.timeMs}, {"paused", s.paused}, {"loads", s.loads}, {"problem", s.problem}};
    // The loop is null unless it starts at 0 or later and ends after its start: 2000 and 6000 give
    // [2000, 6000], while -1 and -1 give null.
    j["loop"] = s.loopStartMs >= 0 && s.loopEndMs > s.loopStartMs ? json::array({s.loopStartMs, s.loopEndMs}) : json();
    return j;
}

void servePage(const httplib::Request& req, httplib::Response& res) {
    std::string name = req.path == "/" ? "index.html" : req.path.substr(1);
    StudioPageFile f = studioPageFile(name);
    if (f.bytes.empty()) return refuse(res, 404, "no such page");
    // A copy, because the page's bytes are a read-only view and the token has to be written into
    // them.
    std::string body(f.bytes);
    // The page's own links carry the token, since every request must.
    for (size_t at; (at = body.find("@TOKEN@")) != std::string::npos;) body.replace(at, 7, studioState().token);
    res.set_content(body, f.type);
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// A scene description of the source folder: models/NAME.scene, in any case.
bool sceneSource(const std::string& relative) {
    std::string lower = lowerAscii(relative);
    // "models/" has 7 characters and ".scene" 6, so a length above 13 means the name between them
    // is not empty. A further slash would be a subfolder and is refused.
    return lower.rfind("models/", 0) == 0 && lower.find('/', 7) == std::string::npos && lower.size() > 13 &&
           lower.compare(lower.size() - 6, 6, ".scene") == 0;
}

// The camera tracks of every scene description, with the scene name the player gives the
// scene the script makes from it (MODELS\NAME.3DS), which SCENE3D commands match.
json cameraModel() {
    namespace fs = std::filesystem;
    json out = json::array();
    const std::string& src = studioState().setup.srcDir;
    std::error_code ec;
    std::vector<std::string> sources;
    // With an error code, a folder that cannot be opened gives no entries instead of an exception,
    // and the model simply has no cameras.
    for (const fs::directory_entry& d : fs::directory_iterator(src, ec)) {
        if (!d.is_directory(ec) || lowerAscii(d.path().filename().string()) != "models") continue;
        for (const fs::directory_entry& f : fs::directory_iterator(d.path(), ec)) {
            // Built from the names as they stand on disk, since the folder was matched in any case
            // but the file must be opened by its real name.
            std::string relative = d.path().filename().string() + "/" + f.path().filename().string();
            if (sceneSource(relative) && f.is_regular_file(ec) && f.file_size(ec) <= kMaxSceneBytes) sources.push_back(relative);
        }
    }
    // A directory lists its files in no fixed order; sorting keeps the tracks in the same order
    // from one request to the next.
    std::sort(sources.begin(), sources.end());
    for (const std::string& relative : sources) {
        std::string path, error, text;
        // A file that cannot be read is passed over, so the other scenes still reach the page.
        if (!studioSourcePath(src, relative, path, error) || !studioReadFile(path, text)) continue;
        std::string scene = std::filesystem::path(relative).stem().string();
        for (char& c : scene)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        for (const StudioCameraTrack& t : studioCameraTracks(text)) {
            json keys = json::array();
            for (const StudioCameraKey& k : t.keys) keys.push_back({{"frame", k.frame}, {"kinds", k.kinds}});
            // Each track carries its file's version, which the page sends back to serveCamera to
            // move a key. models/hall.scene gets the scene name MODELS\HALL.3DS.
            out.push_back({{"source", relative}, {"version", studioVersion(text)}, {"camera", t.camera},
                           {"scene", "MODELS\\" + scene + ".3DS"}, {"keys", keys}});
        }
    }
    return out;
}

void serveModel(const httplib::Request&, httplib::Response& res) {
    // Joined once, so the model and the versions speak of the same text. A file saved in between
    // no longer matches and gets an empty version.
    StudioJoinedTimeline joined = studioState().setup.joinTimeline();
    json model = json::parse(studioTimelineModel(joined, partVersions(joined)), nullptr, false);
    model["cameras"] = cameraModel();
    res.set_content(dumpJson(model), "application/json");
}

void serveLoudness(const httplib::Request&, httplib::Response& res) {
    StudioState& st = studioState();
    // Requests that arrive while the first is measuring wait here for its result.
    std::call_once(st.loudnessOnce, [&st] {
        std::vector<float> levels;
        json j = {{"windowMs", kLoudnessWindowMs}, {"levels", json::array()}};
        // Without music, or when it cannot be measured, the list stays empty and that answer is
        // kept. Levels are rounded to tenths to keep the JSON short: -23.46 is sent as -23.5.
        if (!st.setup.musicPath.empty() && audioLoudness(st.setup.musicPath, kLoudnessWindowMs, levels))
            for (float l : levels) j["levels"].push_back(std::round(double(l) * 10) / 10);
        st.loudness = dumpJson(j);
    });
    res.set_content(st.loudness, "application/json");
}

// The player's status whenever it changes (and once a second when it does not, so that a page
// notices a stream that died), until the page goes or the studio stops.
void serveStream(const httplib::Request&, httplib::Response& res) {
    StudioState& st = studioState();
    // Counting first and comparing the result means that two pages arriving together cannot both
    // take the last place. A refused page gives its count back.
    if (++st.streams > kMaxStreams) {
        st.streams--;
        return refuse(res, 503, "too many pages are open on the studio");
    }
    res.set_header("Cache-Control", "no-store");
    // The first function runs after this handler has returned, hence the fetch of the state inside
    // it. The second runs when the response is finished with, however it ended, and frees the
    // stream's place.
    res.set_chunked_content_provider(
        "text/event-stream",
        [](size_t, httplib::DataSink& sink) {
            StudioState& st = studioState();
            StudioLink& link = studioLink();
            // A serial that counting up from 0 does not reach in practice, so the first pass sends
            // the status at once.
            uint64_t sent = ~uint64_t(0);
            auto lastSend = std::chrono::steady_clock::now() - std::chrono::seconds(2);
            while (!st.stopping) {
                uint64_t serial = 0;
                StudioStatus s = studioReadStatus(&serial);
                auto now = std::chrono::steady_clock::now();
                if (serial != sent || now - lastSend > std::chrono::seconds(1)) {
                    std::string event = "data: " + dumpJson(statusJson(s)) + "\n\n";
                    // A failed write means the page has gone; returning false ends the stream.
                    if (!sink.write(event.data(), event.size())) return false;
                    sent = serial;
                    lastSend = now;
                }
                // The player publishes every frame; the page needs no more than this.
                std::this_thread::sleep_for(kStreamStep);
                // The sleep above is done without the lock, so the player can go on publishing. A
                // change made meanwhile is not lost, because the predicate is tested before any
                // waiting. The 100 ms limit also brings the loop round for the once-a-second
                // message and for a stop whose wake-up fell just before the wait.
                std::unique_lock<std::mutex> lock(link.statusLock);
                link.statusChanged.wait_for(lock, std::chrono::milliseconds(100), [&] { return link.serial != sent || st.stopping; });
            }
            // Ends the chunked answer properly when the studio stops.
            sink.done();
            return true;
        },
        [](bool) { studioState().streams--; });
}

// One body may carry a seek, a pause and a loop, which are queued in that order. The answer says
// that they were queued, not that the player has acted on them.
void serveControl(const httplib::Request& req, httplib::Response& res) {
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object()) return refuse(res, 400, "expected a JSON object");
    // Clamped while still a double, since a number outside the range of int32_t cannot be cast to
    // it: -5 becomes 0 and 2e12 becomes 1000000000.
    auto ms = [](const json& v) { return int32_t(std::clamp<double>(v.get<double>(), 0, 1e9)); };
    if (body.contains("seek") && body["seek"].is_number()) studioPushRequest({StudioRequestKind::Seek, ms(body["seek"]), 0});
    if (body.contains("pause") && body["pause"].is_boolean())
        studioPushRequest({body["pause"].get<bool>() ? StudioRequestKind::Pause : StudioRequestKind::Resume, 0, 0});
    if (body.contains("loop")) {
        const json& l = body["loop"];
        if (l.is_null()) studioPushRequest({StudioRequestKind::ClearLoop, 0, 0});
        else if (l.is_array() && l.size() == 2 && l[0].is_number() && l[1].is_number())
            studioPushRequest({StudioRequestKind::Loop, ms(l[0]), ms(l[1])});
        else return refuse(res, 400, "loop: expected [startMs, endMs] or null");
    }
    answer(res, 200, {{"ok", true}});
}

// The same shape serveReplace reads, so the page can send an undo list back as it got it.
json replacementsJson(const std::vector<StudioReplacement>& reps) {
    json out = json::array();
    for (const StudioReplacement& r : reps) out.push_back({{"offset", r.offset}, {"before", r.before}, {"after", r.after}});
    return out;
}

// Reads the part's file, checks it is what the page read (version) and what the timeline was
// joined from, applies the replacements and writes it. The answer says what was done and how
// to undo it, or why nothing was written.
void writeEdit(const std::string& source, const std::string& version, const std::vector<StudioReplacement>& reps,
               const StudioJoinedTimeline* joined, httplib::Response& res) {
    // The caller holds editLock, so no other request writes between the reading here and the
    // rename.
    StudioState& st = studioState();
    std::string path, error, text;
    if (!studioSourcePath(st.setup.srcDir, source, path, error)) return refuse(res, 403, error);
    if (!studioReadFile(path, text)) return refuse(res, 500, source + ": cannot read the file");
    bool same = studioVersion(text) == version;
    if (same && joined) {
        // Starts again from false, so that a source which is no part of the timeline is not
        // written. The plan's offsets hold only if the file equals its stretch of the joined text.
        same = false;
        for (const StudioPart& p : joined->parts)
            if (p.source == source) same = joined->text.compare(studioPartOffset(*joined, p), text.size(), text) == 0;
    }
    const std::string changed = source + " changed on disk since the page read it; nothing was written, and the page reads it again";
    if (!same) return answer(res, 409, {{"error", changed}, {"changed", true}});
    std::vector<StudioReplacement> applied;
    // text is changed in place, and only when every replacement fits. applied then holds them in
    // order of offset, as studioInverse requires.
    if (!studioApply(text, reps, error, &applied)) return answer(res, 409, {{"error", source + ": " + error}, {"changed", true}});
    // The file is read and compared once more in there, which catches a save made since the
    // reading above.
    switch (studioWriteChecked(path, version, text, error)) {
    case StudioWriteResult::Changed: return answer(res, 409, {{"error", changed}, {"changed", true}});
    case StudioWriteResult::Failed: return refuse(res, 500, error);
    case StudioWriteResult::Written: break;
    }
    // The version is that of the new text, and the undo's offsets count in it, so the page can
    // send both back together. Undoing an undo works the same way.
    answer(res, 200, {{"ok", true}, {"source", source}, {"version", studioVersion(text)},
                      {"applied", replacementsJson(applied)}, {"undo", replacementsJson(studioInverse(applied))}});
}

// Checks the form of the request, plans the changes against a freshly joined timeline and leaves
// the writing to writeEdit. What the page sees decides nothing but the version: the places are
// found anew from the event, command, param and key numbers.
void serveEdit(const httplib::Request& req, httplib::Response& res) {
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("changes") || !body["changes"].is_array() || !body.contains("versions") ||
        !body["versions"].is_object())
        return refuse(res, 400, "expected {\"versions\": {...}, \"changes\": [...]}");
    if (body["changes"].empty() || body["changes"].size() > kMaxChanges) return refuse(res, 400, "expected 1 to 64 changes");
    std::vector<StudioChange> changes;
    for (const json& c : body["changes"]) {
        StudioChange ch;
        // A missing field reads as null here and fails the type test, so the reads below find what
        // they expect.
        if (!c.is_object() || !c.value("text", json()).is_string() || !c.value("what", json()).is_string() ||
            !c.value("event", json()).is_number_integer())
            return refuse(res, 400, "a change needs event, what and text");
        ch.event = c["event"].get<int>();
        ch.what = c["what"].get<std::string>();
        ch.text = c["text"].get<std::string>();
        // A start or a length needs none of these three. For a key, a -1 left by a missing one is
        // refused in planning.
        ch.command = c.value("command", -1);
        ch.param = c.value("param", -1);
        ch.key = c.value("key", -1);
        changes.push_back(ch);
    }
    StudioState& st = studioState();
    // Taken before the timeline is joined, so the plan is not made from a text that another edit
    // is about to replace.
    std::lock_guard<std::mutex> lock(st.editLock);
    StudioJoinedTimeline joined = st.setup.joinTimeline();
    std::vector<StudioFileEdit> edits;
    std::string error;
    if (!studioPlanChanges(joined, changes, edits, error)) return refuse(res, 422, error);
    // A rename replaces one file; changes to two could not be made, or undone, as one step.
    if (edits.size() != 1) return refuse(res, 422, "one edit changes one file");
    const json& versions = body["versions"];
    const std::string& source = edits[0].source;
    // The page names the version of each file it has read. An empty one, sent for a part that did
    // not match, equals no real version and ends as a conflict in writeEdit.
    if (!versions.contains(source) || !versions[source].is_string())
        return answer(res, 409, {{"error", source + ": the page has not read this file"}, {"changed", true}});
    writeEdit(source, versions[source].get<std::string>(), edits[0].replacements, &joined, res);
}

// A camera's key moved to another frame: every line of that camera with a key at the frame.
void serveCamera(const httplib::Request& req, httplib::Response& res) {
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("source", json()).is_string() || !body.value("version", json()).is_string() ||
        !body.value("camera", json()).is_string() || !body.value("frame", json()).is_number_integer() ||
        !body.value("to", json()).is_number_integer())
        return refuse(res, 400, "expected {\"source\", \"version\", \"camera\", \"frame\", \"to\"}");
    const std::string source = body["source"].get<std::string>();
    // Tested before any path is built, so this request reaches scene descriptions only and not the
    // timeline's parts.
    if (!sceneSource(source)) return refuse(res, 403, source + ": not a scene description (models/NAME.scene)");
    const int to = body["to"].get<int>();
    if (to < 0 || to > 100000000) return refuse(res, 422, "a frame is from 0 to 100000000");
    // Held from the reading to the write, so the offsets planned below belong to the text
    // writeEdit finds, unless another program saves the file.
    std::lock_guard<std::mutex> lock(studioState().editLock);
    std::string path, error, text;
    if (!studioSourcePath(studioState().setup.srcDir, source, path, error)) return refuse(res, 403, error);
    if (!studioReadFile(path, text)) return refuse(res, 500, source + ": cannot read the file");
    std::vector<StudioReplacement> reps;
    if (!studioPlanCameraMove(text, body["camera"].get<std::string>(), body["frame"].get<int>(), to, reps, error))
        return refuse(res, 422, error);
    // There is no joined text to compare for a scene. The page's version is compared in writeEdit,
    // so a move planned on a newer file than the page saw is still turned down.
    writeEdit(source, body["version"].get<std::string>(), reps, nullptr, res);
}

// Undo and redo: replacements the page got back from an edit, put in only where the file is
// still the version that edit wrote.
void serveReplace(const httplib::Request& req, httplib::Response& res) {
    json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.value("source", json()).is_string() || !body.value("version", json()).is_string() ||
        !body.value("replacements", json()).is_array() || body["replacements"].empty() ||
        body["replacements"].size() > kMaxChanges)
        return refuse(res, 400, "expected {\"source\", \"version\", \"replacements\": [...]}");
    std::vector<StudioReplacement> reps;
    for (const json& r : body["replacements"]) {
        // An unsigned number rules out negative and fractional offsets.
        if (!r.is_object() || !r.value("offset", json()).is_number_unsigned() || !r.value("before", json()).is_string() ||
            !r.value("after", json()).is_string())
            return refuse(res, 400, "a replacement needs offset, before and after");
        StudioReplacement rep{r["offset"].get<size_t>(), r["before"].get<std::string>(), r["after"].get<std::string>()};
        // Both sides must look like a value, so this way in cannot add or remove lines or words of
        // a source. "12" for "4beats" passes; "12" for an empty text does not.
        auto value = [](const std::string& t) { return studioNumberText(t) || studioBarBeatText(t) || studioBeatsText(t); };
        if (!value(rep.before) || !value(rep.after)) return refuse(res, 422, "the studio only puts numbers in place of numbers");
        reps.push_back(rep);
    }
    // Only the files the page edits: the timeline's parts and the scene descriptions.
    const std::string source = body["source"].get<std::string>();
    // The name must fit the scene pattern or equal that of a part of the timeline as it is joined
    // now.
    bool editable = sceneSource(source);
    for (const StudioPart& p : studioState().setup.joinTimeline().parts) editable = editable || p.source == source;
    if (!editable) return refuse(res, 403, source + ": not a file the studio edits");
    std::lock_guard<std::mutex> lock(studioState().editLock);
    // No joined text is passed, so the version and the before texts decide alone whether the undo
    // still fits.
    writeEdit(source, body["version"].get<std::string>(), reps, nullptr, res);
}

// Every request: the loopback name with our port (another site's page reaching the port through a
// name of its own is refused), the token, and for changes, no other site as the origin.
httplib::Server::HandlerResponse checkRequest(const httplib::Request& req, httplib::Response& res) {
    // Runs before routing, so it covers the page's files as well as the API. Handled ends the
    // request with the refusal already set; Unhandled lets it go on to its route.
    const StudioState& st = studioState();
    if (!studioHostAllowed(req.get_header_value("Host"), st.port)) {
        refuse(res, 403, "the studio answers on 127.0.0.1 only");
        return httplib::Server::HandlerResponse::Handled;
    }
    if (!studioTokenMatches(req.get_param_value("token"), st.token)) {
        refuse(res, 403, "this address lacks the studio's token; use the one the player printed");
        return httplib::Server::HandlerResponse::Handled;
    }
    std::string origin = req.get_header_value("Origin");
    // Both spellings of the loopback address count as our own page. A request without an Origin is
    // let through, as it has already shown the token.
    if (req.method == "POST" && !origin.empty() && origin != "http://127.0.0.1:" + std::to_string(st.port) &&
        origin != "http://localhost:" + std::to_string(st.port)) {
        refuse(res, 403, "requests from other sites are refused");
        return httplib::Server::HandlerResponse::Handled;
    }
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    // The token is part of the page's address, and this keeps the browser from passing that
    // address on as a referrer.
    res.set_header("Referrer-Policy", "no-referrer");
    // Scripts, styles and requests may only come from or go to this server. Inline scripts and
    // styles are blocked too, so the page has to keep them in its own files.
    res.set_header("Content-Security-Policy", "default-src 'self'; style-src 'self'; script-src 'self'");
    return httplib::Server::HandlerResponse::Unhandled;
}

}  // namespace

// Everything the handlers read is in place before the listening thread starts. A failed start
// leaves st.server empty, so studioRunning stays false and another attempt is possible.
bool studioStart(const StudioSetup& setup, std::string& url, std::string& error) {
    StudioState& st = studioState();
    if (st.server) {
        error = "the studio is already running";
        return false;
    }
    st.setup = setup;
    st.token = studioNewToken();
    // Still true after an earlier stop, which would end each new status stream at once.
    st.stopping = false;
    if (st.token.empty()) {
        error = "cannot read the system's random source for the studio's token";
        return false;
    }
    // Kept in a local until the port is bound; the early return below then simply destroys it.
    auto server = std::make_unique<httplib::Server>();
    // The server takes ownership of the pool and deletes it.
    server->new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server->set_payload_max_length(kMaxBody);
    // In seconds. A slow or idle connection holds one of the few threads, so it is let go soon.
    server->set_read_timeout(5);
    server->set_write_timeout(5);
    server->set_keep_alive_timeout(2);
    server->set_pre_routing_handler(checkRequest);
    // Reached, for example, when a field has a type its reader cannot convert, such as a command
    // sent as a string, since the JSON library throws then.
    server->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        refuse(res, 500, "the studio could not answer that request");
    });
    // Only these paths lead to servePage; other names find no route.
    for (const char* page : {"/", "/index.html", "/studio.js", "/studio.css"}) server->Get(page, servePage);
    server->Get("/api/model", serveModel);
    server->Get("/api/loudness", serveLoudness);
    server->Get("/api/status", [](const httplib::Request&, httplib::Response& res) {
        answer(res, 200, statusJson(studioReadStatus(nullptr)));
    });
    server->Get("/api/status/stream", serveStream);
    server->Post("/api/control", serveControl);
    server->Post("/api/edit", serveEdit);
    server->Post("/api/replace", serveReplace);
    server->Post("/api/camera", serveCamera);
    // Loopback only, never another interface.
    int port = setup.port > 0 ? (server->bind_to_port("127.0.0.1", setup.port) ? setup.port : -1)
                              : server->bind_to_any_port("127.0.0.1");
    // Either way of binding gives -1 on failure. A port of 0 or less in the setup asks for any
    // free one.
    if (port <= 0) {
        error = "cannot serve the studio on 127.0.0.1:" + std::to_string(setup.port) + " (the port is taken or not allowed)";
        return false;
    }
    st.port = port;
    // Stored before the thread starts, because the thread fetches the server from the state.
    st.server = std::move(server);
    st.thread = std::thread([] { studioState().server->listen_after_bind(); });
    // Uses the port actually bound, which differs from the setup's when any free one was asked
    // for.
    url = "http://127.0.0.1:" + std::to_string(port) + "/?token=" + st.token;
    return true;
}

bool studioRunning() { return studioState().server != nullptr; }

// The order matters. Open streams must see stopping and return, or the listening thread would go
// on waiting for the threads they hold; the server is destroyed only after that thread has been
// joined. A call from one of the server's own threads would wait for itself. Calling it when
// nothing runs does nothing.
void studioStop() {
    StudioState& st = studioState();
    if (!st.server) return;
    st.stopping = true;
    studioLink().statusChanged.notify_all();
    st.server->stop();
    if (st.thread.joinable()) st.thread.join();
    st.server.reset();
}
