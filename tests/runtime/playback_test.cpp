// Moving through the show: where seeks land, when the loop range sends the clock back, and the
// render progress line.
#include <gtest/gtest.h>

#include <GL/freeglut.h>  // the special key codes

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/audio.h"
#include "runtime/capture_progress.h"
#include "runtime/playback.h"
#include "runtime/runtime.h"
#include "runtime/scrub.h"
#include "sequence/sequence.h"

struct ClampCase {
    int32_t ms, endTick, streamMs, expected;
};
// Tick 1 is 17 ms (tick 0 reads as lost sync); the end is the earlier of the show's last tick
// and a tick before the music's end.
const ClampCase kClampCases[] = {
    {-5000, 600, 20000, 17},  {0, 600, 20000, 17},       {5000, 600, 20000, 5000},
    {15000, 600, 20000, 10000}, {15000, 6000, 12000, 11983}, {500, 0, 20000, 17},
};

TEST(Playback, SeeksLandInsideTheShowAndTheMusic) {
    for (const ClampCase& c : kClampCases)
        EXPECT_EQ(playbackClampMs(c.ms, c.endTick, c.streamMs), c.expected) << c.ms << " ms, end tick " << c.endTick;
}

TEST(Playback, LoopSendsTheClockBackOnlyOnceItReachesTheEnd) {
    EXPECT_EQ(playbackLoopTarget(1999, 1000, 2000), -1);
    EXPECT_EQ(playbackLoopTarget(2000, 1000, 2000), 1000);
    EXPECT_EQ(playbackLoopTarget(9000, 1000, 2000), 1000) << "a seek beyond the end comes back too";
    EXPECT_EQ(playbackLoopTarget(9000, 1000, -1), -1) << "no end: no loop";
    EXPECT_EQ(playbackLoopTarget(9000, -1, 2000), -1);
}

TEST(Playback, LoopMarksKeepTheRangeInOrder) {
    playbackReset();
    playbackMarkLoopEnd(3000);  // no start yet: the loop starts at the beginning
    EXPECT_EQ(playbackState().loopStartMs, 17);
    EXPECT_EQ(playbackState().loopEndMs, 3000);
    playbackMarkLoopStart(1000);
    EXPECT_EQ(playbackState().loopEndMs, 3000);
    playbackMarkLoopEnd(500);  // before the start: ignored
    EXPECT_EQ(playbackState().loopEndMs, 3000);
    playbackMarkLoopStart(4000);  // after the end: the end goes
    EXPECT_EQ(playbackState().loopStartMs, 4000);
    EXPECT_EQ(playbackState().loopEndMs, -1);
    playbackClearLoop();
    EXPECT_EQ(playbackState().loopStartMs, -1);
    playbackReset();
}

struct ProgressCase {
    long done, total;
    double seconds;
    const char* expected;
};
const ProgressCase kProgressCases[] = {
    {0, 950, 0.0, "frame 0/950  0.0 fps"},
    {123, 950, 2.0, "frame 123/950  61.5 fps  0:13 left"},
    {10, 360010, 5.0, "frame 10/360010  2.0 fps  50:00:00 left"},
    {950, 950, 20.0, "frame 950/950  47.5 fps  0:00 left"},
};

TEST(CaptureProgress, LineNamesFramesRateAndTimeLeft) {
    for (const ProgressCase& c : kProgressCases) EXPECT_EQ(captureProgressLine(c.done, c.total, c.seconds), c.expected);
}

// The keys on a real stream (the null output, whose clock runs in real time): seeks land a
// second away and mark a time jump; a pause holds the clock and playing resumes where it stopped.
class PlaybackKeys : public ::testing::Test {
protected:
    void SetUp() override {
        playbackReset();
        runtimeReset();
        rootSequence().end = 6000;
        ASSERT_TRUE(audioInit(AudioOutput::None));
        ASSERT_TRUE(audioStreamOpen(std::string(TOVEXA_TEST_DATA) + "/runtime/short.mp3"));  // 2.064 s
        ASSERT_EQ(audioStreamPlay(), 0);
    }
    void TearDown() override {
        audioStreamClose();
        audioClose();
        sequenceReset();
        playbackReset();
    }
    static void frameReads() { runtimeState().frameTimeMs = audioStreamTimeMs(); }
};

TEST_F(PlaybackKeys, ArrowsSeekBySecondsAndMarkATimeJump) {
    audioStreamSetTimeMs(500);
    frameReads();
    handleSpecialKey(GLUT_KEY_RIGHT, 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 1500, 30);
    EXPECT_TRUE(playbackState().timeJumped);
    frameReads();
    handleSpecialKey(GLUT_KEY_LEFT, 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 500, 30);
    frameReads();
    handleSpecialKey(GLUT_KEY_PAGE_UP, 0, 0);  // beyond the music: a tick before its end
    EXPECT_NEAR(audioStreamTimeMs(), audioStreamLengthMs() - 17, 30);
    handleSpecialKey(GLUT_KEY_HOME, 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 17, 30);
}

TEST_F(PlaybackKeys, SpaceHoldsTheClockAndResumesWhereItStopped) {
    audioStreamSetTimeMs(800);
    handleKey(' ', 0, 0);
    ASSERT_TRUE(audioStreamPaused());
    int32_t held = audioStreamTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(audioStreamTimeMs(), held) << "paused, the time holds";
    runtimeState().frameTimeMs = held;
    handleSpecialKey(GLUT_KEY_RIGHT, 0, 0);  // a seek while paused stays paused
    EXPECT_EQ(audioStreamTimeMs(), held + 1000);
    EXPECT_TRUE(playbackState().drawPaused) << "the new time is drawn once and held";
    handleKey(' ', 0, 0);
    EXPECT_FALSE(audioStreamPaused());
    EXPECT_NEAR(audioStreamTimeMs(), held + 1000, 30) << "playing resumes from the held time";
}

// Keys come faster than frames (three presses 12 ms apart arrive before the next frame): each
// seek starts where the one before it lands, not at the frame on screen.
TEST_F(PlaybackKeys, KeysFasterThanFramesAddUp) {
    rootSequence().end = 600;  // 10 s; the music is shorter, so seeks stay within 2 s
    audioStreamSetTimeMs(1900);
    frameReads();
    for (int press = 0; press < 3; press++) handleSpecialKey(GLUT_KEY_LEFT, 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 17, 30) << "three seconds back from 1.9 s: the first tick";
    playbackClockRead();
    audioStreamSetTimeMs(100);
    frameReads();
    handleSpecialKey(GLUT_KEY_RIGHT, 0, 0);
    handleSpecialKey(GLUT_KEY_LEFT, 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 100, 30) << "forward and back again";
    playbackClockRead();
    frameReads();
    handleSpecialKey(GLUT_KEY_RIGHT, 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 1100, 30) << "after the frame has read the clock, from the frame's time";
}

// While watching, the end of the show holds its last frame; space plays it again from the start.
TEST_F(PlaybackKeys, EndOfShowHoldsTheLastFrameUntilSpace) {
    rootSequence().end = 60;  // 1 s
    audioStreamSetTimeMs(1200);
    playbackHoldAtEnd();
    EXPECT_TRUE(audioStreamPaused());
    EXPECT_EQ(audioStreamTimeMs(), 1000) << "the show's last tick";
    EXPECT_TRUE(playbackState().atEnd);
    EXPECT_TRUE(playbackState().drawPaused) << "the last frame is drawn once and held";
    handleKey(' ', 0, 0);
    EXPECT_FALSE(audioStreamPaused());
    EXPECT_FALSE(playbackState().atEnd);
    EXPECT_NEAR(audioStreamTimeMs(), 17, 30) << "from the start";
}

// Stepping for authors: a frame at a time, jumps to event starts and markers, slower playing.
TEST(Scrub, FrameStepsLandOnTheNeighbouringTick) {
    for (int32_t ms : {17, 500, 1017, 1025, 59983}) {
        int32_t tick = int32_t(std::lround(ms * 0.06));
        EXPECT_EQ(std::lround(scrubFrameTargetMs(ms, 1) * 0.06), tick + 1) << ms;
        EXPECT_EQ(std::lround(scrubFrameTargetMs(ms, -1) * 0.06), tick - 1) << ms;
    }
}

TEST(Scrub, JumpsFindTheNearestEventStartAndMarker) {
    Sequence s;
    s.events.resize(4);
    s.events[0].start = 0, s.events[0].layer = 0;
    s.events[1].start = 600, s.events[1].layer = 3;
    s.events[2].start = 300, s.events[2].layer = 20;  // not drawn: no stop
    s.events[3].start = 1200, s.events[3].layer = 15;
    s.markers = {0, 480, int16_t(uint16_t(36000))};  // a late marker stored as 16 bits
    struct Case {
        int32_t tick;
        int direction;
        int32_t event, marker;
    };
    for (Case c : {Case{1, 1, 600, 480}, {600, 1, 1200, 36000}, {599, -1, 1, 480}, {601, -1, 600, 480},
                   {1, -1, -1, -1}, {1200, 1, -1, 36000}, {40000, -1, 1200, 36000}}) {
        EXPECT_EQ(scrubEventStartTick(s, c.tick, c.direction), c.event) << c.tick << " " << c.direction;
        EXPECT_EQ(scrubMarkerTick(s, c.tick, c.direction), c.marker) << c.tick << " " << c.direction;
    }
}

TEST_F(PlaybackKeys, FrameStepsPauseAndMoveOneTick) {
    audioStreamSetTimeMs(1000);
    frameReads();
    handleKey('.', 0, 0);
    EXPECT_TRUE(audioStreamPaused()) << "a step pauses a playing show";
    int32_t first = audioStreamTimeMs();
    handleKey('.', 0, 0);  // faster than frames: the steps add up
    handleKey('.', 0, 0);
    EXPECT_EQ(std::lround(audioStreamTimeMs() * 0.06), std::lround(first * 0.06) + 2);
    playbackState().timeJumped = false;  // a frame drew it
    handleKey('.', 0, 0);
    EXPECT_FALSE(playbackState().timeJumped) << "a step forward runs the show on by its tick";
    EXPECT_TRUE(playbackState().drawPaused);
    handleKey(',', 0, 0);
    handleKey(',', 0, 0);
    EXPECT_EQ(std::lround(audioStreamTimeMs() * 0.06), std::lround(first * 0.06) + 1);
    EXPECT_TRUE(playbackState().timeJumped) << "a step back is a jump";
}

TEST_F(PlaybackKeys, ArrowsAndAnglesJumpToEventStartsAndMarkers) {
    Sequence& root = rootSequence();
    root.events.resize(2);
    root.events[0].start = 30, root.events[0].layer = 0;
    root.events[1].start = 90, root.events[1].layer = 1;
    root.markers = {60, 100};
    audioStreamSetTimeMs(17);
    frameReads();
    handleSpecialKey(GLUT_KEY_UP, 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 500, 20);
    frameReads();
    handleSpecialKey(GLUT_KEY_UP, 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 1500, 20);
    frameReads();
    handleKey('<', 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 1000, 20);
    frameReads();
    handleKey('>', 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 1667, 20);
    frameReads();
    handleSpecialKey(GLUT_KEY_DOWN, 0, 0);
    EXPECT_NEAR(audioStreamTimeMs(), 1500, 20);
    EXPECT_TRUE(playbackState().timeJumped);
}

// How far the stream clock moves for each millisecond that really passes.
double clockAdvance(int ms) {
    auto start = std::chrono::steady_clock::now();
    int32_t from = audioStreamTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    int32_t to = audioStreamTimeMs();
    double real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return (to - from) / real;
}

TEST_F(PlaybackKeys, HalfAndQuarterSpeedSlowTheClock) {
    audioStreamSetTimeMs(100);
    handleKey('-', 0, 0);
    EXPECT_EQ(audioStreamRate(), 0.5);
    EXPECT_NEAR(clockAdvance(400), 0.5, 0.1) << "half speed";
    handleKey('-', 0, 0);
    handleKey('-', 0, 0);  // quarter is the slowest
    EXPECT_EQ(audioStreamRate(), 0.25);
    EXPECT_NEAR(clockAdvance(400), 0.25, 0.1) << "quarter speed";
    handleKey('=', 0, 0);
    handleKey('+', 0, 0);
    EXPECT_EQ(audioStreamRate(), 1);
}

// The same on a real device path (SDL's dummy driver plays nothing but runs the callback): the
// slowed music is decoded at the rate the clock says.
TEST(ScrubDevice, SlowedMusicKeepsTheClockAndThePlayedSamplesTogether) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    if (!audioInit(AudioOutput::Default, &error)) GTEST_SKIP() << "no dummy sound driver: " << error;
    ASSERT_TRUE(audioStreamOpen(std::string(TOVEXA_TEST_DATA) + "/runtime/short.mp3"));
    ASSERT_EQ(audioStreamPlay(), 0);
    audioStreamSetTimeMs(200);
    audioStreamSetRate(0.25);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    int32_t from = audioStreamTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    int32_t slowed = audioStreamTimeMs() - from;
    audioStreamSetRate(1);
    from = audioStreamTimeMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    int32_t full = audioStreamTimeMs() - from;
    audioStreamClose();
    audioClose();
    unsetenv("SDL_AUDIODRIVER");
    // Loose bounds: a loaded machine delays the driver's thread, but a quarter stays far from full.
    EXPECT_GT(slowed, 100) << "a quarter of 800 ms";
    EXPECT_LT(slowed, 400) << "a quarter of 800 ms";
    EXPECT_GT(full, 250);
}
