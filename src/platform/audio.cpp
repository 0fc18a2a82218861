// Forwards the music-stream calls to the chosen back end.
#include "platform/audio.h"

#include "platform/audio_backend.h"

namespace {
// Passes the music-stream calls to one of two back ends, chosen again at each call from
// virtualStream. The last pause state and rate are kept here, so asking for them does not reach
// the back end and repeating them forwards nothing.
struct AudioState {
    bool virtualStream = false;
    bool paused = false;
    double rate = 1;
};
AudioState& audioState() {
    static AudioState state;
    return state;
}

const AudioBackend& audioBackend() {
    return audioState().virtualStream ? audioVirtualBackend() : audioDeviceBackend();
}
}  // namespace

// Switching after audioInit would send later calls to a back end whose init has not run.
void audioUseVirtual(bool on) { audioState().virtualStream = on; }
namespace {
const AudioOutputInfo kOutputs[] = {
    {AudioOutput::Default, "default", "Default", nullptr},
    {AudioOutput::None, "none", "No Sound", nullptr},
    {AudioOutput::Pulse, "pulse", "PulseAudio", "pulseaudio"},
    {AudioOutput::Alsa, "alsa", "ALSA", "alsa"},
};
}  // namespace

std::span<const AudioOutputInfo> audioOutputs() { return kOutputs; }

// Compares with the option name, not the label: "pulse" is found, "PulseAudio" gives null.
const AudioOutputInfo* audioOutputByOption(std::string_view option) {
    for (const AudioOutputInfo& o : kOutputs)
        if (option == o.option) return &o;
    return nullptr;
}

bool audioInit(AudioOutput output, std::string* error) {
    // The device back end's init also returns to rate 1; the two must agree, or audioStreamSetRate
    // would drop a needed change as a repeat.
    audioState().rate = 1;
    return audioBackend().init(output, error);
}
bool audioStreamOpen(const std::string& path, std::string* error) { return audioBackend().open(path, error); }
int32_t audioStreamPlay() { return audioBackend().play(); }
bool audioIsPlaying() { return audioBackend().isPlaying(); }
void audioStreamSetTimeMs(int32_t ms) { audioBackend().setTimeMs(ms); }
void audioStreamPause(bool paused) {
    if (paused == audioState().paused) return;
    audioState().paused = paused;
    audioBackend().pause(paused);
}
bool audioStreamPaused() { return audioState().paused; }
void audioStreamSetRate(double rate) {
    // Clamped before the comparison, so 0 becomes 0.0625, and 2 at normal speed counts as no
    // change.
    rate = rate < 1.0 / 16 ? 1.0 / 16 : rate > 1 ? 1 : rate;
    // A rate change can make the device back end seek, so repeats stop here.
    if (rate == audioState().rate) return;
    audioState().rate = rate;
    audioBackend().setRate(rate);
}
double audioStreamRate() { return audioState().rate; }
int32_t audioStreamTimeMs() { return audioBackend().timeMs(); }
int32_t audioStreamLengthMs() { return audioBackend().lengthMs(); }
void audioStreamClose() {
    audioState().paused = false;
    audioState().rate = 1;
    audioBackend().closeStream();
}
void audioClose() { audioBackend().close(); }
