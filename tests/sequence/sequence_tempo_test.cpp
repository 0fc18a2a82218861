// Musical time in the text form: bars, beats and periods in beats convert exactly, decompiling
// keeps them, and a timeline without a tempo reads as it always did.
#include "sequence_test_util.h"

#include <cmath>

#include "sequence/sequence_tempo.h"

namespace {

SeqFile parsed(const std::string& text) {
    SeqFile file;
    SeqTextError error;
    EXPECT_TRUE(seqTextParse(text, file, error)) << error.line << ":" << error.column << ": " << error.message;
    return file;
}

std::string event(const std::string& fields, const std::string& command = "GL STATE A=1") {
    return "event\n  layer 0\n" + fields + "\n  " + command + "\n";
}

struct TimeCase {
    const char* header;
    const char* fields;  // of the one event
    double start, length, offset;
};
const TimeCase kTimes[] = {
    {"bpm 120", "  start 12:3\n  length 2", 23.0, 2, 0},
    {"bpm 120", "  start 12:3.5\n  length 4beats", 23.25, 2, 0},
    {"bpm 120 offset 0.25", "  start 1:1\n  length 2bars\n  offset 1beat", 0.25, 4, 0.5},
    {"bpm 90", "  start 2:1\n  length 1.5beats", 4 * 60.0 / 90, 1.5 * 60.0 / 90, 0},
    {"bpm 140 offset -0.125", "  start 3:4.25\n  length 0.7", -0.125 + 11.25 * 60.0 / 140, 0.7, 0},
    {"bpm 128", "  start 7.5\n  length 3bar", 7.5, 12 * 60.0 / 128, 0},  // seconds still work
};

TEST(SequenceTempo, BarsAndBeatsCompileToTheirSeconds) {
    for (const TimeCase& c : kTimes) {
        SeqFile f = parsed(std::string(c.header) + "\nend 100\n" + event(c.fields));
        ASSERT_EQ(f.events.size(), 1u) << c.fields;
        EXPECT_EQ(f.events[0].start, c.start) << c.fields;
        EXPECT_EQ(f.events[0].length, c.length) << c.fields;
        EXPECT_EQ(f.events[0].offset, c.offset) << c.fields;
    }
    SeqFile f = parsed("bpm 120 offset 1\nstart 2:1\nend 9:1\nmarkers 1:1 3:2.5 10\n");
    EXPECT_EQ(f.start, 3.0);
    EXPECT_EQ(f.end, 17.0);
    EXPECT_EQ(f.markers, (std::vector<double>{1, 5.75, 10}));
    // The tempo is kept in the two stored header values, and the player's records carry it.
    EXPECT_EQ(f.value1, 120);
    EXPECT_EQ(f.value2, 1);
    Sequence s = sequenceFromText("bpm 120 offset 1\nend 9:1\n");
    EXPECT_EQ(s.tempoBpm, 120);
    EXPECT_EQ(s.tempoOffset, 1);
    EXPECT_EQ(s.end, 17 * 60);
}

TEST(SequenceTempo, PeriodsInBeatsBecomeTheSineFrequency) {
    // An 8-second event at 120 BPM: 480 ticks, a beat is 30 ticks, freq = 2 x 241 / 30.
    const std::string text = "bpm 120\nend 8\nevent\n  layer 0\n  start 0\n"
                             "  GL STATE A=sine(period=1beat, amp=2) B=sine(period=2bars) C=sine(period=0.25)\n"
                             "  length 8\n";  // the length may follow the commands
    SeqFile f = parsed(text);
    const auto& params = f.events[0].commands[0].params;
    EXPECT_DOUBLE_EQ(params[0].frequency, 2.0 * 241 / 30);
    EXPECT_EQ(params[0].amplitude, 2);
    EXPECT_DOUBLE_EQ(params[1].frequency, 2.0 * 241 / 240);
    EXPECT_DOUBLE_EQ(params[2].frequency, 2.0 * 241 / 15);
    // The sequencer's sine then repeats every beat.
    Sequence s = sequenceFromText(text);
    const SequenceParam& pulse = s.events[0].commands[0].params[0];
    EXPECT_NEAR(evalParam(pulse, 7, 480), evalParam(pulse, 37, 480), 1e-3);
    EXPECT_NEAR(evalParam(pulse, 7, 480), evalParam(pulse, 457, 480), 1e-3);
    EXPECT_GT(std::fabs(evalParam(pulse, 7, 480) - evalParam(pulse, 22, 480)), 0.5);
}

TEST(SequenceTempo, DecompileKeepsTheMusicalForm) {
    // Written as the decompiler writes, so it must come back unchanged; the times off the
    // sixteenth-beat grid stay in seconds.
    const std::string text = R"(timeline "beats"
bpm 120 offset 0.25
start 1:2
end 9:1
markers 1:1 5:3.5 7.3

event "ground"
  layer 0
  start 1:1
  length 4bars
  offset 1beat
  GL STATE A=sine(period=1beat, amp=0.5) B=sine(freq=3) C=sine(period=1.5beats)

event
  layer 1
  start 2:2.0625
  length 0.7
  GL STATE A=sine(period=3beats) B=sine(freq=1.2222)
)";
    SeqFile f = parsed(text);
    std::string back = seqTextWrite(f);
    EXPECT_EQ(back, text);
    SeqFile again = parsed(back);
    EXPECT_EQ(seqFileWrite(again), seqFileWrite(f));
}

TEST(SequenceTempo, StoredValuesThatAreNoTempoStayValues) {
    // A stored file's header values that cannot be a tempo are written as they were.
    for (auto [v1, v2] : {std::pair{0.0, 5.0}, {-120.0, 0.0}, {5000.0, 0.0}, {120.0, INFINITY}}) {
        SeqFile f = parsed("end 8\n");
        f.value1 = v1, f.value2 = v2;
        f.events.push_back(SeqFileEvent{});
        f.events[0].start = 2;
        f.eventCount = 1;
        std::string text = seqTextWrite(f);
        EXPECT_NE(text.find("values "), std::string::npos) << text;
        EXPECT_EQ(text.find("bpm"), std::string::npos) << text;
        EXPECT_NE(text.find("start 2\n"), std::string::npos) << text;
        EXPECT_EQ(seqFileWrite(parsed(text)), seqFileWrite(f));
    }
}

TEST(SequenceTempo, TheTempoMayFollowTheEndAsLongAsItPrecedesBarsAndBeats) {
    SeqFile f = parsed("end 8\nbpm 120\nevent\n layer 0\n start 1:1\n length 2beats\n GL STATE A=sine(period=1beat)\n");
    EXPECT_EQ(f.events.size(), 1u);
}

TEST(SequenceTempo, BarBeatTextForRulersAndTheOverlay) {
    SeqTempo t{120, 0.25};
    EXPECT_EQ(seqTempoBarBeatText(t, 0.25), "1:1.00");
    EXPECT_EQ(seqTempoBarBeatText(t, 23.5), "12:3.50");
    EXPECT_EQ(seqTempoBarBeatText(t, 2.2499), "2:1.00");  // rounds into the next bar, not to beat 5
    EXPECT_EQ(seqTempoBarBeatText(t, 23.5, 0), "12:4");
    EXPECT_EQ(seqTempoBarBeatText(t, 0), "0:4.50");  // before bar 1
    EXPECT_EQ(seqTempoBarBeatText(SeqTempo{}, 3), "");
    double beats = 0;
    EXPECT_TRUE(seqTempoDurationWord("2bars", beats));
    EXPECT_EQ(beats, 8);
    EXPECT_TRUE(seqTempoDurationWord("1.5beat", beats));
    EXPECT_EQ(beats, 1.5);
    EXPECT_FALSE(seqTempoDurationWord("beats", beats));
    EXPECT_FALSE(seqTempoDurationWord("2bears", beats));
}

}  // namespace
