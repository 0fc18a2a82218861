// Bars and beats to seconds and back.
#include "sequence/sequence_tempo.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "sequence/sequence_file.h"

// Converts between seconds, beats and bar:beat positions for a tempo of beats per minute plus an
// offset, and reads duration words such as 2bars. Nothing here keeps state between calls. The
// plain conversions use bpm unchecked, so a caller tests the tempo first; reading a tempo from a
// file and writing bar:beat text do that themselves.
bool seqTempoValid(const SeqTempo& tempo) {
    return std::isfinite(tempo.bpm) && std::isfinite(tempo.offset) && tempo.bpm > 0 && tempo.bpm <= SEQ_MAX_BPM;
}

SeqTempo seqFileTempo(const SeqFile& file) {
    SeqTempo tempo{file.value1, file.value2};
    return seqTempoValid(tempo) ? tempo : SeqTempo{};
}

double seqTempoBeatsSeconds(const SeqTempo& tempo, double beats) { return beats * 60.0 / tempo.bpm; }

double seqTempoPositionSeconds(const SeqTempo& tempo, double beats) {
    return tempo.offset + seqTempoBeatsSeconds(tempo, beats);
}

double seqTempoBarBeatSeconds(const SeqTempo& tempo, int64_t bar, double beat) {
    // Both counts start at 1, so each loses one first: at 120 bpm and offset 0, 2:3 is 4 + 2 = 6
    // beats, or 3 seconds.
    return seqTempoPositionSeconds(tempo, double((bar - 1) * SEQ_BEATS_PER_BAR) + (beat - 1));
}

double seqTempoBeatsAt(const SeqTempo& tempo, double seconds) { return (seconds - tempo.offset) * tempo.bpm / 60.0; }

std::string seqTempoBarBeatText(const SeqTempo& tempo, double seconds, int decimals) {
    if (!seqTempoValid(tempo) || !std::isfinite(seconds)) return "";
    decimals = decimals < 0 ? 0 : decimals > 6 ? 6 : decimals;
    // Rounded first, so that 3.999 shows as the next bar's first beat rather than as beat 5.00.
    double scale = std::pow(10.0, decimals);
    double beats = std::round(seqTempoBeatsAt(tempo, seconds) * scale) / scale;
    double bar = std::floor(beats / SEQ_BEATS_PER_BAR);
    // The floor above keeps beat at 1 or more even before the offset: -1 beats gives bar -1 and
    // beat 4, shown as 0:4.00.
    double beat = beats - bar * SEQ_BEATS_PER_BAR + 1;
    if (std::fabs(bar) > 1e12) return "";
    char text[64];
    std::snprintf(text, sizeof text, "%.0f:%.*f", bar + 1, decimals, beat);
    return text;
}

double seqSinePeriodFrequency(double periodTicks, int32_t lengthTicks) {
    // Solves the sine's argument for one full turn, 2 pi, at t = periodTicks: length 120 and
    // period 60 give 2 x 61 / 60 = 2.033.
    return 2.0 * (std::floor(lengthTicks / 2.0) + 1.0) / periodTicks;
}

bool seqTempoDurationWord(const std::string& word, double& beats) {
    beats = 0;
    double unit = 0;
    size_t cut = 0;
    for (auto [suffix, perUnit] : {std::pair{"beats", 1.0}, {"beat", 1.0}, {"bars", double(SEQ_BEATS_PER_BAR)},
                                   {"bar", double(SEQ_BEATS_PER_BAR)}}) {
        size_t n = std::strlen(suffix);
        if (word.size() > n && word.compare(word.size() - n, n, suffix) == 0) {
            unit = perUnit, cut = word.size() - n;
            break;
        }
    }
    if (unit == 0) return false;
    const char* b = word.data();
    const char* e = b + cut;
    // from_chars accepts no leading plus, so it is stepped over here.
    if (b < e && *b == '+') b++;
    double v = 0;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e || !std::isfinite(v)) return false;
    beats = v * unit;
    return true;
}
