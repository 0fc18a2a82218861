// The statistics overlay's texts and rate window, and text drawing on a real context.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>

#include "render/gl_state_cache.h"
#include "render/frame_stats.h"
#include "runtime/overlay.h"
#include "runtime/playback.h"
#include "runtime/runtime.h"
#include "sequence/sequence.h"
#include "support/gl_context.h"
#include "support/golden.h"

class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        runtimeReset();
        frameStats() = FrameStats{};
    }
};

TEST_F(OverlayTest, LabelsAndValuesTouch) {
    runtimeState().framesTotal = 120;
    frameStats().objectPolys = 345;
    overlayRestartRateWindow(12345);
    std::vector<std::string> lines = overlayStatsLines(14345, 12345);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "time14345");
    EXPECT_EQ(lines[1], "scenes0");
    EXPECT_EQ(lines[3], "objpolys345");
    EXPECT_EQ(lines[4], "parsys0");
    EXPECT_EQ(lines[5], "objs0");
    EXPECT_EQ(lines[6], "avfps60.00");  // 120 frames in 2 s
    EXPECT_EQ(lines[7], "fps0.50");     // one frame in a 2 s window
    EXPECT_EQ(lines[8], "dropped0");
}

TEST_F(OverlayTest, CountersAccumulateUntilShownThenReset) {
    for (int frame = 0; frame < 3; frame++) {
        frameStats().objectsDrawn += 4;
        frameStats().dropped += 5;
    }
    std::vector<std::string> lines = overlayStatsLines(1000, 0);
    EXPECT_EQ(lines[5], "objs12");
    EXPECT_EQ(lines[8], "dropped15");
    lines = overlayStatsLines(1016, 0);
    EXPECT_EQ(lines[5], "objs0");
    EXPECT_EQ(lines[8], "dropped0");
}

TEST_F(OverlayTest, RateShowsThinkingUntilAFullSecondPassed) {
    overlayRestartRateWindow(5000);
    int32_t ms = 5000;
    for (int frame = 0; frame < 60; frame++) {
        ms += 16;  // 60 frames at 16 ms: 960 ms, the window is not complete
        EXPECT_EQ(overlayStatsLines(ms, 0)[7], "fpsthinking!");
    }
    ms += 50;  // now past 1000 ms
    EXPECT_EQ(overlayStatsLines(ms, 0)[7], "fps60.40");  // 61 frames in 1010 ms
}

TEST_F(OverlayTest, AverageOnTheStartFrameIsZero) {
    runtimeState().framesTotal = 0;
    EXPECT_EQ(overlayStatsLines(750, 750)[6], "avfps0.00");
}

TEST_F(OverlayTest, EmptyTextRestoresState) {
    TEST_GL_CONTEXT(320, 240);
    glCacheEnable(GL_TEXTURE_2D);
    glCacheEnable(GL_LIGHTING);
    glCacheMatrixMode(GL_TEXTURE);
    glCacheColour(0.25f, 0.5f, 0.75f, 1);
    drawText("", 0.1f, 0.1f, 0.001f, 0.001f, 1, 0, 0);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLfloat c[4];
    glGetFloatv(GL_CURRENT_COLOR, c);
    EXPECT_FLOAT_EQ(c[0], 0.25f);
    EXPECT_FLOAT_EQ(c[2], 0.75f);
    glCacheMatrixMode(GL_MODELVIEW);
    glCacheDisable(GL_LIGHTING);
}

TEST_F(OverlayTest, TextDrawsStrokesWhereAsked) {
    TEST_GL_CONTEXT(320, 240);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    drawText("WWW", 0.5f, 0.5f, 0.001f, 0.001f, 1, 1, 1);
    std::vector<uint8_t> px = testGlReadFrame();
    int lit = 0, litLeft = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            if (px[(y * 320 + x) * 4] > 128) {
                lit++;
                if (x < 150) litLeft++;
            }
    EXPECT_GT(lit, 50);
    EXPECT_EQ(litLeft, 0);  // the text starts at the middle
}

TEST_F(OverlayTest, StatisticsDrawInTheLowerLeftCorner) {
    TEST_GL_CONTEXT(320, 240);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    drawStatsOverlay(12345, 0);
    std::vector<uint8_t> px = testGlReadFrame();
    testOutputPng("runtime/stats_overlay.png", px, 320, 240);
    int lowerLeft = 0, elsewhere = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            if (px[(y * 320 + x) * 4] > 100) (x < 160 && y > 240 - 80 ? lowerLeft : elsewhere)++;
    EXPECT_GT(lowerLeft, 100);  // eight lines up to y = 0.29 of the height
    EXPECT_EQ(elsewhere, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_LINE_SMOOTH));
}

// The dropped count sits on the row of "objs", right of it: with a long value its strokes reach
// further right than with 0, and nothing of it lands left of its column.
TEST_F(OverlayTest, DroppedWorkShowsBesideTheObjectCount) {
    TEST_GL_CONTEXT(320, 240);
    glDisable(GL_DEPTH_TEST);
    auto rightmostInRow = [](int32_t dropped, int& leftOfColumn) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        frameStats() = FrameStats{};
        frameStats().dropped = dropped;
        drawStatsOverlay(12345, 0);
        std::vector<uint8_t> px = testGlReadFrame();
        if (dropped) testOutputPng("runtime/stats_overlay_dropped.png", px, 320, 240);
        int rightmost = -1;
        leftOfColumn = 0;
        // Rows 0.07 to 0.125 of the height from the bottom: the "objs" row and its descenders.
        for (int y = 240 - 30; y < 240 - 17; y++)
            for (int x = 40; x < 320; x++)
                if (px[(y * 320 + x) * 4] > 100) {
                    rightmost = std::max(rightmost, x);
                    if (x < 62) leftOfColumn++;
                }
        return rightmost;
    };
    int leftZero = 0, leftMany = 0;
    const int zero = rightmostInRow(0, leftZero), many = rightmostInRow(1234567, leftMany);
    EXPECT_GT(zero, 64 + 20) << "\"dropped0\" starts at 0.2 of the width";
    EXPECT_GT(many, zero + 25) << "six more digits";
    EXPECT_EQ(leftZero, 0);
    EXPECT_EQ(leftMany, 0);
}

// The show-time lines: time and tick with the pause and loop state, then each layer's active
// event by its label and its line in the text timeline (or its number without the text).
TEST_F(OverlayTest, ShowLinesNameEachLayersEvent) {
    Sequence& root = rootSequence();
    root.end = 6000;
    root.events.resize(3);
    root.events[0].layer = 0, root.events[0].start = 0, root.events[0].length = 6000;
    root.events[1].layer = 5, root.events[1].start = 2130, root.events[1].length = 30;
    root.events[2].layer = 5, root.events[2].start = 2000, root.events[2].length = 400;  // later in the file
    OverlayState& ov = overlayState();
    ov.eventLabels = {"wash", "static", "insects"};
    ov.eventPlaces = {"timeline/show.txt:12", "timeline/show.txt:40", ""};
    playbackState().paused = true;
    playbackMarkLoopStart(2000);
    playbackMarkLoopEnd(3000);
    std::vector<std::string> lines = overlayShowLines(35500, 2130);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "show 35.50 s  tick 2130  paused  loop 2.00-3.00 s");
    EXPECT_EQ(lines[1], "layer 0  wash  timeline/show.txt:12");
    EXPECT_EQ(lines[2], "layer 5  static  timeline/show.txt:40");
    lines = overlayShowLines(36500, 2190);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "layer 5  insects  event 3") << "no line known: the event's number";
    // A timeline with a tempo: the bar and beat beside the seconds.
    root.tempoBpm = 120, root.tempoOffset = 0.5;
    lines = overlayShowLines(35500, 2130);
    EXPECT_EQ(lines[0], "show 35.50 s  bar 18:3.00  tick 2130  paused  loop 2.00-3.00 s");
    playbackState().atEnd = true;  // live editing holds the last frame
    EXPECT_EQ(overlayShowLines(35500, 2130)[0], "show 35.50 s  bar 18:3.00  tick 2130  paused at the end  loop 2.00-3.00 s");
    sequenceReset();
    playbackReset();
}

// A time jump (a seek back, Home, resuming from a pause) restarts both rates: the average counts
// the frames since the jump over the time since it, and the window starts empty, so frames drawn
// while paused (the clock still) do not show up as a burst.
TEST_F(OverlayTest, TimeJumpRestartsBothRates) {
    runtimeState().framesTotal = 600;
    EXPECT_EQ(overlayStatsLines(10000, 0)[6], "avfps60.00");
    overlayRestartRates(2000, 600);  // a seek back to 2 s
    runtimeState().framesTotal = 630;
    EXPECT_EQ(overlayStatsLines(2500, 0)[6], "avfps60.00") << "30 frames in the 0.5 s since the seek";
    overlayRestartRates(17, 630);  // Home
    runtimeState().framesTotal = 640;
    EXPECT_EQ(overlayStatsLines(17 + 500, 0)[6], "avfps20.00");

    for (int frame = 0; frame < 700; frame++) overlayStatsLines(4000, 0);  // paused: the clock stands
    overlayRestartRates(4000, 640);  // resumed
    int32_t ms = 4000;
    for (int frame = 0; frame < 58; frame++) overlayStatsLines(ms += 17, 0);
    EXPECT_EQ(overlayStatsLines(ms += 17, 0)[7], "fps58.82") << "59 frames in the 1003 ms after resuming";
}

namespace {
// Lit pixels (red above 128) of text drawn large in the middle of a 320 x 240 frame.
std::vector<bool> litText(const std::string& text) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    drawText(text, 0.3f, 0.2f, 0.005f, 0.005f, 1, 1, 1);
    std::vector<uint8_t> px = testGlReadFrame();
    std::vector<bool> lit(320 * 240);
    for (size_t i = 0; i < lit.size(); i++) lit[i] = px[i * 4] > 128;
    return lit;
}
}  // namespace

TEST_F(OverlayTest, ZeroAndLetterOAreTold) {
    TEST_GL_CONTEXT(320, 240);
    glDisable(GL_DEPTH_TEST);
    std::vector<bool> zero = litText("0"), oh = litText("O");
    litText("0.O2");
    testOutputPng("runtime/zero_and_oh.png", testGlReadFrame(), 320, 240);
    int onlyZero = 0, lit = 0;
    for (size_t i = 0; i < zero.size(); i++) {
        onlyZero += zero[i] && !oh[i];
        lit += zero[i];
    }
    EXPECT_GT(lit, 100);
    EXPECT_GT(onlyZero, lit / 4) << "the zero carries strokes the letter has not";
}

// Over a white picture the white statistics still read: each line lies on a dark band.
TEST_F(OverlayTest, StatisticsReadOverABrightPicture) {
    TEST_GL_CONTEXT(320, 240);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    drawStatsOverlay(12345, 0);
    std::vector<uint8_t> px = testGlReadFrame();
    testOutputPng("runtime/stats_overlay_bright.png", px, 320, 240);
    // The "time" line: 0.29 of the height from the bottom, its first 60 pixels.
    int dark = 0, bright = 0;
    for (int y = 240 - 76; y < 240 - 68; y++)
        for (int x = 4; x < 60; x++) {
            int v = px[(y * 320 + x) * 4];
            dark += v < 140;
            bright += v > 220;
        }
    EXPECT_GT(dark, 100) << "a dark band under the text";
    EXPECT_GT(bright, 20) << "the white strokes on it";
    glClearColor(0, 0, 0, 1);
}
