// The score reader: patterns become the right notes, and every kind of mistake names its line.
#include <gtest/gtest.h>

#include <string>

#include "synth.h"

namespace {

// Each body is appended to these lines, so their order is part of the tests: drum is voice 0, keys
// is voice 1, and the next voice a body defines is voice 2. At tempo 120 a bar lasts 2 s, and a
// sixteenth of it, one pattern step, lasts 0.125 s.
const char* kHeader =
    "tempo 120\n"
    "bars 2\n"
    "voice drum kind=kick\n"
    "voice keys wave=saw\n"
    "chord Am a3 c4 e4\n"
    "chords 1-2 Am\n";

// A mistake in the body fails the test but still hands back the score, because EXPECT does not
// leave the function. The tests therefore assert the note count before they index. The front() in
// the message runs only when the check fails, that is when there is an error to show.
SynthScore parseOk(const std::string& body) {
    SynthParseResult r = synthParseScore(std::string(kHeader) + body, "t.score");
    EXPECT_TRUE(r.errors.empty()) << r.errors.front();
    return r.score;
}

TEST(SynthScore, BuiltinPieceHasItsSections) {
    SynthParseResult r = synthParseScore(synthBuiltinScore(), "quillomera.score");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    EXPECT_EQ(r.score.bars, 78);
    // 78 bars of 2 s each.
    EXPECT_DOUBLE_EQ(r.score.seconds(), 156.0);
    struct Expected { const char* name; int first, last; };
    // The sections adjoin: each starts on the bar after the one before ends, from bar 1 to bar 78
    // with no gap.
    const Expected kSections[] = {{"intro", 1, 8},       {"build", 9, 16}, {"drop", 17, 32},
                                  {"breakdown", 33, 44}, {"drop2", 45, 68}, {"outro", 69, 78}};
    // Must stop the test here, since the loop below indexes the score's sections by the length of
    // this table.
    ASSERT_EQ(r.score.sections.size(), std::size(kSections));
    for (size_t i = 0; i < std::size(kSections); i++) {
        EXPECT_EQ(r.score.sections[i].name, kSections[i].name);
        EXPECT_EQ(r.score.sections[i].firstBar, kSections[i].first);
        EXPECT_EQ(r.score.sections[i].lastBar, kSections[i].last);
    }
    // Notes refer to their voice by index into voices, so a tally of that size finds any voice
    // that is defined but has no note.
    std::vector<int> perVoice(r.score.voices.size(), 0);
    for (const SynthNote& n : r.score.notes) perVoice[n.voice]++;
    for (size_t v = 0; v < perVoice.size(); v++) EXPECT_GT(perVoice[v], 0) << r.score.voices[v].name << " never plays";
}

TEST(SynthScore, DrumPatternLoopsOverItsBars) {
    SynthScore s = parseOk("pattern p x...X...........\nplay 1-2 drum p\n");
    ASSERT_EQ(s.notes.size(), 4u);
    // Hits on steps 0 and 4 give 0 and 4 * 0.125 = 0.5 s; the one-bar pattern starts again in bar
    // 2, which adds 2 s to both.
    const double starts[] = {0.0, 0.5, 2.0, 2.5};
    for (size_t i = 0; i < 4; i++) EXPECT_DOUBLE_EQ(s.notes[i].start, starts[i]);
    // A small x is the normal hit and a capital X the accented one at full velocity.
    EXPECT_FLOAT_EQ(s.notes[0].velocity, 0.7f);
    EXPECT_FLOAT_EQ(s.notes[1].velocity, 1.0f);
}

// Holds lengthen a note, rests and new notes end it; digits are chord tones, higher digits
// repeat the chord an octave up, "*" plays the whole chord.
TEST(SynthScore, TonePatternHoldsAndChordTones) {
    // The bar line is not a step, so this is 32 steps, two bars of pattern, of which playing bar 1
    // alone uses the first 16. The five notes are one for the 1, one for the 4 and three for the
    // star.
    SynthScore s = parseOk("pattern p 1--.4-*---...... | ................\nplay 1 keys p\n");
    ASSERT_EQ(s.notes.size(), 5u);
    EXPECT_FLOAT_EQ(s.notes[0].pitch, 57.0f);  // a3
    EXPECT_DOUBLE_EQ(s.notes[0].length, 3 * 0.125);
    // Am has three tones, so digit 4 wraps to the first one and adds an octave: 57 + 12 = 69.
    EXPECT_FLOAT_EQ(s.notes[1].pitch, 69.0f);  // tone 4: a3 an octave up
    EXPECT_DOUBLE_EQ(s.notes[1].start, 4 * 0.125);
    EXPECT_DOUBLE_EQ(s.notes[1].length, 2 * 0.125);
    // The star's three notes share steps 6 to 9: the star itself and three holds.
    for (size_t i = 2; i < 5; i++) {
        EXPECT_DOUBLE_EQ(s.notes[i].start, 6 * 0.125);
        EXPECT_DOUBLE_EQ(s.notes[i].length, 4 * 0.125);
    }
}

TEST(SynthScore, NoteNamesContinuationsAndAppendedPatterns) {
    // The second line with the name p adds its 16 steps to the first line's 16, so a4 opens bar 2.
    // The line starting with a plus sign goes on with the voice above it.
    SynthScore s = parseOk(
        "pattern p c4 a4 c#5 eb3 bb2 b3 g8 c0 - - - - - - - -\n"
        "pattern p a4 ---------------\n"
        "voice wide wave=square\n"
        "+ unison=3 gain=0.25\n"
        "play 1-2 wide p\n");
    // A pitch is 12 * (octave + 1) plus the semitone above c: eb3 is 12 * 4 + 3 = 51 and g8 is 12
    // * 9 + 7 = 115.
    const float pitches[] = {60, 69, 73, 51, 46, 59, 115, 12, 69};
    ASSERT_EQ(s.notes.size(), std::size(pitches));
    for (size_t i = 0; i < std::size(pitches); i++) EXPECT_FLOAT_EQ(s.notes[i].pitch, pitches[i]);
    EXPECT_DOUBLE_EQ(s.notes.back().length, 2.0);  // held to the end of the range
    EXPECT_EQ(s.voices[2].unison, 3);
    EXPECT_FLOAT_EQ(s.voices[2].gain, 0.25f);
    EXPECT_EQ(s.voices[2].wave, SynthWave::Square);
}

TEST(SynthScore, RampsAndGlobals) {
    SynthScore s = parseOk("fade 1.5\nmaster 0.5\nramp 1-2 keys cutoff 200 4000\nramp 2 drum gain 0 1\n");
    EXPECT_DOUBLE_EQ(s.fade, 1.5);
    EXPECT_FLOAT_EQ(s.master, 0.5f);
    ASSERT_EQ(s.ramps.size(), 2u);
    EXPECT_EQ(s.ramps[0].param, SynthParam::Cutoff);
    // A single number stands for a range of one bar, and ramps keep the order in which they were
    // written.
    EXPECT_EQ(s.ramps[1].firstBar, 2);
    EXPECT_EQ(s.ramps[1].voice, 0);
}

struct ErrorCase {
    const char* body;  // appended after the six header lines, so its first line is line 7
    const char* message;
};

const ErrorCase kErrors[] = {
    {"wobble 3\n", "t.score:7: unknown directive \"wobble\""},
    {"pattern p x...............\nplay 1 nobody p\n", "t.score:8: unknown voice \"nobody\""},
    {"play 1 drum missing\n", "t.score:7: unknown pattern \"missing\""},
    {"pattern p x...............xxxx\nplay 1 drum p\n", "t.score:8: pattern \"p\" has 20 steps"},
    {"pattern p h4\n", "t.score:7: bad step \"h4\""},
    {"pattern p c9\n", "t.score:7: bad step \"c9\""},
    {"pattern p x...............\nplay 0-1 drum p\n", "t.score:8: bad bar range \"0-1\""},
    {"pattern p x...............\nplay 2-3 drum p\n", "t.score:8: bad bar range \"2-3\" (the piece has 2 bars)"},
    {"pattern p a4 ...............\nplay 1 drum p\n", "t.score:8: voice \"drum\" is a drum"},
    {"pattern p x...............\nplay 1 keys p\n", "t.score:8: voice \"keys\" plays notes"},
    {"chords 2 Am\nchord Dm d4 f4 a4\nchords 1 Dm\nchords 2 Gm\n", "t.score:10: unknown chord \"Gm\""},
    {"voice loud gain=9\n", "t.score:7: gain takes"},
    {"voice odd color=blue\n", "t.score:7: unknown setting \"color=blue\""},
    {"voice odd unison=9\n", "t.score:7: unison takes 1 to 7"},
    {"voice drum kind=snare\n", "t.score:7: voice \"drum\" is defined twice"},
    {"ramp 1 keys pitch 1 2\n", "t.score:7: ramp moves cutoff or gain"},
    {"ramp 1 keys cutoff 5 200\n", "t.score:7: ramp values out of range"},
    {"tempo fast\n", "t.score:7: tempo takes one number from 20 to 400"},
    {"bars 2.5\n", "t.score:7: bars takes one number from 1 to 1000"},
    {"pattern p |\nplay 1 drum p\n", "t.score:8: pattern \"p\" has 0 steps"},
};

TEST(SynthScore, ErrorsNameFileAndLine) {
    for (const ErrorCase& c : kErrors) {
        SynthParseResult r = synthParseScore(std::string(kHeader) + c.body, "t.score");
        // Has to be an assertion, because the next check reads the first error.
        ASSERT_FALSE(r.errors.empty()) << c.body;
        EXPECT_NE(r.errors.front().find(c.message), std::string::npos) << "got: " << r.errors.front();
    }
}

TEST(SynthScore, BrokenStructure) {
    // A bar without a chord, a continuation with nothing to continue, a score without bars.
    SynthParseResult noChord = synthParseScore("bars 2\nvoice k wave=saw\nchord C c4\nchords 1 C\n"
                                               "pattern p 1...............\nplay 1-2 k p\n", "a.score");
    // Exactly one error: the 1 in bar 2 needs a chord, and chords covers bar 1 alone. The error
    // belongs to the play line, the sixth.
    ASSERT_EQ(noChord.errors.size(), 1u);
    EXPECT_EQ(noChord.errors[0], "a.score:6: bar 2 has no chord");
    SynthParseResult plus = synthParseScore("+ gain=1\nbars 1\n", "b.score");
    ASSERT_EQ(plus.errors.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the wording open.
    EXPECT_EQ(plus.errors[0].rfind("b.score:1: ", 0), 0u);
    SynthParseResult empty = synthParseScore("# nothing\n", "c.score");
    ASSERT_EQ(empty.errors.size(), 1u);
    EXPECT_NE(empty.errors[0].find("how many bars"), std::string::npos);
}

// Damaged text (binary junk, huge numbers, unterminated lines) yields errors, never a crash.
TEST(SynthScore, JunkDoesNotCrash) {
    // The bar count is too large for 64 bits and the tempo too large for a double; the other lines
    // lack values or hold bytes that are not text.
    std::string junk = "bars 99999999999999999999\ntempo 1e400\nvoice \xff\xfe kind=\npattern x\n"
                       "play -5--3 a b\nchords\nramp\nsection\nbars 1";
    // Appended separately because a zero inside the literal would end the string there. With no
    // newline before it, the zero byte and the pattern text after it belong to the last bars line.
    junk.push_back('\0');
    junk += "pattern p 1";
    SynthParseResult r = synthParseScore(junk, "junk");
    EXPECT_FALSE(r.errors.empty());
    EXPECT_TRUE(r.score.notes.empty());
}

}  // namespace
