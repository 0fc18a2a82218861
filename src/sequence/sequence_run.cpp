// The sequencer: per layer the first active event, its commands in order, then the standard
// state that every frame ends with.
#include "sequence/sequence_internal.h"

#include "geometry/nearest.h"  // local-time rounding

#include "geometry/vecmath.h"  // PI_F

#include <algorithm>
#include <cmath>
#include <string_view>

namespace {

// Local times are held within this so that key-list arithmetic on them cannot overflow (key
// times are loaded within 2^29).
constexpr int64_t kMaxLocalTime = int64_t(1) << 30;
constexpr int kLayerSlots = 256;  // layers are stored as bytes

bool eventActive(const SequenceEvent& e, int32_t now) {
    return e.start <= now && int64_t(now) <= int64_t(e.start) + e.length;
}

int32_t localTimeAt(const SequenceEvent& e, int32_t tick) { return sequenceLocalTime(e, tick); }

void runEvent(Sequence& sequence, SequenceEvent& e, int32_t now, int32_t previous, bool finish) {
    for (SequenceCommand& c : e.commands) {
        if (!knownCommandKind(c.kind)) continue;
        CommandRun run{e, c, now, previous, localTimeAt(e, now), localTimeAt(e, previous)};
        CommandPass pass{sequence, c, finish};
        dispatchCommand(run, pass);
    }
}

const SequenceParam* lastParam(const CommandRun& run, std::string_view name) {
    const auto& params = run.command.params;
    for (size_t i = params.size(); i-- > 0;)
        if (std::string_view(params[i].name) == name) return &params[i];
    return nullptr;
}

}  // namespace

void runSequence(Sequence& sequence, const SequenceRequest& request) {
    const int32_t now = request.now, previous = request.previous;
    const bool finish = request.mainPass;
    const int32_t firstLayer = request.firstLayer, lastLayer = request.lastLayer;
    if (now > sequence.end) return;
    if (finish) sequenceState().viewportChanged = false;
    // One scan finds the first active event of every layer in the range; taking them in layer
    // order is the same as scanning the list once per layer, since commands never change which
    // events are active.
    int lo = std::max(firstLayer, 0), hi = std::min(lastLayer, kLayerSlots - 1);
    int32_t first[kLayerSlots];
    std::fill(first, first + kLayerSlots, -1);
    auto& events = sequence.events;
    for (size_t i = 0; i < events.size(); i++) {
        int layer = events[i].layer;
        if (layer >= lo && layer <= hi && first[layer] < 0 && eventActive(events[i], now)) first[layer] = int32_t(i);
    }
    for (int layer = lo; layer <= hi; layer++)
        if (first[layer] >= 0) runEvent(sequence, events[size_t(first[layer])], now, previous, finish);
    if (finish) sequenceFrameEnd();
}

int32_t sequenceLocalTime(const SequenceEvent& e, int32_t tick) {
    int64_t t = int64_t(nearest(double(int64_t(tick) - e.start) * double(e.speed))) + e.offset;
    return int32_t(std::clamp<int64_t>(t, 0, kMaxLocalTime));
}

int32_t sequenceActiveEvent(const Sequence& sequence, int32_t now, int32_t layer) {
    if (now > sequence.end) return -1;
    for (size_t i = 0; i < sequence.events.size(); i++)
        if (sequence.events[i].layer == layer && eventActive(sequence.events[i], now)) return int32_t(i);
    return -1;
}

// Modes other than 0 to 3, and keyed modes without keys, give the constant.
float evalParam(const SequenceParam& param, int32_t localTime, int32_t eventLength) {
    localTime = int32_t(std::clamp<int64_t>(localTime, -kMaxLocalTime, kMaxLocalTime));
    float v = param.constant, y = 0, z = 0;
    switch (param.mode) {
    case ParamMode::Linear:
        if (param.keys.count > 0) keyListLinear(param.keys, localTime, v, y, z);
        break;
    case ParamMode::Spline:
        if (param.keys.count > 0) keyListSpline(param.keys, localTime, v, y, z);
        break;
    case ParamMode::Sine: {
        int64_t half = eventLength >= 0 ? eventLength / 2 : -((-int64_t(eventLength) + 1) / 2);
        int64_t divisor = half + 1 != 0 ? half + 1 : 1;
        v = std::sin(param.frequency * PI_F * float(localTime) / float(divisor) + param.phase) * param.amplitude +
            param.offset;
        break;
    }
    default:
        break;
    }
    if (v < param.minimum) v = param.minimum;
    else if (v > param.maximum) v = param.maximum;
    return v;
}

float commandNumber(const CommandRun& run, const char* name, float fallback) {
    const SequenceParam* p = lastParam(run, name);
    return p ? evalParam(*p, run.localTime, run.event.length) : fallback;
}

std::string commandText(const CommandRun& run, const char* name) {
    const SequenceParam* p = lastParam(run, name);
    return p ? p->text : std::string();
}
