// The demo clock's conversions, the start-time rule and the per-frame end and sync checks.
#include <gtest/gtest.h>

#include "geometry/nearest.h"
#include "runtime/clock.h"

struct MsCase { double ms; int32_t tick; };
const MsCase kMsCases[] = {
    {1000, 60}, {8, 0}, {9, 1}, {25, 2}, {20000, 1200},  // 8 ms is 0.48 ticks
};

TEST(Clock, MillisecondsToTicksRoundsHalvesToEven) {
    for (const MsCase& c : kMsCases) EXPECT_EQ(clockMsToTicks(c.ms), c.tick) << c.ms << " ms";
}

TEST(Clock, NearestRoundsHalvesToEven) {
    EXPECT_EQ(nearest(0.5), 0);
    EXPECT_EQ(nearest(1.5), 2);
    EXPECT_EQ(nearest(2.5), 2);
    EXPECT_EQ(nearest(-0.5), 0);
    EXPECT_EQ(nearest(-1.5), -2);
    EXPECT_EQ(nearest(0.49), 0);
    EXPECT_EQ(nearest(1e12), INT32_MAX);
}

TEST(Clock, TicksAndSecondsConversions) {
    EXPECT_EQ(clockSecondsToTicks(12.5), 750);
    EXPECT_EQ(clockTicksToMs(750), 12500);
    EXPECT_EQ(clockTicksToMs(1), 17);    // 16.67
    EXPECT_EQ(clockTicksToMs(3), 50);
    EXPECT_EQ(clockSecondsToTicks(0.0125), 1);  // 0.75
    EXPECT_EQ(clockSecondsToTicks(1.0 / 120.0), 0);  // 0.5 rounds to even
}

struct StartCase {
    std::vector<std::string> params;
    int32_t expected;
};
const StartCase kStartCases[] = {
    {{}, 30},                // no parameter: the file's start
    {{"0"}, 0},
    {{"12.5"}, 750},
    {{"1e1"}, 600},
    {{"99999"}, 0},          // at or beyond the end starts at 0
    {{"100"}, 0},            // exactly the end tick (6000)
    {{"-3"}, 0},             // negative
    {{"5", "7"}, 30},        // two parameters are ignored
};

TEST(Clock, StartTickRule) {
    for (const StartCase& c : kStartCases) {
        int32_t tick = -1;
        std::string error;
        ASSERT_TRUE(clockStartTick(c.params, 30, 6000, tick, error)) << error;
        EXPECT_EQ(tick, c.expected) << (c.params.empty() ? "(none)" : c.params[0]);
    }
}

TEST(Clock, MalformedStartTimeIsAnError) {
    for (const char* bad : {"abc", "12.5s", "", "nan", "1,5"}) {
        int32_t tick = 0;
        std::string error;
        EXPECT_FALSE(clockStartTick({bad}, 0, 6000, tick, error)) << bad;
        EXPECT_NE(error.find(std::string("\"") + bad + "\""), std::string::npos) << error;
    }
}

TEST(Clock, FrameChecks) {
    EXPECT_EQ(clockFrameCheck(100, 6000, true), FrameVerdict::Continue);
    EXPECT_EQ(clockFrameCheck(6000, 6000, true), FrameVerdict::Continue);   // the end tick still plays
    EXPECT_EQ(clockFrameCheck(6001, 6000, true), FrameVerdict::EndOfShow);
    EXPECT_EQ(clockFrameCheck(0, 6000, false), FrameVerdict::EndOfShow);    // the music stopped
    EXPECT_EQ(clockFrameCheck(0, 6000, true), FrameVerdict::SyncLost);
    EXPECT_EQ(clockFrameCheck(-5, 6000, true), FrameVerdict::SyncLost);
    EXPECT_EQ(clockFrameCheck(1, 0, true), FrameVerdict::EndOfShow);        // an empty sequence ends at once
}
