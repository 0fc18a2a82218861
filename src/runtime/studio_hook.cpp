// The studio page's requests applied on the main thread, and the status it shows.
#include "runtime/studio_hook.h"

#include <cstdio>
#include <filesystem>

#include "runtime/music.h"     // the soundtrack's name
#include "runtime/overlay.h"   // the message over the picture
#include "runtime/playback.h"  // seek, pause, loop
#include "runtime/runtime.h"
#include "runtime/watch.h"     // the timeline's parts
#include "studio/studio.h"

bool runtimeStudioStart(const std::string& srcDir, int port) {
    StudioSetup setup;
    setup.srcDir = std::filesystem::absolute(srcDir).lexically_normal().string();
    setup.port = port;
    // The watch linked the soundtrack into the folder it made the working one.
    std::error_code ec;
    if (std::filesystem::exists(MUSIC_FILE, ec)) setup.musicPath = std::filesystem::absolute(MUSIC_FILE).string();
    setup.joinTimeline = [src = setup.srcDir] {
        WatchJoined joined = watchJoin(src, "scripts/script.sqp");
        StudioJoinedTimeline out{std::move(joined.text), {}};
        for (const WatchJoinedPart& p : joined.parts) out.parts.push_back({p.source, p.firstLine, p.lines});
        return out;
    };
    std::string url, error;
    if (!studioStart(setup, url, error)) {
        std::fprintf(stderr, "tovexa: --studio: %s\n", error.c_str());
        return false;
    }
    platformAtExit(studioStop);
    std::fprintf(stderr, "tovexa: studio page at %s\n", url.c_str());
    return true;
}

void runtimeStudioFrame() {
    if (!studioRunning()) return;
    PlaybackState& pb = playbackState();
    for (const StudioRequest& r : studioTakeRequests()) {
        switch (r.kind) {
        case StudioRequestKind::Seek: playbackSeekToMs(r.ms); break;
        case StudioRequestKind::Pause: if (!pb.paused) playbackTogglePause(); break;
        case StudioRequestKind::Resume: if (pb.paused) playbackTogglePause(); break;
        case StudioRequestKind::Loop:
            playbackMarkLoopStart(r.ms);
            playbackMarkLoopEnd(r.endMs);
            break;
        case StudioRequestKind::ClearLoop: playbackClearLoop(); break;
        }
    }
    const RuntimeState& rt = runtimeState();
    studioPublish({rt.frameTimeMs, pb.paused, pb.loopStartMs, pb.loopEndMs, rt.showLoads, overlayState().message});
}
