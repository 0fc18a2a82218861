// Demo clock conversions and the start and end rules.
#include "runtime/clock.h"

#include <charconv>
#include <cmath>

#include "geometry/nearest.h"

int32_t clockMsToTicks(double ms) { return nearest(ms * 60.0 / 1000.0); }
// Rounding to whole milliseconds moves the time by at most 0.03 tick, so a tick survives the round
// trip: 1 gives 17 ms, which is 1.02 ticks, and so 1 again.
int32_t clockTicksToMs(double ticks) { return nearest(ticks * 1000.0 / 60.0); }
int32_t clockSecondsToTicks(double seconds) { return nearest(seconds * 60.0); }

namespace {
// Locale-independent: "12.5" is twelve and a half whatever the environment says.
bool clockParseSeconds(const std::string& text, double& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars does not accept a leading plus sign.
    if (first != last && *first == '+') first++;
    auto [end, ec] = std::from_chars(first, last, value);
    // Trailing text such as "12s" fails the end test; "inf" and "nan" parse but are not finite.
    return ec == std::errc() && end == last && std::isfinite(value);
}
}  // namespace

bool clockStartTick(const std::vector<std::string>& params, int32_t sequenceStart, int32_t sequenceEnd,
                    int32_t& startTick, std::string& error) {
    if (params.size() != 1) {
        startTick = sequenceStart;
        return true;
    }
    double seconds = 0;
    if (!clockParseSeconds(params[0], seconds)) {
        error = "\"" + params[0] + "\" is not a start time in seconds";
        return false;
    }
    startTick = clockSecondsToTicks(seconds);
    // With an end of 600, "10" gives tick 600 and starts at 0, not at sequenceStart.
    if (startTick >= sequenceEnd || startTick < 0) startTick = 0;
    return true;
}

FrameVerdict clockFrameCheck(int32_t tick, int32_t sequenceEnd, bool playing) {
    // The end tick itself is still shown. At tick 0 or below, stopped music means the show is
    // over, while playing music means lost sync.
    if (tick > sequenceEnd) return FrameVerdict::EndOfShow;
    if (tick <= 0) return playing ? FrameVerdict::SyncLost : FrameVerdict::EndOfShow;
    return FrameVerdict::Continue;
}
