// Opening an MP3 with libmpg123 in the one output format the player uses.
#include <mpg123.h>  // decoder: open, format, scan, length

#include <cstdio>
#include <cstring>

#include "platform/audio_backend.h"

namespace {
// libmpg123 finds false frame headers in other formats' data (quiet PCM samples read as MPEG
// sync words) and then "plays" a fraction of a second of noise; formats it cannot play are
// recognised by their first bytes and refused with a reason.
const char* audioForeignFormat(const std::string& path) {
    unsigned char head[12] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;  // the decoder reports it
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) return "WAV audio";
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0) return "Ogg data";
    if (got >= 4 && std::memcmp(head, "fLaC", 4) == 0) return "FLAC audio";
    return nullptr;
}
}  // namespace

mpg123_handle_struct* audioOpenDecoder(const std::string& path, int64_t* lengthSamples, std::string* error) {
    static bool initialised = false;
    if (!initialised) {
        mpg123_init();  // a no-op on current versions, needed on old ones
        initialised = true;
    }
    if (const char* format = audioForeignFormat(path)) {
        if (error) *error = path + ": " + format + ", not an MP3 stream";
        return nullptr;
    }
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) {
        if (error) *error = mpg123_plain_strerror(err);
        return nullptr;
    }
    // Adding flags keeps gapless decoding on (setting MPG123_FLAGS would drop it).
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0);
    mpg123_format_none(mh);
    mpg123_format(mh, AUDIO_RATE, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(mh, path.c_str()) != MPG123_OK) {
        if (error) *error = path + ": " + mpg123_strerror(mh);
        mpg123_delete(mh);
        return nullptr;
    }
    // A full scan makes the length and every seek exact.
    if (mpg123_scan(mh) != MPG123_OK) {
        if (error) *error = path + ": " + mpg123_strerror(mh);
        mpg123_close(mh);
        mpg123_delete(mh);
        return nullptr;
    }
    off_t length = mpg123_length(mh);
    if (length <= 0) {
        if (error) *error = path + ": not an MP3 stream";
        mpg123_close(mh);
        mpg123_delete(mh);
        return nullptr;
    }
    *lengthSamples = int64_t(length);
    return mh;
}
