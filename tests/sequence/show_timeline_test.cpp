// The sample show's timeline: it compiles, and its first minute draws what it is meant to on
// the beat. The frames are written to test-output/sequence/show-*.png for a look.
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

TEST_F(ShowTimeline, EndsAt95SecondsAndStartsBlack) {
    EXPECT_EQ(show.end, 95 * 60);
    EXPECT_GE(show.events.size(), 15u);
    TEST_GL_CONTEXT(kSize, kSize);
    std::vector<uint8_t> f = frameAt(0);
    EXPECT_EQ(colours(f), (std::set<uint32_t>{0}));
}

// The blue of the intro is brightest on each beat and darkest between beats.
TEST_F(ShowTimeline, IntroBreathesOnTheBeat) {
    TEST_GL_CONTEXT(kSize, kSize);
    int onBeat = at(frameAt(6.0), 10, 10)[2], between = at(frameAt(6.25), 10, 10)[2];
    EXPECT_GT(onBeat, between + 40);
}

// The white flashes add about a fifth of full brightness on each beat and nothing between.
TEST_F(ShowTimeline, FlashesAddOnTheBeat) {
    TEST_GL_CONTEXT(kSize, kSize);
    int onBeat = at(frameAt(10.0), 10, 10)[0], between = at(frameAt(10.25), 10, 10)[0];
    EXPECT_GT(onBeat, between + 40);
}

// Inside the insect mask the colour layer shows, outside it the dark ground.
TEST_F(ShowTimeline, StencilMaskShowsColourThroughTheInsects) {
    TEST_GL_CONTEXT(kSize, kSize);
    std::vector<uint8_t> f = frameAt(20.0);
    EXPECT_EQ(colours(f).size(), 2u);
    const uint8_t* corner = at(f, 0, 0);
    EXPECT_LT(corner[0], 10);  // the pattern's top row is empty
}

// The box mask starts each bar as a square of about 100 pixels in the lower-left corner and
// grows (24.0 s itself still belongs to the insect mask: an event's last tick is included).
TEST_F(ShowTimeline, BoxMaskGrowsOverTheBar) {
    TEST_GL_CONTEXT(kSize, kSize);
    std::vector<uint8_t> start = frameAt(24.05), half = frameAt(24.5);
    EXPECT_GT(at(start, 50, kSize - 1 - 50)[0], 100);
    EXPECT_GT(at(start, 99, kSize - 1 - 99)[0], 100);
    EXPECT_LT(at(start, 120, kSize - 1 - 50)[0], 20);
    EXPECT_LT(at(start, 50, kSize - 1 - 120)[0], 20);
    EXPECT_GT(at(half, 200, kSize - 1 - 200)[0], 100);
}

TEST_F(ShowTimeline, StaticAndInsectsOverTheWash) {
    TEST_GL_CONTEXT(kSize, kSize);
    EXPECT_GE(colours(frameAt(34.0)).size(), 2u);  // the insect stipple over the wash
    std::vector<uint8_t> a = frameAt(35.6), b = frameAt(35.7);
    EXPECT_NE(a, b);  // a new random pattern every frame
    EXPECT_FALSE(glIsEnabled(GL_POLYGON_STIPPLE));
}

// Every second of the first minute after the fade-in draws a visible frame.
TEST_F(ShowTimeline, TheFirstMinuteIsNeverBlack) {
    TEST_GL_CONTEXT(kSize, kSize);
    for (int s = 2; s <= 60; s++) {
        std::vector<uint8_t> f = frameAt(s);
        int brightest = 0;
        for (size_t i = 0; i < f.size(); i += 4) brightest = std::max({brightest, int(f[i]), int(f[i + 1]), int(f[i + 2])});
        EXPECT_GT(brightest, 20) << s;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
