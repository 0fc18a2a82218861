// The sample show's timeline: it compiles, its cuts are clean, and its colour layers draw what
// they are meant to on the beat (without the scene script: no sprites or scenes). The frames are written to test-output/sequence/show-*.png for a look.
#include "support/show_source.h"
#include "sequence_test_util.h"

#include "support/gl_context.h"
#include "support/golden.h"
#include "texture/texture_settings.h"

#include <GL/gl.h>

#include <fstream>
#include <set>
#include <sstream>

namespace {

constexpr int kSize = 256;

struct ShowTimeline : ::testing::Test {
    Sequence show;
    void SetUp() override {
        sequenceReset();
        textureSettings().maxTextureSize = 1024;  // grabs and viewports are limited by it
        show = sequenceFromText(showTimelineSource());
    }
    std::vector<uint8_t> frameAt(double seconds) {
        int32_t tick = int32_t(seconds * 60);
        runSequence(show, {tick, tick - 1});
        std::vector<uint8_t> frame = testGlReadFrame();
        std::ostringstream name;
        name << "sequence/show-" << seconds << ".png";
        testOutputPng(name.str(), frame, kSize, kSize);
        return frame;
    }
    static std::set<uint32_t> colours(const std::vector<uint8_t>& f) {
        std::set<uint32_t> out;
        for (size_t i = 0; i < f.size(); i += 4) out.insert(f[i] << 16 | f[i + 1] << 8 | f[i + 2]);
        return out;
    }
    static const uint8_t* at(const std::vector<uint8_t>& f, int x, int y) { return &f[(size_t(y) * kSize + x) * 4]; }
};

TEST_F(ShowTimeline, EndsAt156SecondsAndStartsBlack) {
    EXPECT_EQ(show.end, 156 * 60);
    EXPECT_GE(show.events.size(), 60u);
    TEST_GL_CONTEXT(kSize, kSize);
    std::vector<uint8_t> f = frameAt(0);
    EXPECT_EQ(colours(f), (std::set<uint32_t>{0}));
}

// A cut changes every layer on the same frame: on each layer no two events are active at once,
// and no event's last tick is the first tick of another, whatever its layer (an event is active
// on both end ticks, so a layer whose old event still ran on the cut's tick would show one frame
// of the old picture under the new one).
TEST_F(ShowTimeline, CutsChangeEveryLayerOnTheSameFrame) {
    std::set<int32_t> starts;
    for (const SequenceEvent& e : show.events) starts.insert(e.start);
    for (size_t i = 0; i < show.events.size(); i++) {
        const SequenceEvent& a = show.events[i];
        EXPECT_EQ(starts.count(a.start + a.length), 0u) << "event " << i + 1 << " ends on tick " << a.start + a.length;
        for (size_t k = i + 1; k < show.events.size(); k++) {
            const SequenceEvent& b = show.events[k];
            if (a.layer != b.layer) continue;
            EXPECT_TRUE(a.start + a.length < b.start || b.start + b.length < a.start)
                << "events " << i + 1 << " and " << k + 1 << " share layer " << a.layer;
        }
    }
}

// The kick flashes of the build add light on each beat and nothing between beats.
TEST_F(ShowTimeline, FlashesAddOnTheBeat) {
    TEST_GL_CONTEXT(kSize, kSize);
    int onBeat = at(frameAt(20.0), 10, 10)[0], between = at(frameAt(20.25), 10, 10)[0];
    EXPECT_GT(onBeat, between + 30);
}

// The drops and the hook flash white and fade within their beat, the last chord within its bar.
TEST_F(ShowTimeline, HitsFlash) {
    TEST_GL_CONTEXT(kSize, kSize);
    const std::pair<double, double> hits[] = {{32, 0.48}, {88, 0.48}, {112, 0.48}, {136, 0.48}, {152, 0.98}};
    for (auto [hit, fade] : hits) {
        int flash = at(frameAt(hit), 10, 10)[1], after = at(frameAt(hit + fade), 10, 10)[1];
        EXPECT_GT(flash, 150) << hit;
        EXPECT_LT(after, flash - 100) << hit;
    }
}

// The static of the silent beats draws a new random pattern every frame and leaves the stipple
// off; the insects of 104 to 112 s show through their stencil mask on the beat.
TEST_F(ShowTimeline, StaticAndInsects) {
    TEST_GL_CONTEXT(kSize, kSize);
    std::vector<uint8_t> a = frameAt(31.5), b = frameAt(31.6);
    EXPECT_GE(colours(a).size(), 2u);
    EXPECT_NE(a, b);
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
    EXPECT_EQ(colours(frameAt(106.0)).size(), 2u);
}

// The build's riser ends in a white-out; the picture fades to black with the music.
TEST_F(ShowTimeline, WhiteOutAndTheEnding) {
    TEST_GL_CONTEXT(kSize, kSize);
    EXPECT_GT(at(frameAt(87.95), 10, 10)[0], 200);
    EXPECT_EQ(colours(frameAt(156.0)), (std::set<uint32_t>{0}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
