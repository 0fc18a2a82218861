// Numbers of a stored timeline the player cannot compute with: refused where they are read, the
// rest of the timeline kept.
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "sequence/sequence_file.h"
#include "sequence/sequence_text.h"  // the default clamps

namespace {

// Six significant digits at most, so 100000000 reads as 1e+08; infinities and NaN come out as
// words.
std::string shown(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Where a value sits, for the messages: event 3 "label", its second command's SX.
std::string eventPlace(size_t index, const SeqFileEvent& e) {
    // index counts from 0 and the message from 1, so index 2 reads as event 3.
    return "event " + std::to_string(index + 1) + (e.label.empty() ? "" : " \"" + e.label + "\"");
}

}  // namespace

// An empty result means the number can be used. The finite test comes before the range tests
// because comparisons with NaN are false, so a NaN would pass them both.
std::string seqNumberProblem(double v, SeqNumberUse use) {
    if (use == SeqNumberUse::Any) return {};
    if (!std::isfinite(v)) return shown(v) + " is not a finite number";
    if (use == SeqNumberUse::Time && std::fabs(v) > SEQ_MAX_SECONDS)
        return shown(v) + " seconds is beyond the " + shown(SEQ_MAX_SECONDS) + " a timeline can count";
    // FLT_MAX itself still passes; a finite double such as 1e39 does not.
    if (std::fabs(v) > double(FLT_MAX)) return shown(v) + " is beyond the range of the player's numbers (" + shown(FLT_MAX) + ")";
    return {};
}

// Repairs file in place and returns one message for each refusal, in the order found. A bad start
// or length costs the whole event, a bad key only that key; other fields get a replacement value.
std::vector<std::string> seqFileRefuseUnusable(SeqFile& file) {
    std::vector<std::string> said;
    // Returns true when v was usable and is left as it was; otherwise records the message and
    // overwrites v with instead.
    auto check = [&](double& v, SeqNumberUse use, const std::string& what, double instead, const std::string& effect) {
        const std::string problem = seqNumberProblem(v, use);
        if (problem.empty()) return true;
        said.push_back(what + " " + problem + "; " + effect);
        v = instead;
        return false;
    };
    check(file.start, SeqNumberUse::Time, "the timeline's start", 0, "it starts at 0");
    check(file.end, SeqNumberUse::Time, "the timeline's end", 0, "the show ends at once");
    std::vector<SeqFileEvent> kept;
    kept.reserve(file.events.size());
    for (size_t i = 0; i < file.events.size(); i++) {
        SeqFileEvent& e = file.events[i];
        const std::string place = eventPlace(i, e);
        bool plays = check(e.start, SeqNumberUse::Time, place + ": the start", 0, "the event is not played");
        // check stands left of && so that it runs even after a refused start: both faults are then
        // reported.
        plays = check(e.length, SeqNumberUse::Time, place + ": the length", 0, "the event is not played") && plays;
        check(e.offset, SeqNumberUse::Time, place + ": the offset", 0, "0 is used");
        check(e.speed, SeqNumberUse::Value, place + ": the speed", 1, "1 is used");
        for (SeqFileCommand& c : e.commands)
            for (SeqFileParam& p : c.params) {
                const std::string of = place + ", " + c.kind + " " + c.action + " " + p.name + ":";
                check(p.constant, SeqNumberUse::Value, of + " the value", 0, "0 is used");
                check(p.frequency, SeqNumberUse::Value, of + " the frequency", 0, "0 is used");
                check(p.amplitude, SeqNumberUse::Value, of + " the amplitude", 0, "0 is used");
                check(p.offset, SeqNumberUse::Value, of + " the offset", 0, "0 is used");
                check(p.phaseDegrees, SeqNumberUse::Value, of + " the phase", 0, "0 is used");
                check(p.minimum, SeqNumberUse::Value, of + " the minimum", kSeqDefaultMinimum, "no lower clamp is used");
                check(p.maximum, SeqNumberUse::Value, of + " the maximum", kSeqDefaultMaximum, "no upper clamp is used");
                const size_t before = p.keys.size();
                // The || stops at a bad position, so a key yields one message at most.
                std::erase_if(p.keys, [&](SeqFileKey& k) {
                    return !check(k.position, SeqNumberUse::Value, of + " a key position", 0, "the key is left out") ||
                           !check(k.value, SeqNumberUse::Value, of + " a key value", 0, "the key is left out");
                });
                // The stored count may differ from the number of keys, and the text writer keeps
                // that difference, so it is rewritten only when a key was dropped: five keys with
                // two refused give 3.
                if (p.keys.size() != before) p.keyCount = uint8_t(p.keys.size());
            }
        // Messages number events by their place in the original list, not by their place in kept.
        if (plays) kept.push_back(std::move(e));
    }
    // An untouched list keeps its stored count, which may be negative for an empty list. The
    // comparison needs both lists, so it comes before the move.
    if (kept.size() != file.events.size()) file.eventCount = int32_t(kept.size());
    file.events = std::move(kept);
    return said;
}
