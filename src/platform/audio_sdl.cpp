// The real music stream: libmpg123 decodes in SDL2's audio callback; the clock is the count of
// samples handed to the device, interpolated between callbacks with the monotonic clock so that
// frames see evenly spaced times. The null output ("No Sound") opens no device: its clock is
// the monotonic clock since play started.
#include <SDL2/SDL.h>  // audio subsystem: drivers, device, callback, locking
#include <mpg123.h>    // decoding in the callback

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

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
    bool paused = false;  // the position holds at baseSamples
    bool decoderDone = false;
    // Written by the callback (under the device lock): samples delivered so far and when.
    int64_t deliveredSamples = 0;
    Clock::time_point deliveredAt{};
    bool haveCallback = false;
    // Null output and the start of play: the clock runs from here.
    int64_t baseSamples = 0;
    Clock::time_point baseAt{};
    int64_t lastReported = 0;  // keeps the clock monotonic between seeks
    // Slowed playing (rate below 1): each output sample is interpolated between two decoded
    // source samples, a and b, at phase; the decoder fills block.
    double rate = 1;
    int16_t slowA[2] = {0, 0}, slowB[2] = {0, 0};
    double slowPhase = 0;
    bool slowPrimed = false;
    std::vector<int16_t> slowBlock = std::vector<int16_t>(2 * 2048);
    size_t slowAt = 0, slowHave = 0;  // frames
};
DeviceAudio& deviceAudio() {
    static DeviceAudio state;
    return state;
}

const char* audioDriverName(AudioOutput output) {
    for (const AudioOutputInfo& o : audioOutputs())
        if (o.output == output) return o.sdlDriver;
    return nullptr;  // SDL's own choice
}

// The next source sample (a stereo frame) for slowed playing; false at the end of the stream.
bool slowNext(DeviceAudio& d, int16_t frame[2]) {
    for (int tries = 0; d.slowAt >= d.slowHave; tries++) {
        if (!d.decoder || d.decoderDone || tries == 4) return false;
        size_t got = 0;
        int r = mpg123_read(d.decoder, reinterpret_cast<unsigned char*>(d.slowBlock.data()), d.slowBlock.size() * 2, &got);
        d.slowAt = 0;
        d.slowHave = got / 4;
        if (r == MPG123_DONE || (r != MPG123_OK && r != MPG123_NEW_FORMAT && got == 0)) d.decoderDone = true;
    }
    frame[0] = d.slowBlock[2 * d.slowAt];
    frame[1] = d.slowBlock[2 * d.slowAt + 1];
    d.slowAt++;
    d.deliveredSamples++;
    return true;
}

// Fills frames output samples at d.rate source samples each; silence after the stream's end.
void slowFill(DeviceAudio& d, int16_t* out, size_t frames) {
    size_t i = 0;
    if (!d.slowPrimed) {
        if (!slowNext(d, d.slowA)) frames = 0;
        else if (!slowNext(d, d.slowB)) std::memcpy(d.slowB, d.slowA, sizeof d.slowB);
        d.slowPhase = 0;
        d.slowPrimed = true;
    }
    for (; i < frames; i++) {
        for (int c = 0; c < 2; c++)
            out[2 * i + c] = int16_t(d.slowA[c] + (d.slowB[c] - d.slowA[c]) * d.slowPhase);
        d.slowPhase += d.rate;
        bool more = true;
        while (d.slowPhase >= 1 && more) {
            d.slowPhase -= 1;
            std::memcpy(d.slowA, d.slowB, sizeof d.slowA);
            more = slowNext(d, d.slowB);
        }
        if (!more) {
            i++;
            break;
        }
    }
    std::memset(out + 2 * i, 0, (frames > i ? frames - i : 0) * 4);
}

void audioCallback(void*, Uint8* stream, int len) {
    DeviceAudio& d = deviceAudio();
    if (d.rate < 1) {
        std::memset(stream, 0, size_t(len));
        slowFill(d, reinterpret_cast<int16_t*>(stream), size_t(len) / 4);
        d.deliveredAt = Clock::now();
        d.haveCallback = true;
        return;
    }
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
    deviceAudio() = DeviceAudio{};
    deviceAudio().output = output;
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
    deviceAudio().device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (deviceAudio().device == 0) {
        if (error) *error = std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "audio") +
                            ": " + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    deviceAudio().sdlOpen = true;
    return true;
}

bool devOpen(const std::string& path, std::string* error) {
    mpg123_handle* mh = audioOpenDecoder(path, &deviceAudio().lengthSamples, error);
    if (!mh) return false;
    deviceAudio().decoder = mh;
    return true;
}

void devLock() { if (deviceAudio().sdlOpen) SDL_LockAudioDevice(deviceAudio().device); }
void devUnlock() { if (deviceAudio().sdlOpen) SDL_UnlockAudioDevice(deviceAudio().device); }

int32_t devPlay() {
    if (!deviceAudio().decoder) return -1;
    deviceAudio().playing = true;
    deviceAudio().baseSamples = 0;
    deviceAudio().baseAt = Clock::now();
    if (deviceAudio().sdlOpen) SDL_PauseAudioDevice(deviceAudio().device, 0);
    return 0;
}

int64_t devPositionSamples() {
    Clock::time_point now = Clock::now();
    int64_t pos;
    if (deviceAudio().paused) {
        pos = deviceAudio().baseSamples;
    } else if (!deviceAudio().sdlOpen) {
        double secs = std::chrono::duration<double>(now - deviceAudio().baseAt).count();
        pos = deviceAudio().baseSamples + int64_t(secs * AUDIO_RATE * deviceAudio().rate);
    } else {
        devLock();
        if (!deviceAudio().haveCallback) {
            pos = deviceAudio().baseSamples;
        } else {
            // Between callbacks the device plays on at the sample rate; never run ahead of what
            // the next callback would report by more than one buffer.
            double secs = std::chrono::duration<double>(now - deviceAudio().deliveredAt).count();
            int64_t ahead = std::min<int64_t>(int64_t(secs * AUDIO_RATE * deviceAudio().rate), 4096);
            pos = deviceAudio().deliveredSamples + ahead;
        }
        devUnlock();
    }
    pos = std::min(pos, deviceAudio().lengthSamples);
    if (!deviceAudio().paused) pos = std::max(pos, deviceAudio().lastReported);
    deviceAudio().lastReported = pos;
    return pos;
}

bool devIsPlaying() {
    if (!deviceAudio().playing) return false;
    return devPositionSamples() < deviceAudio().lengthSamples;
}

void devSetTimeMs(int32_t ms) {
    if (!deviceAudio().decoder) return;
    int64_t target = std::clamp<int64_t>(int64_t(ms) * AUDIO_RATE / 1000, 0, deviceAudio().lengthSamples);
    devLock();
    off_t at = mpg123_seek(deviceAudio().decoder, off_t(target), SEEK_SET);
    if (at >= 0) target = int64_t(at);
    deviceAudio().decoderDone = false;
    deviceAudio().deliveredSamples = target;
    deviceAudio().haveCallback = false;
    deviceAudio().baseSamples = target;
    deviceAudio().baseAt = Clock::now();
    deviceAudio().lastReported = target;
    deviceAudio().slowPrimed = false;
    deviceAudio().slowAt = deviceAudio().slowHave = 0;
    devUnlock();
}

// A new rate starts from the sample playing now: the decoder is sought back to it, since the
// slowed path decodes ahead of what it has played.
void devSetRate(double rate) {
    if (!deviceAudio().decoder) {
        deviceAudio().rate = rate;
        return;
    }
    int64_t at = devPositionSamples();
    devLock();
    deviceAudio().rate = rate;
    devUnlock();
    if (deviceAudio().paused) return;  // resuming seeks anyway
    devSetTimeMs(int32_t(at * 1000 / AUDIO_RATE));
}

// Pausing stops the device and notes the sample being played; resuming seeks the decoder back to
// it, since the device had already taken (and now drops) a buffer beyond it.
void devPause(bool paused) {
    if (!deviceAudio().decoder || paused == deviceAudio().paused) return;
    if (paused) {
        int64_t at = devPositionSamples();
        if (deviceAudio().sdlOpen) SDL_PauseAudioDevice(deviceAudio().device, 1);
        devLock();
        deviceAudio().baseSamples = at;
        deviceAudio().lastReported = at;
        deviceAudio().paused = true;
        devUnlock();
        return;
    }
    devLock();
    deviceAudio().paused = false;
    devUnlock();
    devSetTimeMs(int32_t(deviceAudio().baseSamples * 1000 / AUDIO_RATE));
    if (deviceAudio().sdlOpen && deviceAudio().playing) SDL_PauseAudioDevice(deviceAudio().device, 0);
}

// Once the stream has played to its end it reads 0, which the frame loop takes as the music's end.
int32_t devTimeMs() {
    if (!deviceAudio().playing) return int32_t(deviceAudio().baseSamples * 1000 / AUDIO_RATE);
    int64_t pos = devPositionSamples();
    if (pos >= deviceAudio().lengthSamples) return 0;
    return int32_t(pos * 1000 / AUDIO_RATE);
}

int32_t devLengthMs() { return int32_t(deviceAudio().lengthSamples * 1000 / AUDIO_RATE); }

void devCloseStream() {
    if (deviceAudio().sdlOpen) SDL_PauseAudioDevice(deviceAudio().device, 1);
    devLock();
    if (deviceAudio().decoder) {
        mpg123_close(deviceAudio().decoder);
        mpg123_delete(deviceAudio().decoder);
        deviceAudio().decoder = nullptr;
    }
    deviceAudio().playing = false;
    devUnlock();
}

void devClose() {
    if (deviceAudio().sdlOpen) {
        SDL_CloseAudioDevice(deviceAudio().device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        deviceAudio().sdlOpen = false;
    }
}

}  // namespace

const AudioBackend& audioDeviceBackend() {
    static const AudioBackend backend{devInit, devOpen, devPlay, devIsPlaying, devSetTimeMs,
                                      devPause, devSetRate, devTimeMs, devLengthMs, devCloseStream, devClose};
    return backend;
}
