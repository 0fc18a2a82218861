#pragma once
// What the studio's files share: the meeting point with the player, and the page's files.
#include <condition_variable>
#include <mutex>
#include <string_view>

#include "studio/studio.h"

struct StudioLink {
    std::mutex requestsLock;
    std::vector<StudioRequest> requests;
    std::mutex statusLock;
    std::condition_variable statusChanged;
    StudioStatus status;
    bool published = false;
    uint64_t serial = 0;  // counts changes of status
};
StudioLink& studioLink();
StudioStatus studioReadStatus(uint64_t* serial);

// A file of the page, built into the program from src/studio/page; empty for other names.
struct StudioPageFile {
    std::string_view bytes;
    const char* type = "";
};
StudioPageFile studioPageFile(std::string_view name);
