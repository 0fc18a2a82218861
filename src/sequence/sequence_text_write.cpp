// Writing a stored timeline as text: the shortest form that reads back to the same bytes.
#include "sequence/sequence_text.h"
#include "sequence/sequence_tempo.h"  // bars and beats

#include "geometry/nearest.h"  // the loader's tick rounding

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

// Fields compare by their bits, so that -0 and 0 stay apart.
bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The shortest decimal that reads back to the same double; a NaN other than the plain ones is
// written as its bits.
std::string num(double v) {
    // The longest finite double in shortest form takes 24 characters, so 64 bytes leave room to
    // spare. 0.1 comes out as 0.1 and negative zero as -0.
    char buf[64];
    // Only a NaN differs from itself. Its sign and payload would be lost in a plain "nan", so only
    // the two bit patterns tested below get a word and others are written as 16 hex digits.
    if (v != v) {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        if (bits == 0x7FF8000000000000ull) return "nan";
        if (bits == 0xFFF8000000000000ull) return "-nan";
        std::snprintf(buf, sizeof buf, "0x%016llX", static_cast<unsigned long long>(bits));
        return buf;
    }
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, p) : "0";
}

// With a tempo, times that fall on a sixteenth of a beat are written in bars and beats (a time
// the author gave in seconds off that grid stays in seconds); each form is kept only when it
// reads back to the very same double.
constexpr double kBeatGrid = 16;

// The beat count on the grid nearest to beats; false when it is not finite or too large to be
// worth writing. Grid values are short exact decimals, so num() writes them as they are.
bool gridBeats(double beats, double& onGrid) {
    if (!std::isfinite(beats) || std::fabs(beats) > 1e9) return false;
    onGrid = std::round(beats * kBeatGrid) / kBeatGrid;
    return true;
}

std::string positionText(const SeqTempo& tempo, double seconds) {
    double beats = 0;
    if (seqTempoValid(tempo) && gridBeats(seqTempoBeatsAt(tempo, seconds), beats) && beats >= 0) {
        double bar = std::floor(beats / SEQ_BEATS_PER_BAR);
        double beat = beats - bar * SEQ_BEATS_PER_BAR + 1;
        if (beat >= 1 && beat < SEQ_BEATS_PER_BAR + 1 && bar < 1000000 &&
            same(seqTempoBarBeatSeconds(tempo, int64_t(bar) + 1, beat), seconds))
            return std::to_string(int64_t(bar) + 1) + ":" + num(beat);
    }
    return num(seconds);
}

// "Nbars" when whole bars, else "Nbeats"; empty when the count is off the grid or does not read
// back exactly.
std::string beatsWord(double beats, const std::function<bool(double)>& exact) {
    double onGrid = 0;
    if (!gridBeats(beats, onGrid) || !(onGrid > 0) || !exact(onGrid)) return "";
    double bars = onGrid / SEQ_BEATS_PER_BAR;
    if (bars == std::floor(bars)) return num(bars) + (bars == 1 ? "bar" : "bars");
    return num(onGrid) + (onGrid == 1 ? "beat" : "beats");
}

std::string durationText(const SeqTempo& tempo, double seconds) {
    if (seqTempoValid(tempo) && seconds > 0) {
        std::string word = beatsWord(seqTempoBeatsAt(SeqTempo{tempo.bpm, 0}, seconds),
                                     [&](double b) { return same(seqTempoBeatsSeconds(tempo, b), seconds); });
        if (!word.empty()) return word;
    }
    return num(seconds);
}

// Escapes byte by byte, so the output is printable ASCII whatever the input holds. The bytes are
// read as unsigned because a negative char would break the range test and the index into kHex:
// byte 0xE9 becomes \xE9.
std::string quoted(const std::string& s) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += char(c);
        else if (c == '\n') out += "\\n";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c > 0x7E) out += "\\x", out += kHex[c >> 4], out += kHex[c & 15];
        else out += char(c);
    }
    return out + "\"";
}

// Words that would read as something else where a name stands.
bool reserved(const std::string& s) {
    // The match is exact and case-sensitive: "event" has to be quoted, "Event" does not.
    for (const char* w : {"event", "layer", "start", "length", "offset", "speed", "id", "reserved", "end",
                          "timeline", "markers", "linear", "spline", "sine", "mode"})
        if (s == w) return true;
    return false;
}

// A kind, action or parameter name: bare when it is a plain word that cannot be misread.
std::string nameText(const std::string& s) {
    // An empty name is not plain, since writing it bare would leave nothing on the line; it
    // becomes a pair of quotes.
    bool plain = !s.empty() && !reserved(s);
    for (char c : s)
        plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    return plain ? s : quoted(s);
}

// Two keys give (0:1, 2.5:0), position before value; no keys give ().
std::string keyList(const std::vector<SeqFileKey>& keys) {
    std::string out = "(";
    for (size_t i = 0; i < keys.size(); i++) {
        if (i) out += ", ";
        out += num(keys[i].position) + ":" + num(keys[i].value);
    }
    return out + ")";
}

// The sine's frequency as the period in beats it was worked out from, when it reads back exactly.
std::string periodText(const SeqTempo& tempo, double frequency, int32_t lengthTicks) {
    if (!seqTempoValid(tempo) || !(frequency > 0) || !std::isfinite(frequency)) return "";
    double periodTicks = 2.0 * (std::floor(lengthTicks / 2.0) + 1.0) / frequency;
    double beats = periodTicks / 60.0 * tempo.bpm / 60.0;
    return beatsWord(beats, [&](double b) {
        return same(seqSinePeriodFrequency(seqTempoBeatsSeconds(tempo, b) * 60.0, lengthTicks), frequency);
    });
}

std::string sineForm(const SeqFileParam& p, const SeqTempo& tempo, int32_t lengthTicks) {
    std::string args;
    std::string period = periodText(tempo, p.frequency, lengthTicks);
    if (!period.empty()) args = "period=" + period;
    auto arg = [&](const char* name, double v, double dflt) {
        if (same(v, dflt)) return;
        if (!args.empty()) args += ", ";
        args += std::string(name) + "=" + num(v);
    };
    if (period.empty()) arg("freq", p.frequency, 1);
    arg("amp", p.amplitude, 1);
    arg("offset", p.offset, 0);
    arg("phase", p.phaseDegrees, 0);
    return "sine(" + args + ")";
}

std::string paramText(const SeqFileParam& p, const SeqTempo& tempo, int32_t lengthTicks) {
    bool textShown = false, keysShown = false, sineShown = false, constShown = false;
    std::string v;
    const ParamMode mode = ParamMode(p.mode);
    if (mode == ParamMode::Constant && !p.text.empty() && same(p.constant, 0)) v = quoted(p.text), textShown = constShown = true;
    else if (mode == ParamMode::Constant) v = num(p.constant), constShown = true;
    else if (mode == ParamMode::Linear || mode == ParamMode::Spline)
        v = (mode == ParamMode::Linear ? "linear" : "spline") + keyList(p.keys), keysShown = true;
    else if (mode == ParamMode::Sine) v = sineForm(p, tempo, lengthTicks), sineShown = true;
    else v = "mode(" + std::to_string(p.mode) + ")";

    std::string extra;
    auto add = [&](const std::string& field) { extra += (extra.empty() ? "" : ", ") + field; };
    if (!constShown && !same(p.constant, 0)) add("const=" + num(p.constant));
    if (!sineShown) {
        if (!same(p.frequency, 0)) add("freq=" + num(p.frequency));
        if (!same(p.amplitude, 0)) add("amp=" + num(p.amplitude));
        if (!same(p.offset, 0)) add("offset=" + num(p.offset));
        if (!same(p.phaseDegrees, 0)) add("phase=" + num(p.phaseDegrees));
    }
    if (!keysShown && !p.keys.empty()) add("keys=" + keyList(p.keys));
    if (p.keyCount != p.keys.size()) add("count=" + std::to_string(p.keyCount));
    if (!textShown && !p.text.empty()) add("text=" + quoted(p.text));
    if (!same(p.minimum, kSeqDefaultMinimum)) add("min=" + num(p.minimum));
    if (!same(p.maximum, kSeqDefaultMaximum)) add("max=" + num(p.maximum));
    return nameText(p.name) + "=" + v + (extra.empty() ? "" : "[" + extra + "]");
}

void writeEvent(std::string& out, const SeqFileEvent& e, const SeqTempo& tempo) {
    out += "\nevent";
    if (!e.label.empty()) out += " " + quoted(e.label);
    out += "\n  layer " + std::to_string(e.layer);
    out += "\n  start " + positionText(tempo, e.start);
    out += "\n  length " + durationText(tempo, e.length);
    if (!same(e.offset, 0)) out += "\n  offset " + durationText(tempo, e.offset);
    if (!same(e.speed, 1)) out += "\n  speed " + num(e.speed);
    if (e.id != 0) out += "\n  id " + std::to_string(e.id);
    if (e.reserved1 || e.reserved2)
        out += "\n  reserved " + std::to_string(e.reserved1) + " " + std::to_string(e.reserved2);
    for (const SeqFileCommand& c : e.commands) {
        out += "\n  " + nameText(c.kind) + " " + nameText(c.action);
        for (const SeqFileParam& p : c.params) out += " " + paramText(p, tempo, nearest(e.length * 60.0));
    }
    out += "\n";
}

}  // namespace

std::string seqTextWrite(const SeqFile& f) {
    const SeqTempo tempo = seqFileTempo(f);
    std::string out = "timeline " + quoted(f.name) + "\n";
    // The tempo comes first: the times after it may be in bars and beats.
    if (tempo.bpm > 0) out += "bpm " + num(tempo.bpm) + (same(tempo.offset, 0) ? "" : " offset " + num(tempo.offset)) + "\n";
    if (!same(f.start, 0)) out += "start " + positionText(tempo, f.start) + "\n";
    out += "end " + positionText(tempo, f.end) + "\n";
    if (!f.markers.empty()) {
        out += "markers";
        for (double m : f.markers) out += " " + positionText(tempo, m);
        out += "\n";
    } else if (f.markerCount < 0) {
        out += "markercount " + std::to_string(f.markerCount) + "\n";
    }
    if (f.events.empty() && f.eventCount < 0) out += "eventcount " + std::to_string(f.eventCount) + "\n";
    if (f.header1 != kSeqDefaultHeader1 || f.header2 != kSeqDefaultHeader2)
        out += "header " + quoted(f.header1) + " " + quoted(f.header2) + "\n";
    if (!f.note.empty()) out += "note " + quoted(f.note) + "\n";
    if (tempo.bpm <= 0 && (!same(f.value1, 0) || !same(f.value2, 0))) out += "values " + num(f.value1) + " " + num(f.value2) + "\n";
    for (const SeqFileEvent& e : f.events) writeEvent(out, e, tempo);
    return out;
}
