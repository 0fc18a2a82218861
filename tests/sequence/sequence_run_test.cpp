// The sequencer: which event of a layer runs, local times, parameter evaluation and the state
// every frame ends with. Event choice is seen through the clear colour each event sets.
#include "sequence_test_util.h"

#include "support/gl_context.h"

#include <GL/gl.h>

#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

SequenceParam constant(float v, float lo = -1e30f, float hi = 1e30f) {
    SequenceParam p;
    p.constant = v;
    p.minimum = lo;
    p.maximum = hi;
    return p;
}

float clearRed() {
    GLfloat c[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, c);
    return c[0];
}

// Runs the main pass at tick now and returns the red clear value the winning events left.
float redAt(Sequence& s, int32_t now, int first = 0, int last = 15) {
    glClearColor(0, 0, 0, 0);
    runSequence(s, {now, now, true, first, last});
    return clearRed();
}

// Layer 3: two overlapping events; the earlier in the file wins while both are active.
const char* kOverlap = R"(
end 10
event
  layer 3
  start 1
  length 1
  GL CLEARCOLOR R=0.25 G=0 B=0 A=1
event
  layer 3
  start 0
  length 3
  GL CLEARCOLOR R=0.75 G=0 B=0 A=1
event
  layer 20
  start 0
  length 10
  GL CLEARCOLOR R=1 G=0 B=0 A=1
)";

TEST(Sequencer, FirstActiveEventOfALayerRunsAndLayer20Never) {
    TEST_GL_CONTEXT(256, 256);
    Sequence s = sequenceFromText(kOverlap);
    struct Case { int32_t now; float red; };
    const Case cases[] = {
        {30, 0.75f},   // only the second is active (ticks 0 ... 180)
        {60, 0.25f},   // first tick of the first event
        {120, 0.25f},  // its last tick: start + length
        {121, 0.75f},  // it has ended, the other one runs
        {181, 0.0f},   // neither; layer 20 is outside the main pass
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(redAt(s, c.now), c.red) << c.now;
    EXPECT_FLOAT_EQ(redAt(s, 30, 0, 255), 1.0f);  // layer 20 runs when a range includes it
}

TEST(Sequencer, AnEventWithoutCommandsStillTakesItsLayer) {
    TEST_GL_CONTEXT(256, 256);
    Sequence s = sequenceFromText(R"(
end 10
event
  layer 2
  start 0
  length 5
event
  layer 2
  start 0
  length 5
  GL CLEARCOLOR R=1 G=0 B=0 A=1
)");
    EXPECT_FLOAT_EQ(redAt(s, 10), 0.0f);
}

// The red value follows the local time through a linear key list: keys at 0 and 100 ticks
// (length 99 ticks) give red = localTime / 100.
TEST(Sequencer, LocalTimeUsesSpeedAndOffset) {
    TEST_GL_CONTEXT(256, 256);
    Sequence s = sequenceFromText(R"(
end 10
event
  layer 0
  start 1
  length 1.65
  speed 2
  offset 0.5
  GL CLEARCOLOR R=linear(0:0, 1:1) G=0 B=0 A=1
)");
    ASSERT_EQ(s.events[0].length, 99);
    EXPECT_NEAR(redAt(s, 70), 0.5f, 1e-6);  // (10 x 2) + 30 = 50
    EXPECT_NEAR(redAt(s, 60), 0.3f, 1e-6);  // first tick: just the offset
    EXPECT_FLOAT_EQ(redAt(s, 59), 0.0f);    // before the start: not active
}

TEST(Sequencer, PastTheEndDrawsNothingAndKeepsTheState) {
    TEST_GL_CONTEXT(256, 256);
    Sequence s = sequenceFromText(R"(
end 1
event
  layer 0
  start 0
  length 2
  GL STATE NAME="BLEND" VALUE=1
)");
    glDisable(GL_BLEND);
    runSequence(s, {61, 60});
    EXPECT_FALSE(glIsEnabled(GL_BLEND));  // nothing ran
    glEnable(GL_STENCIL_TEST);
    runSequence(s, {61, 60});
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));  // and nothing was reset
    runSequence(s, {60, 59});
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));  // set by the event, reset by the finishing step
}

TEST(Sequencer, UnknownKindsActionsAndNamesDoNothing) {
    TEST_GL_CONTEXT(256, 256);
    Sequence s = sequenceFromText(R"(
end 10
event
  layer 0
  start 0
  length 5
  gl CLEARCOLOR R=1 G=1 B=1 A=1
  GLX CLEARCOLOR R=1 G=1 B=1 A=1
  GL CLEAR R=1 G=1 B=1 A=1
  GL CLEARCOLOR RED=1 R=0.5 G=0 B=0 A=1 Q=9
  GL STATE NAME="BLENDING" VALUE=1
)");
    // Names are upper-cased on load, so "gl" is GL; the others are ignored.
    EXPECT_FLOAT_EQ(redAt(s, 10), 0.5f);
}

TEST(EvalParam, SineSpansTheEventLength) {
    SequenceParam p = constant(0);
    p.mode = ParamMode::Sine;
    p.frequency = 1;
    p.amplitude = 1;
    for (int32_t t : {0, 15, 30, 61, 100})
        EXPECT_NEAR(evalParam(p, t, 120), std::sin(kPi * float(t) / 61), 1e-5) << t;
    p.phase = kPi / 2;
    p.amplitude = 2;
    p.offset = 3;
    EXPECT_NEAR(evalParam(p, 0, 120), 5, 1e-5);
}

struct ClampCase {
    float value, minimum, maximum, expected;
};
const ClampCase kClampCases[] = {
    {1.7f, 0, 1, 1},    {-0.5f, 0, 1, 0}, {0.5f, 0, 1, 0.5f},
    {0.5f, 2, 1, 2},    // minimum above maximum: below the minimum gives the minimum
    {3.0f, 2, 1, 1},    // and anything else the maximum
    {2.0f, 2, 1, 1},
};

TEST(EvalParam, ClampsToMinimumThenMaximum) {
    for (const ClampCase& c : kClampCases)
        EXPECT_FLOAT_EQ(evalParam(constant(c.value, c.minimum, c.maximum), 0, 10), c.expected)
            << c.value << " in " << c.minimum << " .. " << c.maximum;
}

TEST(EvalParam, KeyedModesAndTheirFallbacks) {
    SequenceParam p = constant(7);
    keyListInit(p.keys, 3);
    keyListAppend(p.keys, 0, 0.5f, 0, 0, 0);
    keyListAppend(p.keys, 60, 0.5f, 10, 0, 0);
    keyListAppend(p.keys, 120, 0.5f, 30, 0, 0);
    keyListTangents(p.keys);
    p.mode = ParamMode::Linear;
    EXPECT_FLOAT_EQ(evalParam(p, 30, 120), 5);
    p.mode = ParamMode::Spline;
    EXPECT_FLOAT_EQ(evalParam(p, 30, 120), 3.125f);
    EXPECT_FLOAT_EQ(evalParam(p, 500, 120), 30);  // past the last key: held
    p.mode = ParamMode(9);
    EXPECT_FLOAT_EQ(evalParam(p, 30, 120), 7);  // an unknown mode gives the constant
    p.mode = ParamMode::Spline;
    p.keys = KeyList{};
    EXPECT_FLOAT_EQ(evalParam(p, 30, 120), 7);  // so do keyed modes without keys
}

TEST(CommandValues, TheLaterOfTwoSameNamedParametersWins) {
    Sequence s = sequenceFromText(R"(
end 10
event
  layer 0
  start 0
  length 5
  GL STATE NAME="BLEND" VALUE=1 NAME="CLEAR" VALUE=sine(freq=0, offset=4)
)");
    const SequenceEvent& e = s.events[0];
    CommandRun run{e, e.commands[0], 0, 0, 0, 0};
    EXPECT_EQ(commandText(run, "NAME"), "CLEAR");
    EXPECT_FLOAT_EQ(commandNumber(run, "VALUE"), 4);
    EXPECT_FLOAT_EQ(commandNumber(run, "MISSING", -3), -3);
    EXPECT_EQ(commandText(run, "MISSING"), "");
}

}  // namespace
