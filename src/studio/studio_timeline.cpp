// The studio page's model of the timeline, built from the joined text with the parser's places.
#include "studio/studio_timeline.h"

#include <nlohmann/json.hpp>  // the model is JSON

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "sequence/sequence.h"       // ticks, evaluation, the active event
#include "sequence/sequence_tempo.h" // bars and beats
#include "sequence/sequence_text.h"  // the text form and its places

using nlohmann::json;

namespace {

// Curves are sampled at most this often over an event; enough for a smooth line on any screen.
constexpr int kCurveSamples = 240;

// Gives the index of the part whose lines hold this line, or -1 when it falls outside the parts,
// as a line written by the joiner does. A part with firstLine 10 and 5 lines covers 10 to 14.
int partOf(const StudioJoinedTimeline& joined, int line) {
    for (size_t i = 0; i < joined.parts.size(); i++)
        if (line >= joined.parts[i].firstLine && line < joined.parts[i].firstLine + joined.parts[i].lines) return int(i);
    return -1;
}

// A line of the joined text as "source:line", or "timeline:line" for the joiner's own lines.
std::string placeName(const StudioJoinedTimeline& joined, int line) {
    int part = partOf(joined, line);
    if (part < 0) return "timeline:" + std::to_string(line);
    const StudioPart& p = joined.parts[size_t(part)];
    return p.source + ":" + std::to_string(line - p.firstLine + 1);
}

// The views point into text, so it must outlive them. Line l of the parser's places is element l -
// 1.
std::vector<std::string_view> splitLines(const std::string& text) {
    std::vector<std::string_view> lines;
    size_t at = 0;
    // The <= lets empty text give one empty line, and gives text ending in a newline an empty last
    // line. After the last line, at is size + 1, which ends the loop.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Copies the characters between two places, the end not included. A place that has no offset, or a
// span that runs backwards, gives an empty string.
std::string spanText(const std::string& text, const SeqTextSpan& span) {
    size_t from = studioOffsetOf(text, span.from.line, span.from.column);
    size_t to = studioOffsetOf(text, span.to.line, span.to.column);
    if (from == std::string::npos || to == std::string::npos || to < from) return {};
    return text.substr(from, to - from);
}

// What an event draws, for a bar without a label: its first command and the name it acts on.
std::string drawsOf(const SeqFileEvent& e) {
    if (e.commands.empty()) return "(no command)";
    const SeqFileCommand& c = e.commands[0];
    std::string out = c.kind + " " + c.action;
    for (const SeqFileParam& p : c.params)
        if ((p.name == "NAME" || p.name == "name") && !p.text.empty()) {
            out += " " + p.text;
            break;
        }
    // The count leaves out the command already named: an event with three commands ends in "+2".
    if (e.commands.size() > 1) out += " +" + std::to_string(e.commands.size() - 1);
    return out;
}

const char* modeName(uint8_t mode) {
    switch (ParamMode(mode)) {
    case ParamMode::Constant: return "constant";
    case ParamMode::Linear: return "linear";
    case ParamMode::Spline: return "spline";
    case ParamMode::Sine: return "sine";
    }
    return "constant";  // other codes give the constant
}

// Six significant digits draw any curve exactly enough and keep the model small (a float would
// otherwise be written with the seventeen digits of its double).
double shortValue(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", double(v));
    return std::strtod(text, nullptr);
}

// The parameter's value over the event as the player evaluates it, at show ticks.
json curveOf(const SequenceEvent& e, const SequenceParam& p) {
    json ticks = json::array(), values = json::array();
    // A negative length counts as 0, which leaves one sample at the event's start.
    const int64_t length = std::max<int64_t>(e.length, 0);
    // An event of up to 240 ticks is sampled at each tick, both ends included, so length 100 gives
    // 101 samples. A longer one is spread over 241.
    const int64_t steps = std::min<int64_t>(length, kCurveSamples);
    double lo = INFINITY, hi = -INFINITY;
    for (int64_t i = 0; i <= steps; i++) {
        // The product is 64-bit, and the test for 0 steps avoids a division by zero. With length
        // 1000, sample 1 lies 4 ticks after the start (1000 / 240 rounded down) and sample 240
        // exactly at 1000.
        int32_t tick = int32_t(e.start + (steps == 0 ? 0 : length * i / steps));
        float v = evalParam(p, sequenceLocalTime(e, tick), e.length);
        // JSON has no NaN or infinity and the library would write null, so such a sample becomes
        // 0. This has to come before lo and hi are updated.
        if (!std::isfinite(v)) v = 0;
        lo = std::min(lo, shortValue(v)), hi = std::max(hi, shortValue(v));
        ticks.push_back(tick);
        values.push_back(shortValue(v));
    }
    return {{"ticks", ticks}, {"values", values}, {"lo", lo}, {"hi", hi}};
}

// Decides whether a parameter gets a curve or a single value. Sine needs no keys; linear and
// spline without keys count as constant.
bool animated(const SeqFileParam& p) {
    ParamMode m = ParamMode(p.mode);
    return m == ParamMode::Sine || ((m == ParamMode::Linear || m == ParamMode::Spline) && p.keyCount > 0);
}

// For each event, the tick ranges where it is the one its layer runs (the first active event in
// file order): between two consecutive starts or ends nobody's activity changes.
std::vector<json> winningRanges(const Sequence& seq) {
    // Starting from empty arrays, an event that wins nowhere is written as [] and not as null.
    std::vector<json> wins(seq.events.size(), json::array());
    for (int layer = 0; layer < 256; layer++) {
        std::vector<int64_t> cuts;
        // An event's last tick is start + length, so its activity changes at start and at start +
        // length + 1. Start 10 with length 5 cuts at 10 and 16.
        for (const SequenceEvent& e : seq.events)
            if (e.layer == layer && e.length >= 0) cuts.push_back(e.start), cuts.push_back(int64_t(e.start) + e.length + 1);
        if (cuts.empty()) continue;
        cuts.push_back(int64_t(seq.end) + 1);
        std::sort(cuts.begin(), cuts.end());
        // Equal cuts would make a range that ends before it begins.
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (size_t i = 0; i + 1 < cuts.size(); i++) {
            // Cuts are 64-bit because start + length + 1 can pass the 32-bit range; such a cut
            // cannot be asked about as a tick.
            if (cuts[i] < INT32_MIN || cuts[i] > INT32_MAX) continue;
            // Asking at the first tick is enough, as the answer holds up to the next cut.
            int32_t winner = sequenceActiveEvent(seq, int32_t(cuts[i]), layer);
            if (winner < 0) continue;
            json& w = wins[size_t(winner)];
            // Joins a range to the one before it when the same event goes on winning. If event 0
            // covers 10 to 30 and event 1 covers 0 to 20, the cuts are 0, 10, 21 and 31; event 0
            // wins 10 to 20 and 21 to 30, stored as [10, 30], and event 1 keeps [0, 9].
            if (!w.empty() && w.back()[1].get<int64_t>() == cuts[i] - 1) w.back()[1] = cuts[i + 1] - 1;
            else w.push_back({cuts[i], cuts[i + 1] - 1});
        }
    }
    return wins;
}

json partsJson(const StudioJoinedTimeline& joined, const std::vector<std::string>& versions) {
    json parts = json::array();
    for (size_t i = 0; i < joined.parts.size(); i++)
        parts.push_back({{"source", joined.parts[i].source},
                         {"version", i < versions.size() ? versions[i] : std::string()}});
    return parts;
}

}  // namespace

size_t studioPartOffset(const StudioJoinedTimeline& joined, const StudioPart& part) {
    return studioOffsetOf(joined.text, part.firstLine, 1);
}

// Works from two forms of the same timeline: the parsed text gives names, written values and
// places, while the Sequence made from it gives ticks, curves and winners. Events, commands and
// parameters are matched between them by index, so both must keep the same order.
std::string studioTimelineModel(const StudioJoinedTimeline& joined, const std::vector<std::string>& versions) {
    SeqFile file;
    SeqTextError error;
    SeqTextLines places;
    json model;
    model["parts"] = partsJson(joined, versions);
    if (joined.parts.empty()) {
        model["error"] = "timeline: no timeline text (*.txt)";
        // The replace handler puts a substitute character for bytes that are not valid UTF-8; with
        // the default handler dump would throw on them.
        return model.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    if (!seqTextParse(joined.text, file, error, &places)) {
        // The parser counts lines in the joined text, so the line is turned back into one of the
        // source file.
        model["error"] = placeName(joined, error.line) + ":" + std::to_string(error.column) + ": " + error.message;
        return model.dump(-1, ' ', false, json::error_handler_t::replace);
    }
    Sequence seq;
    parseSequence(seq, seqFileWrite(file));
    const std::vector<std::string_view> lines = splitLines(joined.text);
    model["name"] = file.name;
    model["start"] = file.start;
    model["end"] = file.end;
    model["endTick"] = seq.end;
    model["markers"] = file.markers;
    const SeqTempo tempo = seqFileTempo(file);
    model["bpm"] = tempo.bpm;
    model["bpmOffset"] = tempo.offset;
    std::vector<json> wins = winningRanges(seq);
    json events = json::array();
    // The three lists run in parallel, and the loop stops at the shortest.
    for (size_t i = 0; i < file.events.size() && i < seq.events.size() && i < places.size(); i++) {
        const SeqFileEvent& fe = file.events[i];
        const SequenceEvent& e = seq.events[i];
        const SeqTextEventPlaces& at = places[i];
        json ev;
        ev["index"] = i;
        ev["label"] = fe.label;
        ev["draws"] = drawsOf(fe);
        ev["layer"] = fe.layer;
        ev["start"] = fe.start;
        ev["length"] = fe.length;
        ev["startText"] = spanText(joined.text, at.start);
        ev["lengthText"] = spanText(joined.text, at.length);
        ev["startTick"] = e.start;
        ev["lengthTick"] = e.length;
        ev["offsetTick"] = e.offset;
        ev["speed"] = e.speed;
        ev["wins"] = wins[i];
        ev["place"] = placeName(joined, at.event.line);
        // The event's own lines: to the next event of the same part, without the blank lines
        // and comment lines that lead into the next.
        int part = partOf(joined, at.event.line);
        int last = part < 0 ? at.event.line : joined.parts[size_t(part)].firstLine + joined.parts[size_t(part)].lines - 1;
        if (i + 1 < places.size()) last = std::min(last, places[i + 1].event.line - 1);
        auto leadsIn = [&](int l) {  // blank, or a comment only
            // Reads the line without a range check, so the loop below tests last against the line
            // count before calling this.
            size_t word = lines[size_t(l - 1)].find_first_not_of(" \t");
            return word == std::string_view::npos || lines[size_t(l - 1)][word] == '#';
        };
        while (last > at.event.line && last <= int(lines.size()) && leadsIn(last)) last--;
        // An empty version marks a part the page may not read, so its lines are left out of the
        // model.
        ev["editable"] = part >= 0 && size_t(part) < versions.size() && !versions[size_t(part)].empty();
        if (ev["editable"]) {
            json text = json::array();
            for (int l = at.event.line; l <= last && l <= int(lines.size()); l++) text.push_back(std::string(lines[size_t(l - 1)]));
            ev["source"] = {{"file", joined.parts[size_t(part)].source},
                            {"line", at.event.line - joined.parts[size_t(part)].firstLine + 1},
                            {"lines", text}};
        }
        json commands = json::array();
        for (size_t c = 0; c < fe.commands.size() && c < e.commands.size() && c < at.commands.size(); c++) {
            const SeqFileCommand& fc = fe.commands[c];
            json params = json::array();
            for (size_t p = 0; p < fc.params.size() && p < e.commands[c].params.size(); p++) {
                const SeqFileParam& fp = fc.params[p];
                json pj = {{"name", fp.name}, {"mode", modeName(fp.mode)}};
                if (p < at.commands[c].params.size()) pj["place"] = placeName(joined, at.commands[c].params[p].line);
                if (!fp.text.empty()) pj["text"] = fp.text;
                // A constant parameter is finished here: it gets a value but no curve, keys or
                // limits.
                if (!animated(fp)) {
                    pj["value"] = fp.constant;
                    params.push_back(pj);
                    continue;
                }
                pj["curve"] = curveOf(e, e.commands[c].params[p]);
                if (ParamMode(fp.mode) == ParamMode::Sine) {
                    pj["sine"] = {{"freq", fp.frequency}, {"amp", fp.amplitude}, {"offset", fp.offset}, {"phase", fp.phaseDegrees}};
                } else {
                    json keys = json::array();
                    // The conditional makes a temporary, which the const reference keeps alive
                    // through the loop over the keys.
                    const auto& spans = p < at.commands[c].keys.size() ? at.commands[c].keys[p] : std::vector<SeqTextKeySpans>{};
                    const KeyList& kl = e.commands[c].params[p].keys;
                    for (size_t k = 0; k < fp.keys.size(); k++) {
                        json kj = {{"position", fp.keys[k].position}, {"value", fp.keys[k].value}};
                        // The key's time comes from the Sequence, whose list may be shorter; a key
                        // beyond it has no localTick.
                        if (k < size_t(kl.count)) kj["localTick"] = kl.keys[k].time;
                        if (k < spans.size()) {
                            kj["positionText"] = spanText(joined.text, spans[k].position);
                            kj["valueText"] = spanText(joined.text, spans[k].value);
                        }
                        keys.push_back(kj);
                    }
                    pj["keys"] = keys;
                }
                // Limits are written when they are tighter than the defaults, so a missing min or
                // max means the default applies.
                if (fp.minimum > kSeqDefaultMinimum) pj["min"] = fp.minimum;
                if (fp.maximum < kSeqDefaultMaximum) pj["max"] = fp.maximum;
                params.push_back(pj);
            }
            commands.push_back({{"kind", fc.kind}, {"action", fc.action}, {"place", placeName(joined, at.commands[c].command.line)},
                                {"params", params}});
        }
        ev["commands"] = commands;
        events.push_back(ev);
    }
    model["events"] = events;
    return model.dump(-1, ' ', false, json::error_handler_t::replace);
}
