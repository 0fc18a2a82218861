// The music layer over the platform's audio stream.
#include "runtime/music.h"

#include <chrono>
#include <string>

#include "platform/audio.h"
#include "platform/message_box.h"
#include "runtime/clock.h"
#include "runtime/runtime.h"

namespace {
struct MusicState {
    int32_t channel = -1;
};
MusicState& musicState() {
    static MusicState state;
    return state;
}

constexpr const char* MUSIC_CAPTION = "FMOD Error";
constexpr double MUSIC_WAIT_SECONDS = 5.0;
}  // namespace

// One box per failure: the program's text, then the library's reason when there is one.
[[noreturn]] static void musicFail(const std::string& text, bool close, const std::string& reason = "") {
    messageBox(reason.empty() ? text : text + "\r" + reason, MUSIC_CAPTION);
    if (close) audioClose();
    platformExit(1);
}

void musicInit(AudioOutput output) {
    std::string error;
    if (!audioInit(output, &error)) musicFail("Couldn't init FMOD!", false, error);
    if (!audioStreamOpen(MUSIC_FILE, &error)) musicFail("Couldn't load quillomera.mp3!", true, error);
}

void musicStart() {
    musicState().channel = audioStreamPlay();
    if (musicState().channel < 0) musicFail("Couldn't play quillomera.mp3!", true);
}

// Spins (no sleep, as the show's start must be exact) until ready() or the time limit.
namespace {
template <typename Ready>
bool musicSpinUntil(Ready ready) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(MUSIC_WAIT_SECONDS);
    while (!ready())
        if (std::chrono::steady_clock::now() > until) return false;
    return true;
}
}  // namespace

void musicSync(int32_t startMs) {
    bool ok = musicSpinUntil([] { return audioIsPlaying(); });
    if (ok) {
        audioStreamSetTimeMs(startMs);
        // A stream time below 9 ms still gives tick 0, which the frame check reads as lost sync.
        ok = musicSpinUntil([] { return audioIsPlaying() && clockMsToTicks(audioStreamTimeMs()) > 0; });
    }
    if (!ok) musicFail("Couldn't get time synced with Veriv!", true);
}

int32_t musicTimeMs() { return audioStreamTimeMs(); }
bool musicIsPlaying() { return audioIsPlaying(); }

void musicShutdown() {
    audioStreamClose();
    audioClose();
}

void musicSyncLost() { musicFail("Couldn't get time synced with Veriv!", true); }
