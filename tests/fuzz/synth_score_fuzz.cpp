// Fuzzes the score reader, and renders a few milliseconds of every score it accepts.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "synth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SynthParseResult r = synthParseScore(text, "fuzz.score");
    if (!r.errors.empty() || r.score.notes.size() > 20000) return 0;
    std::vector<int16_t> pcm = synthRender(r.score, 0.02);
    const int ceiling = int(std::lround(kSynthCeiling * 32767.0f));
    for (int16_t s : pcm)
        if (std::abs(int(s)) > ceiling) std::abort();
    return 0;
}
