// The timeline loader: the file layout, names, times, keys and damaged files.
#include "sequence_test_util.h"

#include <cmath>

#include "pack/report.h"

namespace {

// Feeds hand-built timeline files to the loader and checks the Sequence that comes out. A
// FileBytes chain writes the fields in the order the loader reads them, so the declared counts of
// events, commands, parameters and keys have to match what follows, except where a mismatch is the
// point. parsed starts from a fresh Sequence; tests about old contents, reports or cut data call
// parseSequence themselves, and the last test goes through loadSequence and a file on disk. Times
// are written in seconds and come out as ticks, 60 to the second.
Sequence parsed(const FileBytes& f) {
    Sequence s;
    parseSequence(s, f.b);
    return s;
}

// Numbers the player cannot compute with are put right and said, naming the event; the rest of
// the timeline plays as written.
TEST(SequenceLoad, NumbersThatAreNotFiniteAreRefusedAndTheRestKept) {
    FileBytes f;
    f.header(0, 10, "hostile", 3);
    // The arguments are start, offset, length, layer, speed and command count. Here the offset and
    // speed are unusable but have a fallback, while the two later events have a bad start and a
    // bad length, for which there is none.
    f.event(0, NAN, 2, 1, INFINITY, 1).line("SCENE3D").line("OBJDISTORT").u8(3);
    f.constParam("NAME", 0, "ORB").constParam("SX", NAN).constParam("SY", 0.25);
    f.event(NAN, 0, 2, 2, 1, 0);
    f.event(1, 0, 1e300, 3, 1, 0);
    // Reports gather in shared state, so they are cleared before the parse for an exact comparison
    // and again at the end for the tests that follow.
    reportReset();
    Sequence s;
    parseSequence(s, f.b, "scripts\\script.sqp");
    ASSERT_EQ(s.events.size(), 1u) << "the events without a usable start or length are not played";
    const SequenceEvent& e = s.events[0];
    EXPECT_EQ(e.layer, 1);
    EXPECT_EQ(e.offset, 0);
    EXPECT_EQ(e.speed, 1.0f);
    ASSERT_EQ(e.commands[0].params.size(), 3u);
    EXPECT_EQ(e.commands[0].params[1].constant, 0.0f);
    EXPECT_EQ(e.commands[0].params[2].constant, 0.25f);
    std::vector<std::string> said;
    for (const ReportEntry& r : reportState().entries) {
        EXPECT_EQ(r.file, "scripts\\script.sqp");
        EXPECT_EQ(r.level, ReportLevel::Error);
        said.push_back(r.text);
    }
    // The whole list is compared, so an extra, missing or reordered report fails. Events are
    // numbered from 1 by their place in the file, dropped ones included. The length limit is the
    // largest 32-bit tick count in seconds: 2147483647 / 60 is about 3.57914e+07.
    EXPECT_EQ(said, (std::vector<std::string>{
                        "event 1 \"E\": the offset nan is not a finite number; 0 is used",
                        "event 1 \"E\": the speed inf is not a finite number; 1 is used",
                        "event 1 \"E\", SCENE3D OBJDISTORT SX: the value nan is not a finite number; 0 is used",
                        "event 2 \"E\": the start nan is not a finite number; the event is not played",
                        "event 3 \"E\": the length 1e+300 seconds is beyond the 3.57914e+07 a timeline can count; the event is not played",
                    }));
    reportReset();
}

TEST(SequenceLoad, NamesAreUpperCasedAndCutAt255Characters) {
    FileBytes f;
    f.header(0, 10, "my show", 1).event(0, 0, 1, 0, 1, 1);
    // The 45 characters past the 255th are dropped but still read; otherwise the parameter count
    // and name behind them would be taken from the wrong bytes.
    f.line("sprite").line(std::string(300, 'r')).u8(1).constParam("name", 0, "Logo");
    Sequence s = parsed(f);
    EXPECT_EQ(s.name, "MY SHOW");
    ASSERT_EQ(s.events.size(), 1u);
    ASSERT_EQ(s.events[0].commands.size(), 1u);
    const SequenceCommand& c = s.events[0].commands[0];
    EXPECT_EQ(c.kind, "SPRITE");
    EXPECT_EQ(c.action, std::string(255, 'R'));
    ASSERT_EQ(c.params.size(), 1u);
    EXPECT_EQ(c.params[0].name, "NAME");
    EXPECT_EQ(c.params[0].text, "LOGO");
}

struct RoundCase {
    double seconds;
    int tick;
};
// In ticks these are 90, 0.75, 1.5, 2.25 and -1.5 before rounding, so the list covers both
// directions, ties and a negative time.
const RoundCase kRoundCases[] = {{1.5, 90}, {0.0125, 1}, {0.025, 2}, {0.0375, 2}, {-0.025, -2}};

TEST(SequenceLoad, TimesRoundToNearestTickHalvesToEven) {
    for (const RoundCase& c : kRoundCases) {
        FileBytes f;
        // One value serves as the start and end of the show and as the start of the event, so all
        // three have to round alike. The event has length 0 and is still kept.
        f.header(c.seconds, c.seconds, "", 1).event(c.seconds, 0, 0, 0, 1, 0);
        Sequence s = parsed(f);
        EXPECT_EQ(s.start, c.tick) << c.seconds;
        EXPECT_EQ(s.end, c.tick) << c.seconds;
        ASSERT_EQ(s.events.size(), 1u);
        EXPECT_EQ(s.events[0].start, c.tick) << c.seconds;
    }
}

TEST(SequenceLoad, OffsetComesBeforeLengthAndLayerIsAByte) {
    FileBytes f;
    // Start, offset and length differ so that a swapped pair shows, and layer 200 would turn
    // negative if the byte were read as signed.
    f.header(0, 10, "", 1).event(1, 2, 3, 200, 2.5, 0);
    Sequence s = parsed(f);
    ASSERT_EQ(s.events.size(), 1u);
    const SequenceEvent& e = s.events[0];
    EXPECT_EQ(e.start, 60);
    EXPECT_EQ(e.offset, 120);
    EXPECT_EQ(e.length, 180);
    EXPECT_EQ(e.layer, 200);
    EXPECT_FLOAT_EQ(e.speed, 2.5f);
    EXPECT_TRUE(e.commands.empty());
}

TEST(SequenceLoad, MarkersKeepTheLow16BitsOfTheirTick) {
    FileBytes f;
    f.line("H1").line("H2").f64(0).line("N").f64(0).f64(10).f64(0).line("");
    // The marker count, the marker times in seconds, then the event count. 600 s is 36000 ticks,
    // which does not fit a signed 16-bit value and comes out as 36000 - 65536 = -29536.
    f.i32(2).f64(600).f64(1).i32(0);
    Sequence s = parsed(f);
    ASSERT_EQ(s.markers.size(), 2u);
    EXPECT_EQ(s.markers[0], int16_t(uint16_t(36000)));
    EXPECT_EQ(s.markers[1], 60);
}

TEST(SequenceLoad, ParameterFieldsKeysAndPhase) {
    FileBytes f;
    f.header(0, 10, "", 1).event(0, 0, 1, 0, 1, 1).line("GL").line("FULLSCREENPOLY").u8(1);
    // 60-tick event: keys at (60 + 1) x position.
    f.line("A").u8(2).f64(0.25).f64(2).f64(3).f64(4).f64(90).u8(3);
    // Three pairs of position and value. Position 0.5 gives 61 x 0.5 = 30.5, and position 1 gives
    // tick 61, one past the length of the event. Minimum, maximum and text follow the keys.
    f.f64(0).f64(1).f64(0.5).f64(10).f64(1).f64(30);
    f.f64(-1).f64(5).line("t");
    Sequence s = parsed(f);
    const SequenceParam& p = s.events.at(0).commands.at(0).params.at(0);
    EXPECT_EQ(p.mode, ParamMode::Spline);
    EXPECT_FLOAT_EQ(p.constant, 0.25f);
    EXPECT_FLOAT_EQ(p.frequency, 2);
    EXPECT_FLOAT_EQ(p.amplitude, 3);
    EXPECT_FLOAT_EQ(p.offset, 4);
    EXPECT_FLOAT_EQ(p.phase, 3.1415927f / 2);
    ASSERT_EQ(p.keys.count, 3u);
    EXPECT_EQ(p.keys.keys[0].time, 0);
    EXPECT_EQ(p.keys.keys[1].time, 30);  // 30.5 rounds to even
    EXPECT_EQ(p.keys.keys[2].time, 61);
    EXPECT_FLOAT_EQ(p.keys.keys[1].value[0], 10);
    EXPECT_FLOAT_EQ(p.keys.keys[1].tension, 0.5f);
    // Tension is not in the file, and the tangent is worked out on load from the values of the two
    // neighbours: (30 - 1) x 0.5 = 14.5.
    EXPECT_FLOAT_EQ(p.keys.keys[1].tangent[0], (30 - 1) * 0.5f);
    EXPECT_FLOAT_EQ(p.minimum, -1);
    EXPECT_FLOAT_EQ(p.maximum, 5);
    EXPECT_EQ(p.text, "T");
}

// keyCount 3, second key at 1.0: the reading stops there and the third key's bytes are taken as
// the minimum and maximum.
TEST(SequenceLoad, AKeyAtOneEndsTheKeysEarly) {
    FileBytes f;
    f.header(0, 10, "", 1).event(0, 0, 1, 0, 1, 1).line("GL").line("STATE").u8(1);
    f.line("VALUE").u8(1).f64(0).f64(0).f64(0).f64(0).f64(0).u8(3);
    f.f64(0).f64(1).f64(1.0).f64(2);
    f.f64(7).f64(8);  // meant as the third key, read as minimum and maximum
    f.line("");
    Sequence s = parsed(f);
    const SequenceParam& p = s.events.at(0).commands.at(0).params.at(0);
    // The capacity follows the declared key count and count the keys really read, so only the
    // first two of the three entries hold keys from the file.
    EXPECT_EQ(p.keys.capacity, 3u);
    EXPECT_EQ(p.keys.count, 2u);
    EXPECT_EQ(p.keys.keys[1].time, 61);
    EXPECT_FLOAT_EQ(p.minimum, 7);
    EXPECT_FLOAT_EQ(p.maximum, 8);
}

TEST(SequenceLoad, EmptyDataIsAnEmptySequenceThatEndsAtOnce) {
    Sequence s;
    // Filled beforehand to show that the parser clears what an earlier load left in the Sequence,
    // even when there is no data to read.
    s.end = 99;
    s.events.resize(3);
    parseSequence(s, {});
    EXPECT_EQ(s.start, 0);
    EXPECT_EQ(s.end, 0);
    EXPECT_TRUE(s.events.empty());
}

// Every cut of a valid file keeps the elements read in full and never reads past the data
// (the sanitizers watch the reads).
TEST(SequenceLoad, TruncatedFilesKeepWhatWasReadInFull) {
    FileBytes f;
    f.header(0, 10, "show", 2);
    f.event(0, 0, 1, 0, 1, 2).line("GL").line("CLEARCOLOR").u8(2).constParam("R", 1).constParam("G", 0.5);
    f.line("GL").line("STATE").u8(1).constParam("NAME", 0, "BLEND");
    f.event(1, 0, 1, 1, 1, 1).line("GL").line("STATE").u8(1).constParam("VALUE", 1);
    Sequence whole = parsed(f);
    ASSERT_EQ(whole.events.size(), 2u);
    size_t lastEvents = 0, lastCommands = 0;
    for (size_t n = 0; n <= f.b.size(); n++) {
        // Each cut gets a vector of its own with exactly n bytes, so a read past the cut leaves
        // the vector instead of landing in the rest of the file.
        std::vector<uint8_t> cut(f.b.begin(), f.b.begin() + long(n));
        Sequence s;
        parseSequence(s, cut);
        size_t commands = 0;
        for (const SequenceEvent& e : s.events) {
            commands += e.commands.size();
            for (const SequenceCommand& c : e.commands) {
                // A command is kept only with all its parameters.
                if (c.action == "CLEARCOLOR") EXPECT_EQ(c.params.size(), 2u) << n;
                else EXPECT_EQ(c.params.size(), 1u) << n;
            }
        }
        // One more byte may complete an event or command but must not lose one found in a shorter
        // cut. The last round, with n equal to the full size, has to reach all 2 events and 3
        // commands.
        EXPECT_GE(s.events.size(), lastEvents) << n;
        EXPECT_GE(commands, lastCommands) << n;
        lastEvents = s.events.size();
        lastCommands = commands;
    }
    EXPECT_EQ(lastEvents, 2u);
    EXPECT_EQ(lastCommands, 3u);
}

// Counts are not trusted beyond the data: a huge event count on a short file allocates nothing
// big and stops at the end.
TEST(SequenceLoad, CountsBeyondTheDataStopAtTheEnd) {
    FileBytes f;
    // The header claims 2147483647 events, the only one present claims 255 commands, and its
    // command claims 255 parameters with none behind it. The event stays because its own fields
    // are complete; the command is dropped.
    f.header(0, 10, "", 0x7FFFFFFF).event(0, 0, 1, 0, 1, 255).line("GL").line("STATE").u8(255);
    Sequence s = parsed(f);
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_TRUE(s.events[0].commands.empty());
    EXPECT_EQ(s.end, 600);
}

TEST(SequenceLoad, LineEndsWithCrAndSkipsTheNextByteUnseen) {
    FileBytes f;
    // "H1\rX" : the byte after the CR is skipped whatever it is.
    f.b = {'H', '1', '\r', 'X'};
    f.line("H2").f64(0).line("N").f64(0).f64(2).f64(0).line("name").i32(0).i32(0);
    Sequence s = parsed(f);
    // 2 s x 60. This double lies behind three lines, so a line read that stopped a byte early or
    // late would shift it and give another value.
    EXPECT_EQ(s.end, 120);
    EXPECT_EQ(s.name, "NAME");
}

}  // namespace

#include "pack/pack.h"

#include <filesystem>
#include <fstream>

namespace {

// Through the pack layer: a loose file below the working directory, and a missing file that
// gives an empty sequence, so the show ends at once.
TEST(SequenceLoad, LoadsThroughThePackLayerAndAMissingFileIsEmpty) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "sequence" / "loose";
    fs::create_directories(dir / "scripts");
    FileBytes f;
    f.header(0, 12, "loose", 1).event(1, 0, 2, 4, 1, 0);
    std::ofstream(dir / "scripts" / "script.sqp", std::ios::binary).write(reinterpret_cast<const char*>(f.b.data()), long(f.b.size()));
    fs::path before = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the checks: a
    // failed ASSERT leaves the test at once and would skip a later restore.
    fs::current_path(dir);
    packReset();
    Sequence s;
    loadSequence(s, "scripts\\script.sqp");
    Sequence missing;
    // A value other than 0, so that the check below shows the failed load really emptied the
    // Sequence.
    missing.end = 5;
    loadSequence(missing, "scripts\\nothing.sqp");
    fs::current_path(before);
    packReset();
    EXPECT_EQ(s.name, "LOOSE");
    EXPECT_EQ(s.end, 720);
    ASSERT_EQ(s.events.size(), 1u);
    EXPECT_EQ(s.events[0].layer, 4);
    EXPECT_EQ(missing.end, 0);
    EXPECT_TRUE(missing.events.empty());
}

}  // namespace
