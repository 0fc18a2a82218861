// The capture stream: no device and no real time. The capture loop sets the time of every
// frame, so the same data always gives the same frames. The MP3 is still opened to know its
// length, so that the show ends where the music ends.
#include <mpg123.h>  // closing the decoder that measured the length

#include "platform/audio_backend.h"
#include "platform/audio.h"

namespace {

struct VirtualAudio {
    int64_t lengthSamples = 0;
    bool open = false;
    bool playing = false;
    int32_t timeMs = 0;
};
VirtualAudio& virtualAudio() {
    static VirtualAudio state;
    return state;
}

bool virtInit(AudioOutput, std::string*) {
    virtualAudio() = VirtualAudio{};
    return true;
}
bool virtOpen(const std::string& path, std::string* error) {
    mpg123_handle* mh = audioOpenDecoder(path, &virtualAudio().lengthSamples, error);
    if (!mh) return false;
    mpg123_close(mh);
    mpg123_delete(mh);
    virtualAudio().open = true;
    return true;
}
int32_t virtPlay() {
    if (!virtualAudio().open) return -1;
    virtualAudio().playing = true;
    return 0;
}
int32_t virtLengthMs() { return int32_t(virtualAudio().lengthSamples * 1000 / AUDIO_RATE); }
bool virtIsPlaying() { return virtualAudio().playing && virtualAudio().timeMs < virtLengthMs(); }
void virtSetTimeMs(int32_t) {}  // the capture loop owns the clock
void virtPause(bool) {}
void virtSetRate(double) {}  // the capture loop owns the clock
// Past the end the stream reads 0, as a stopped stream does.
int32_t virtTimeMs() { return virtualAudio().timeMs < virtLengthMs() ? virtualAudio().timeMs : 0; }
void virtCloseStream() { virtualAudio().open = virtualAudio().playing = false; }
void virtClose() {}

}  // namespace

void audioVirtualSetTimeMs(int32_t ms) { virtualAudio().timeMs = ms; }

const AudioBackend& audioVirtualBackend() {
    static const AudioBackend backend{virtInit, virtOpen, virtPlay, virtIsPlaying, virtSetTimeMs, virtPause, virtSetRate,
                                      virtTimeMs, virtLengthMs, virtCloseStream, virtClose};
    return backend;
}
