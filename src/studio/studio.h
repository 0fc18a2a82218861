#pragma once
// The studio: a page on 127.0.0.1, beside a show played from its source folder, that shows the
// timeline live and edits it. The page's address carries a random token that every request
// must give; the server reads and writes only the timeline's files inside the source folder.
//
// It runs on threads of its own and meets the player's main thread at two points only: the
// player takes the page's requests (seek, pause, loop) with studioTakeRequests and hands over
// what the page shows of the player (time, pause, loop, reload problems) with studioPublish,
// both once a frame. Edits go into the source files; the player's watch reloads them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "studio/studio_timeline.h"  // StudioJoinedTimeline

struct StudioSetup {
    std::string srcDir;
    int port = 0;           // 0: any free port
    std::string musicPath;  // the soundtrack, for its loudness; may be empty
    // The timeline's parts joined as the player joins them. Called on the studio's threads, so it
    // may only read files.
    std::function<StudioJoinedTimeline()> joinTimeline;
};

// Starts serving; url is the page's address with its token. False with error when the port
// cannot be had.
bool studioStart(const StudioSetup& setup, std::string& url, std::string& error);
// Ends the page's streams and the server, and waits for its threads.
void studioStop();
bool studioRunning();

enum class StudioRequestKind { Seek, Pause, Resume, Loop, ClearLoop };
struct StudioRequest {
    StudioRequestKind kind = StudioRequestKind::Seek;
    int32_t ms = 0, endMs = 0;  // Seek: ms; Loop: ms ... endMs
};
// The requests the page made since the last call, oldest first.
std::vector<StudioRequest> studioTakeRequests();

struct StudioStatus {
    int32_t timeMs = 0;
    bool paused = false;
    int32_t loopStartMs = -1, loopEndMs = -1;  // -1: not set
    int32_t loads = 0;    // shows loaded so far: a new number is a reload
    std::string problem;  // what the overlay shows of the last build or load, empty when none
};
void studioPublish(const StudioStatus& status);
// The request queue's bound: a page that floods it loses its oldest requests.
constexpr size_t STUDIO_MAX_REQUESTS = 64;
// Named here so the player and the tests can wait for what the page asked (a server thread puts
// it, the main thread takes it).
void studioPushRequest(const StudioRequest& request);
