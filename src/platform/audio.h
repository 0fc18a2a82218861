#pragma once
// The music stream: one MP3 soundtrack, its position in milliseconds, seeking, play state and
// the choice of output. Three back ends stand behind this interface: SDL2 with libmpg123 for
// real sound, a null output whose clock runs in real time without a device, and a virtual
// stream for offline capture whose clock the capture loop sets frame by frame.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class AudioOutput : int32_t {
    Default = 0,  // SDL's default driver
    None = 1,     // no device: the clock still runs in real time
    Pulse = 2,    // the desktop sound server
    Alsa = 3,
};

// Every output with the name the command line takes and the launcher's label, in the launcher's
// order; sdlDriver is the SDL driver asked for by name (null: SDL's own choice).
struct AudioOutputInfo {
    AudioOutput output;
    const char* option;
    const char* label;
    const char* sdlDriver;
};
std::span<const AudioOutputInfo> audioOutputs();
const AudioOutputInfo* audioOutputByOption(std::string_view option);  // null when unknown

// Selects the virtual stream for capture; call before audioInit.
void audioUseVirtual(bool on);
// Capture: the virtual stream's current time.
void audioVirtualSetTimeMs(int32_t ms);

// Opens the output (44100 Hz, stereo, 16 bit). False when the output cannot be opened; the
// reason is in error.
bool audioInit(AudioOutput output, std::string* error = nullptr);
// Opens the soundtrack for streaming without looping, with sample-accurate seeking.
bool audioStreamOpen(const std::string& path, std::string* error = nullptr);
// Starts playing; returns the channel (0) or -1 on failure.
int32_t audioStreamPlay();
bool audioIsPlaying();
// Seeks to ms (sample-accurate); the clock continues from there.
void audioStreamSetTimeMs(int32_t ms);
// Pauses or resumes the stream; while paused the time holds, and playing resumes at exactly the
// sample where it stopped.
void audioStreamPause(bool paused);
bool audioStreamPaused();
// Plays slower: 1 is normal speed, 0.5 half and 0.25 quarter (any rate from 1/16 to 1). The
// music is stretched as a slowed tape would be (lower in pitch) and the clock runs at the same
// rate, so the picture stays in sync with what is heard. Capture's virtual stream ignores it.
void audioStreamSetRate(double rate);
double audioStreamRate();
// Stream time in milliseconds: smooth and monotonic while playing.
int32_t audioStreamTimeMs();
// Length of the open stream in milliseconds (0 when none is open).
int32_t audioStreamLengthMs();
void audioStreamClose();
void audioClose();

// The loudness of a whole MP3: the RMS level of each window of windowMs milliseconds, in
// decibels below full scale (-120 for silence). For pictures of the show, not for playing.
bool audioLoudness(const std::string& path, int32_t windowMs, std::vector<float>& levels,
                   std::string* error = nullptr);
