// The loudness of a soundtrack, decoded whole with the player's decoder settings.
#include <mpg123.h>

#include <cmath>

#include "platform/audio.h"
#include "platform/audio_backend.h"

// Decodes the whole file through audioOpenDecoder, adding up squared samples and emitting one
// level per full window, with a shorter last window for what remains. Levels are cleared first, so
// a failed open leaves them empty.
bool audioLoudness(const std::string& path, int32_t windowMs, std::vector<float>& levels, std::string* error) {
    levels.clear();
    int64_t lengthSamples = 0;
    mpg123_handle* mh = audioOpenDecoder(path, &lengthSamples, error);
    if (!mh) return false;
    // Counted in stereo frames: 50 ms gives 44100 * 50 / 1000 = 2205.
    const int64_t window = std::max<int64_t>(1, int64_t(AUDIO_RATE) * std::max(windowMs, 1) / 1000);
    std::vector<unsigned char> buffer(16384);
    double sum = 0;
    int64_t frames = 0;
    auto flush = [&] {
        // Each frame added two squares, one per channel. An RMS of 3276.8 gives -20 dB; zero takes
        // the fixed floor because its logarithm is infinite.
        double rms = frames > 0 ? std::sqrt(sum / double(frames * 2)) : 0;
        levels.push_back(rms > 0 ? float(20.0 * std::log10(rms / 32768.0)) : -120.0f);
        sum = 0;
        frames = 0;
    };
    while (true) {
        size_t done = 0;
        int rc = mpg123_read(mh, buffer.data(), buffer.size(), &done);
        const int16_t* s = reinterpret_cast<const int16_t*>(buffer.data());
        for (size_t i = 0; i + 1 < done / 2; i += 2) {
            sum += double(s[i]) * s[i] + double(s[i + 1]) * s[i + 1];
            if (++frames == window) flush();
        }
        if (rc == MPG123_NEW_FORMAT) continue;  // the first read only announces the format
        if (rc != MPG123_OK || done == 0) break;
    }
    if (frames > 0) flush();
    mpg123_close(mh);
    mpg123_delete(mh);
    return true;
}
