// Writing a stored timeline as text: the shortest form that reads back to the same bytes.
#include "sequence/sequence_text.h"

#include <charconv>
#include <cstdio>
#include <cstring>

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

// Leaves out arguments that hold the sine defaults, so frequency 2 with the rest at default gives
// sine(freq=2), and all defaults give sine(). A zero frequency is not the default here and is
// written as freq=0.
std::string sineForm(const SeqFileParam& p) {
    std::string args;
    auto arg = [&](const char* name, double v, double dflt) {
        if (same(v, dflt)) return;
        if (!args.empty()) args += ", ";
        args += std::string(name) + "=" + num(v);
    };
    arg("freq", p.frequency, 1);
    arg("amp", p.amplitude, 1);
    arg("offset", p.offset, 0);
    arg("phase", p.phaseDegrees, 0);
    return "sine(" + args + ")";
}

// Builds name=value[extras]. The mode picks the main value, and the flags record which fields it
// has already shown; other fields that differ from their defaults go in the brackets. Linear keys
// with a leftover constant of 2 give linear(0:0, 1:5)[const=2].
std::string paramText(const SeqFileParam& p) {
    bool textShown = false, keysShown = false, sineShown = false, constShown = false;
    std::string v;
    const ParamMode mode = ParamMode(p.mode);
    // Text may stand as the value only when the constant is exactly +0. With any other constant,
    // -0 included, the number is the value and the text moves to the brackets.
    if (mode == ParamMode::Constant && !p.text.empty() && same(p.constant, 0)) v = quoted(p.text), textShown = constShown = true;
    else if (mode == ParamMode::Constant) v = num(p.constant), constShown = true;
    else if (mode == ParamMode::Linear || mode == ParamMode::Spline)
        v = (mode == ParamMode::Linear ? "linear" : "spline") + keyList(p.keys), keysShown = true;
    else if (mode == ParamMode::Sine) v = sineForm(p), sineShown = true;
    else v = "mode(" + std::to_string(p.mode) + ")";

    std::string extra;
    auto add = [&](const std::string& field) { extra += (extra.empty() ? "" : ", ") + field; };
    if (!constShown && !same(p.constant, 0)) add("const=" + num(p.constant));
    // Outside sine mode these four fields default to 0, not to the 1, 1, 0, 0 of sineForm, so a
    // frequency of 1 is written here although sineForm would drop it.
    if (!sineShown) {
        if (!same(p.frequency, 0)) add("freq=" + num(p.frequency));
        if (!same(p.amplitude, 0)) add("amp=" + num(p.amplitude));
        if (!same(p.offset, 0)) add("offset=" + num(p.offset));
        if (!same(p.phaseDegrees, 0)) add("phase=" + num(p.phaseDegrees));
    }
    if (!keysShown && !p.keys.empty()) add("keys=" + keyList(p.keys));
    // The stored count is a field of its own and can disagree with the list; it is written only
    // then.
    if (p.keyCount != p.keys.size()) add("count=" + std::to_string(p.keyCount));
    if (!textShown && !p.text.empty()) add("text=" + quoted(p.text));
    if (!same(p.minimum, kSeqDefaultMinimum)) add("min=" + num(p.minimum));
    if (!same(p.maximum, kSeqDefaultMaximum)) add("max=" + num(p.maximum));
    return nameText(p.name) + "=" + v + (extra.empty() ? "" : "[" + extra + "]");
}

// Layer, start and length are written even when zero; the other fields appear only when they
// differ from their defaults. Each command then takes one line, with its parameters after its kind
// and action.
void writeEvent(std::string& out, const SeqFileEvent& e) {
    out += "\nevent";
    if (!e.label.empty()) out += " " + quoted(e.label);
    out += "\n  layer " + std::to_string(e.layer);
    out += "\n  start " + num(e.start);
    out += "\n  length " + num(e.length);
    if (!same(e.offset, 0)) out += "\n  offset " + num(e.offset);
    if (!same(e.speed, 1)) out += "\n  speed " + num(e.speed);
    if (e.id != 0) out += "\n  id " + std::to_string(e.id);
    // The two values are told apart by position alone, so both are written when either is nonzero.
    if (e.reserved1 || e.reserved2)
        out += "\n  reserved " + std::to_string(e.reserved1) + " " + std::to_string(e.reserved2);
    for (const SeqFileCommand& c : e.commands) {
        out += "\n  " + nameText(c.kind) + " " + nameText(c.action);
        for (const SeqFileParam& p : c.params) out += " " + paramText(p);
    }
    out += "\n";
}

}  // namespace

// The timeline's own fields come first and the events last, each opened by a blank line. The name
// and end lines are written even when empty or zero.
std::string seqTextWrite(const SeqFile& f) {
    std::string out = "timeline " + quoted(f.name) + "\n";
    if (!same(f.start, 0)) out += "start " + num(f.start) + "\n";
    out += "end " + num(f.end) + "\n";
    // With no markers to list, a negative count gets a line of its own, so it stays distinct from
    // a plain empty list. The event count below is treated alike.
    if (!f.markers.empty()) {
        out += "markers";
        for (double m : f.markers) out += " " + num(m);
        out += "\n";
    } else if (f.markerCount < 0) {
        out += "markercount " + std::to_string(f.markerCount) + "\n";
    }
    if (f.events.empty() && f.eventCount < 0) out += "eventcount " + std::to_string(f.eventCount) + "\n";
    // One changed header string brings out both, because they are told apart by position.
    if (f.header1 != kSeqDefaultHeader1 || f.header2 != kSeqDefaultHeader2)
        out += "header " + quoted(f.header1) + " " + quoted(f.header2) + "\n";
    if (!f.note.empty()) out += "note " + quoted(f.note) + "\n";
    if (!same(f.value1, 0) || !same(f.value2, 0)) out += "values " + num(f.value1) + " " + num(f.value2) + "\n";
    for (const SeqFileEvent& e : f.events) writeEvent(out, e);
    return out;
}
