// Forwards the music-stream calls to the chosen back end.
#include "platform/audio.h"

#include "platform/audio_backend.h"

static struct {
    bool virtualStream = false;
} gAudio;

static const AudioBackend& audioBackend() {
    return gAudio.virtualStream ? audioVirtualBackend() : audioDeviceBackend();
}

void audioUseVirtual(bool on) { gAudio.virtualStream = on; }
namespace {
const AudioOutputInfo kOutputs[] = {
    {AudioOutput::Default, "default", "Default", nullptr},
    {AudioOutput::None, "none", "No Sound", nullptr},
    {AudioOutput::Pulse, "pulse", "PulseAudio", "pulseaudio"},
    {AudioOutput::Alsa, "alsa", "ALSA", "alsa"},
};
}  // namespace

std::span<const AudioOutputInfo> audioOutputs() { return kOutputs; }

const AudioOutputInfo* audioOutputByOption(std::string_view option) {
    for (const AudioOutputInfo& o : kOutputs)
        if (option == o.option) return &o;
    return nullptr;
}

bool audioInit(AudioOutput output, std::string* error) { return audioBackend().init(output, error); }
bool audioStreamOpen(const std::string& path, std::string* error) { return audioBackend().open(path, error); }
int32_t audioStreamPlay() { return audioBackend().play(); }
bool audioIsPlaying() { return audioBackend().isPlaying(); }
void audioStreamSetTimeMs(int32_t ms) { audioBackend().setTimeMs(ms); }
int32_t audioStreamTimeMs() { return audioBackend().timeMs(); }
int32_t audioStreamLengthMs() { return audioBackend().lengthMs(); }
void audioStreamClose() { audioBackend().closeStream(); }
void audioClose() { audioBackend().close(); }
