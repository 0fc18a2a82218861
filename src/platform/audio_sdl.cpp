// The real music stream: libmpg123 decodes in SDL2's audio callback; the clock is the count of
// samples handed to the device, interpolated between callbacks with the monotonic clock so that
// frames see evenly spaced times. The null output ("No Sound") opens no device: its clock is
// the monotonic clock since play started.
#include <SDL2/SDL.h>  // audio subsystem: drivers, device, callback, locking
#include <mpg123.h>    // decoding in the callback

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/audio_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

struct DeviceAudio {
    AudioOutput output = AudioOutput::Default;
    bool sdlOpen = false;
    SDL_AudioDeviceID device = 0;
    mpg123_handle* decoder = nullptr;
    int64_t lengthSamples = 0;
    bool playing = false;
    bool decoderDone = false;
    // Written by the callback (under the device lock): samples delivered so far and when.
    int64_t deliveredSamples = 0;
    Clock::time_point deliveredAt{};
    bool haveCallback = false;
    // Null output and the start of play: the clock runs from here.
    int64_t baseSamples = 0;
    Clock::time_point baseAt{};
    int64_t lastReported = 0;  // keeps the clock monotonic between seeks
};
DeviceAudio gDev;

const char* audioDriverName(AudioOutput output) {
    for (const AudioOutputInfo& o : audioOutputs())
        if (o.output == output) return o.sdlDriver;
    return nullptr;  // SDL's own choice
}

void audioCallback(void*, Uint8* stream, int len) {
    DeviceAudio& d = gDev;
    size_t done = 0;
    if (d.decoder && !d.decoderDone) {
        while (done < size_t(len)) {
            size_t got = 0;
            int r = mpg123_read(d.decoder, stream + done, size_t(len) - done, &got);
            done += got;
            if (r == MPG123_DONE || (r != MPG123_OK && r != MPG123_NEW_FORMAT && got == 0)) {
                d.decoderDone = true;
                break;
            }
        }
    }
    if (done < size_t(len)) std::memset(stream + done, 0, size_t(len) - done);
    d.deliveredSamples += int64_t(done / 4);
    d.deliveredAt = Clock::now();
    d.haveCallback = true;
}

bool devInit(AudioOutput output, std::string* error) {
    gDev = DeviceAudio{};
    gDev.output = output;
    if (output == AudioOutput::None) return true;  // null output: nothing to open
    // The driver is chosen by name: SDL's own pick may be one that cannot open a device here.
    const char* driver = audioDriverName(output);
    if (driver) SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string(driver ? driver : "audio") + ": " + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = audioCallback;
    gDev.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (gDev.device == 0) {
        if (error) *error = std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "audio") +
                            ": " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    gDev.sdlOpen = true;
    return true;
}

bool devOpen(const std::string& path, std::string* error) {
    mpg123_handle* mh = audioOpenDecoder(path, &gDev.lengthSamples, error);
    if (!mh) return false;
    gDev.decoder = mh;
    return true;
}

void devLock() { if (gDev.sdlOpen) SDL_LockAudioDevice(gDev.device); }
void devUnlock() { if (gDev.sdlOpen) SDL_UnlockAudioDevice(gDev.device); }

int32_t devPlay() {
    if (!gDev.decoder) return -1;
    gDev.playing = true;
    gDev.baseSamples = 0;
    gDev.baseAt = Clock::now();
    if (gDev.sdlOpen) SDL_PauseAudioDevice(gDev.device, 0);
    return 0;
}

int64_t devPositionSamples() {
    Clock::time_point now = Clock::now();
    int64_t pos;
    if (!gDev.sdlOpen) {
        double secs = std::chrono::duration<double>(now - gDev.baseAt).count();
        pos = gDev.baseSamples + int64_t(secs * AUDIO_RATE);
    } else {
        devLock();
        if (!gDev.haveCallback) {
            pos = gDev.baseSamples;
        } else {
            // Between callbacks the device plays on at the sample rate; never run ahead of what
            // the next callback would report by more than one buffer.
            double secs = std::chrono::duration<double>(now - gDev.deliveredAt).count();
            int64_t ahead = std::min<int64_t>(int64_t(secs * AUDIO_RATE), 4096);
            pos = gDev.deliveredSamples + ahead;
        }
        devUnlock();
    }
    pos = std::min(pos, gDev.lengthSamples);
    pos = std::max(pos, gDev.lastReported);
    gDev.lastReported = pos;
    return pos;
}

bool devIsPlaying() {
    if (!gDev.playing) return false;
    return devPositionSamples() < gDev.lengthSamples;
}

void devSetTimeMs(int32_t ms) {
    if (!gDev.decoder) return;
    int64_t target = std::clamp<int64_t>(int64_t(ms) * AUDIO_RATE / 1000, 0, gDev.lengthSamples);
    devLock();
    off_t at = mpg123_seek(gDev.decoder, off_t(target), SEEK_SET);
    if (at >= 0) target = int64_t(at);
    gDev.decoderDone = false;
    gDev.deliveredSamples = target;
    gDev.haveCallback = false;
    gDev.baseSamples = target;
    gDev.baseAt = Clock::now();
    gDev.lastReported = target;
    devUnlock();
}

// Once the stream has played to its end it reads 0, which the frame loop takes as the music's end.
int32_t devTimeMs() {
    if (!gDev.playing) return int32_t(gDev.baseSamples * 1000 / AUDIO_RATE);
    int64_t pos = devPositionSamples();
    if (pos >= gDev.lengthSamples) return 0;
    return int32_t(pos * 1000 / AUDIO_RATE);
}

int32_t devLengthMs() { return int32_t(gDev.lengthSamples * 1000 / AUDIO_RATE); }

void devCloseStream() {
    if (gDev.sdlOpen) SDL_PauseAudioDevice(gDev.device, 1);
    devLock();
    if (gDev.decoder) {
        mpg123_close(gDev.decoder);
        mpg123_delete(gDev.decoder);
        gDev.decoder = nullptr;
    }
    gDev.playing = false;
    devUnlock();
}

void devClose() {
    if (gDev.sdlOpen) {
        SDL_CloseAudioDevice(gDev.device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gDev.sdlOpen = false;
    }
}

}  // namespace

const AudioBackend& audioDeviceBackend() {
    static const AudioBackend backend{devInit, devOpen, devPlay, devIsPlaying, devSetTimeMs,
                                      devTimeMs, devLengthMs, devCloseStream, devClose};
    return backend;
}
