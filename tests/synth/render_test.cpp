// Rendering: exact lengths, the same bytes every time, clips that are prefixes of the whole,
// no sample beyond the limiter's ceiling, and a piece whose sections really build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "dsp.h"
#include "synth.h"
#include "synth_fixture.h"

namespace {

int peakOf(const std::vector<int16_t>& pcm) {
    int peak = 0;
    for (int16_t s : pcm) peak = std::max(peak, std::abs(int(s)));
    return peak;
}

const int kCeilingSample = int(std::lround(kSynthCeiling * 32767.0f));

TEST(SynthRender, LengthFollowsTheCut) {
    SynthScore s = loudScore();  // 2 bars: 4 seconds
    struct Case { double seconds; size_t frames; };
    const Case kCases[] = {{0.0, 4 * 44100}, {2.5, 110250}, {1.0 / 44100, 1}, {4.0, 4 * 44100}, {60.0, 4 * 44100}};
    for (const Case& c : kCases) {
        EXPECT_EQ(synthFrameCount(s, c.seconds), int64_t(c.frames)) << c.seconds;
        EXPECT_EQ(synthRender(s, c.seconds).size(), 2 * c.frames) << c.seconds;
    }
    EXPECT_EQ(synthFrameCount(builtinScore(), 0.0), 156 * 44100);
}

TEST(SynthRender, SameBytesEveryTimeAndClipsArePrefixes) {
    SynthScore s = loudScore();
    std::vector<int16_t> whole = synthRender(s, 0.0);
    EXPECT_EQ(whole, synthRender(s, 0.0));
    std::vector<int16_t> clip = synthRender(s, 2.3);
    ASSERT_EQ(clip.size(), size_t(2 * synthFrameCount(s, 2.3)));
    EXPECT_TRUE(std::equal(clip.begin(), clip.end(), whole.begin()));
    // Noise voices must differ from note to note and left from right (unison spread), or the
    // generator is stuck.
    size_t sameSides = 0;
    for (size_t i = 0; i < whole.size(); i += 2) sameSides += whole[i] == whole[i + 1];
    EXPECT_LT(sameSides, whole.size() / 4);
}

TEST(SynthRender, LimiterHoldsTheCeilingAndKeepsTheLevel) {
    std::vector<int16_t> pcm = synthRender(loudScore(), 0.0);
    int peak = peakOf(pcm);
    EXPECT_LE(peak, kCeilingSample);
    EXPECT_GE(peak, kCeilingSample - 200);  // driven hard: it sits at the ceiling
    SynthLevel level = synthMeasure(pcm);
    EXPECT_GT(level.rmsDb, -12.0);
}

// A single spike is caught before it arrives, and the gain recovers afterwards.
TEST(SynthRender, LimiterLooksAheadAndRecovers) {
    SynthStereo mix(kSynthRate);
    for (int64_t n = 0; n < mix.frames(); n++) mix.left[n] = mix.right[n] = 0.5f * std::sin(0.05f * float(n));
    const int64_t spike = 1000;
    mix.left[spike] = 4.0f;
    SynthStereo before = mix;
    synthLimit(mix, kSynthCeiling);
    for (int64_t n = 0; n < mix.frames(); n++) {
        ASSERT_LE(std::fabs(mix.left[n]), kSynthCeiling) << n;
        ASSERT_LE(std::fabs(mix.right[n]), kSynthCeiling) << n;
    }
    EXPECT_NEAR(mix.left[spike], kSynthCeiling, 0.01f);
    EXPECT_FLOAT_EQ(mix.left[0], before.left[0]);  // untouched far ahead of the spike
    int64_t late = spike + kSynthRate / 2;         // half a second later: nearly back to unity
    EXPECT_NEAR(mix.right[late] / before.right[late], 1.0f, 0.05f);
}

TEST(SynthRender, WavHeader) {
    const int16_t samples[] = {1, -1, 0x1234, -32768};
    std::vector<uint8_t> wav = synthWavBytes(samples);
    const uint8_t kExpected[44] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                   16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xac, 0, 0, 0x10, 0xb1, 2, 0,
                                   4, 0, 16, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0};
    ASSERT_EQ(wav.size(), 52u);
    EXPECT_EQ(0, std::memcmp(wav.data(), kExpected, 44));
    const uint8_t kData[8] = {1, 0, 0xff, 0xff, 0x34, 0x12, 0x00, 0x80};
    EXPECT_EQ(0, std::memcmp(wav.data() + 44, kData, 8));
}

// The whole piece: every section is loud enough to hear, none clips, and it builds: the intro
// is the quietest part, the drop and the finale the loudest, the breakdown in between.
TEST(SynthRender, PieceBuildsSectionBySection) {
    SynthScore s = builtinScore();
    std::vector<int16_t> pcm = synthRender(s, 0.0);
    ASSERT_EQ(pcm.size(), size_t(2 * 156 * 44100));
    EXPECT_LE(peakOf(pcm), kCeilingSample);
    std::vector<double> rms;
    for (const SynthSection& section : s.sections) {
        size_t from = size_t(2 * (section.firstBar - 1) * 2 * 44100), to = size_t(2 * section.lastBar * 2 * 44100);
        rms.push_back(synthMeasure(std::span<const int16_t>(pcm.data() + from, to - from)).rmsDb);
        EXPECT_GT(rms.back(), -24.0) << section.name;
        EXPECT_LT(rms.back(), -8.0) << section.name;
    }
    ASSERT_EQ(rms.size(), 6u);  // intro, build, drop, breakdown, second drop, outro
    EXPECT_LT(rms[0], rms[1] - 3.0);
    EXPECT_LT(rms[1], rms[2]);
    EXPECT_LT(rms[3], rms[2] - 1.5);
    EXPECT_LT(rms[3], rms[4] - 1.5);
    EXPECT_LT(rms[5], rms[4]);
    // The last samples fade to silence.
    EXPECT_LT(synthMeasure(std::span<const int16_t>(pcm.end() - 2 * 441, pcm.end())).peakDb, -50.0);
}

// Periods of a rendered sine between rising zero crossings of the left channel, in samples.
std::vector<double> risingPeriods(const std::vector<int16_t>& pcm, size_t fromFrame) {
    std::vector<double> periods;
    double last = -1;
    for (size_t f = fromFrame + 1; 2 * f < pcm.size(); f++) {
        int a = pcm[2 * (f - 1)], b = pcm[2 * f];
        if (a < 0 && b >= 0) {
            double at = double(f - 1) + double(-a) / double(b - a);
            if (last >= 0) periods.push_back(at - last);
            last = at;
        }
    }
    return periods;
}

// Vibrato swings the pitch by its depth at its rate once it has faded in; without it the pitch
// stays put.
TEST(SynthRender, VibratoSwingsThePitch) {
    auto render = [](const char* vibrato) {
        SynthParseResult r = synthParseScore(std::string("tempo 120\nbars 2\nmaster 0.5\nvoice tone wave=sine "
                                                         "attack=0.001 sustain=1 ") +
                                                 vibrato + "\npattern p a4 -------------- .\nplay 1 tone p\n",
                                             "t.score");
        EXPECT_TRUE(r.errors.empty()) << (r.errors.empty() ? "" : r.errors.front());
        return risingPeriods(synthRender(r.score, 1.8), 44100 / 2);  // from 0.5 s: fully faded in
    };
    for (const auto& [vibrato, spread] : {std::pair{"", 0.0}, std::pair{"vibrato=1 vrate=5", 1.0}}) {
        std::vector<double> periods = render(vibrato);
        ASSERT_GT(periods.size(), 300u) << vibrato;
        auto [low, high] = std::minmax_element(periods.begin(), periods.end());
        // 440 Hz is 100.2 samples; a semitone either way is 94.6 to 106.2.
        const double expectLow = 44100.0 / (440.0 * std::exp2(spread / 12.0)),
                     expectHigh = 44100.0 / (440.0 * std::exp2(-spread / 12.0));
        EXPECT_NEAR(*low, expectLow, 0.6) << vibrato;
        EXPECT_NEAR(*high, expectHigh, 0.6) << vibrato;
    }
}

}  // namespace

// A voice built in code may ask for more oscillators than a note has room for, or none: it plays
// with the nearest count the renderer has, and nothing is written past its arrays.
TEST(SynthRender, UnisonOutsideTheLimitsPlaysTheNearestCount) {
    SynthScore base = loudScore();
    struct Case { int asked, played; };
    const Case kCases[] = {{SYNTH_MAX_UNISON + 1, SYNTH_MAX_UNISON}, {1000, SYNTH_MAX_UNISON}, {0, 1}, {-3, 1}};
    for (const Case& c : kCases) {
        SynthScore asked = base, played = base;
        for (SynthVoice& v : asked.voices) v.unison = c.asked;
        for (SynthVoice& v : played.voices) v.unison = c.played;
        EXPECT_EQ(synthRender(asked, 0.5), synthRender(played, 0.5)) << c.asked;
    }
}
