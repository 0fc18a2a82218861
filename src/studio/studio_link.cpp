// Where the studio's threads and the player's main thread meet: the page's requests one way, the
// player's status the other, each behind its own lock.
#include "studio/studio_internal.h"

// Holds the one link that both sides share and passes values through it by copy, so neither side
// keeps a reference into the other's data. Requests queue up until they are taken all at once,
// while a status simply replaces the one before it. The serial rises with each replaced status,
// which lets a reader tell whether it has seen the current one.
StudioLink& studioLink() {
    static StudioLink link;
    return link;
}

void studioPushRequest(const StudioRequest& request) {
    StudioLink& l = studioLink();
    std::lock_guard<std::mutex> lock(l.requestsLock);
    // A full queue gives up its oldest request, so the latest ones survive when nobody takes them.
    if (l.requests.size() >= STUDIO_MAX_REQUESTS) l.requests.erase(l.requests.begin());
    l.requests.push_back(request);
}

std::vector<StudioRequest> studioTakeRequests() {
    StudioLink& l = studioLink();
    std::lock_guard<std::mutex> lock(l.requestsLock);
    std::vector<StudioRequest> out;
    out.swap(l.requests);
    return out;
}

void studioPublish(const StudioStatus& status) {
    StudioLink& l = studioLink();
    {
        std::lock_guard<std::mutex> lock(l.statusLock);
        const StudioStatus& s = l.status;
        // published lets the first status through even when it equals the default one. An
        // unchanged status wakes no one.
        if (s.timeMs == status.timeMs && s.paused == status.paused && s.loopStartMs == status.loopStartMs &&
            s.loopEndMs == status.loopEndMs && s.loads == status.loads && s.problem == status.problem && l.published)
            return;
        l.status = status;
        l.published = true;
        l.serial++;
    }
    // Called after the lock is released, so a woken reader does not have to wait for it.
    l.statusChanged.notify_all();
}

StudioStatus studioReadStatus(uint64_t* serial) {
    StudioLink& l = studioLink();
    std::lock_guard<std::mutex> lock(l.statusLock);
    // Read under the same lock as the status, so the two belong together.
    if (serial) *serial = l.serial;
    return l.status;
}
