// The player's loader: the stored timeline turned into ticks, upper-cased names and key lists.
#include "sequence/sequence.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_tempo.h"

#include "geometry/nearest.h"  // time rounding
#include "geometry/vecmath.h"  // PI_F
#include "pack/report.h"
#include "pack/text_reader.h"  // textUpper

#include <algorithm>

namespace {


// At most 255 characters, ASCII letters upper-cased.
std::string playerLine(const std::string& s) { return textUpper(s.substr(0, 255)); }

// Seconds to ticks of 1/60 s, so 2.5 gives 150. The 32-bit result relies on parseSequence having
// removed unusable times first.
int32_t ticks(double seconds) { return nearest(seconds * 60.0); }

// Key times of absurd positions are held within a range where key-list arithmetic on them and
// on local times (at most 2^30) cannot overflow.
int32_t keyTime(int32_t eventLength, double position) {
    // Position 1 lands one tick past the event's length: with a length of 59, position 0.5 gives
    // 30 and position 1 gives 60.
    constexpr int32_t kLimit = 1 << 29;
    return std::clamp(nearest((double(eventLength) + 1.0) * position), -kLimit, kLimit);
}

SequenceParam playerParam(const SeqFileParam& p, int32_t eventLength) {
    SequenceParam q;
    q.name = playerLine(p.name);
    q.mode = ParamMode(p.mode);
    q.constant = float(p.constant);
    q.frequency = float(p.frequency);
    q.amplitude = float(p.amplitude);
    q.offset = float(p.offset);
    q.phase = float(p.phaseDegrees) * PI_F / 180.0f;
    // keyCount is the announced number and can exceed the keys present, since reading stops after
    // a key beyond 0.999: 5 announced with the third at 1.0 sets up for 5 and appends 3.
    if (p.keyCount > 0) {
        keyListInit(q.keys, p.keyCount);
        for (const SeqFileKey& k : p.keys)
            keyListAppend(q.keys, keyTime(eventLength, k.position), 0.5f, float(k.value), 0, 0);
        keyListTangents(q.keys);
    }
    q.minimum = float(p.minimum);
    q.maximum = float(p.maximum);
    q.text = playerLine(p.text);
    return q;
}

SequenceEvent playerEvent(const SeqFileEvent& e) {
    SequenceEvent ev;
    ev.start = ticks(e.start);
    ev.offset = ticks(e.offset);
    // Must be set before the commands are converted, because key times are scaled by this length
    // in ticks.
    ev.length = ticks(e.length);
    ev.layer = e.layer;
    ev.speed = float(e.speed);
    ev.commands.reserve(e.commands.size());
    for (const SeqFileCommand& c : e.commands) {
        SequenceCommand cmd;
        cmd.kind = playerLine(c.kind);
        cmd.action = playerLine(c.action);
        cmd.params.reserve(c.params.size());
        for (const SeqFileParam& p : c.params) cmd.params.push_back(playerParam(p, ev.length));
        ev.commands.push_back(std::move(cmd));
    }
    return ev;
}

}  // namespace

void parseSequence(Sequence& sequence, std::span<const uint8_t> bytes, const std::string& fileName) {
    SeqFile file;
    seqFileRead(bytes, file);
    // Runs before any conversion, so the narrowing to float and ticks below sees only usable
    // numbers. Each replacement is reported and loading goes on.
    for (const std::string& problem : seqFileRefuseUnusable(file)) reportError(fileName, 0, 0, problem);
    sequence = Sequence{};
    sequence.start = ticks(file.start);
    sequence.end = ticks(file.end);
    sequence.name = playerLine(file.name);
    sequence.markers.reserve(file.markers.size());
    // Markers keep only the low 16 bits of their tick, read as signed: 600 s is 36000 ticks and is
    // stored as -29536.
    for (double m : file.markers) sequence.markers.push_back(int16_t(uint16_t(uint32_t(ticks(m)) & 0xFFFF)));
    sequence.events.reserve(file.events.size());
    for (const SeqFileEvent& e : file.events) sequence.events.push_back(playerEvent(e));
    // Taken from the stored form, after unusable numbers were put right, not from the converted
    // events.
    const SeqTempo tempo = seqFileTempo(file);
    sequence.tempoBpm = tempo.bpm;
    sequence.tempoOffset = tempo.offset;
}
