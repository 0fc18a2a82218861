// WAV output: the canonical 44-byte RIFF header, then the samples, all little-endian.
#include "synth.h"

namespace {

// Low byte first, so 0x1234 goes out as 34 12; bits above the lowest 16 are dropped.
void putU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    putU16(out, v & 0xffff);
    putU16(out, v >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> synthWavBytes(std::span<const int16_t> interleaved) {
    const uint32_t channels = 2, bits = 16, blockAlign = channels * bits / 8;
    const uint32_t dataBytes = uint32_t(interleaved.size() * sizeof(int16_t));
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field, 8 bytes, so it counts the other 36
    // header bytes plus the samples; an empty span gives 36.
    putU32(out, 36 + dataBytes);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, 16);  // size of the format chunk
    putU16(out, 1);   // PCM
    putU16(out, channels);
    putU32(out, kSynthRate);
    // 44100 frames of 4 bytes each make 176400.
    putU32(out, kSynthRate * blockAlign);  // bytes per second
    putU16(out, blockAlign);
    putU16(out, bits);
    putTag(out, "data");
    putU32(out, dataBytes);
    // The cast keeps the two's complement bits: -2 becomes 0xFFFE, written as FE FF.
    for (int16_t s : interleaved) putU16(out, uint16_t(s));
    return out;
}
