#pragma once
// The table each audio back end fills; audio.cpp forwards the public calls to the chosen one.
#include <cstdint>
#include <string>

#include "platform/audio.h"  // AudioOutput

struct AudioBackend {
    bool (*init)(AudioOutput output, std::string* error);
    bool (*open)(const std::string& path, std::string* error);
    int32_t (*play)();
    bool (*isPlaying)();
    void (*setTimeMs)(int32_t ms);
    void (*pause)(bool paused);
    void (*setRate)(double rate);
    int32_t (*timeMs)();
    int32_t (*lengthMs)();
    void (*closeStream)();
    void (*close)();
};

const AudioBackend& audioDeviceBackend();   // SDL2 + mpg123, or the null output
const AudioBackend& audioVirtualBackend();  // capture

// Shared by the back ends: opens an MP3 with mpg123 at 44100 Hz stereo 16 bit, scanned so that
// the length and every seek are sample-exact. Returns null with a message on failure.
struct mpg123_handle_struct;
mpg123_handle_struct* audioOpenDecoder(const std::string& path, int64_t* lengthSamples, std::string* error);
constexpr int32_t AUDIO_RATE = 44100;
