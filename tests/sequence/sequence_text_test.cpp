// The text form: round trips in both directions and errors that say where and what.
#include "sequence_test_util.h"

#include <cstdio>
#include <fstream>

namespace {

// The checks here are EXPECT because ASSERT needs a void function. A text that does not parse is
// therefore recorded as a failure and the bytes of the partly filled SeqFile are still returned,
// so a byte mismatch after it in the same test is usually a result of the parse error.
std::vector<uint8_t> compileText(const std::string& text) {
    SeqFile file;
    SeqTextError error;
    EXPECT_TRUE(seqTextParse(text, file, error)) << error.line << ":" << error.column << ": " << error.message;
    return seqFileWrite(file);
}

// Asks for an exact read before writing the text: a file that is cut short or has bytes after its
// end would give text that cannot compile back to the same bytes.
std::string decompileBytes(const std::vector<uint8_t>& bytes) {
    SeqFile file;
    SeqFileReadResult r = seqFileRead(bytes, file);
    EXPECT_TRUE(r.exact) << r.problem << " at " << r.problemAt;
    return seqTextWrite(file);
}

// Timelines that together use every command and every parameter form.
const char* const kTimelines[] = {
    R"(timeline "every GL command"
end 95
markers 0 2 4.5 -0
event "clear"
  layer 0
  start 0
  length 95
  GL CLEARCOLOR R=0 G=0.1 B=0.2 A=1
  GL STATE NAME="CLEAR" VALUE=7
  GL STATE NAME="BLEND" VALUE=1
  GL STATE NAME="BLENDFUNC" VALUE=2.5
  GL STATE NAME="ALPHA" VALUE=linear(0:0, 0.25:1, 1:0.5)
  GL STATE NAME="STENCIL" VALUE=-1
  GL STATE NAME="STIPPLE" VALUE=1
  GL FULLSCREENPOLY R=spline(0:0, 0.5:1, 1:0) G=sine(freq=4, amp=0.5, offset=0.5, phase=90) B=0 A=0.5[min=0, max=1]
  GL VIEWPORT X=0 Y=0 DX=256 DY=256
  GL GRAB NAME="TARGET" X=256 Y=256 TIMEPOS=-1 RANGE1=0 RANGE2=15
)",
    R"(timeline "other kinds"
start 1.5
end 60.25
event
  layer 3
  start 0.0125
  length 0.025
  offset 1
  speed 2.5
  SPRITE RENDER NAME="LOGO" DEPTH=0 STYLE=1 PATTERNS=4 SPEED=1 SCALING=1
  SPRITE ANIMATE NAME="LOGO" X=linear() Y=sine() DX=1e-07 DY=-3 ROT=mode(7)
  MOVELIST RENDER NAME="A" NAME2="B" SPEED=1
  SCENE3D CAM NAME="CITY" CNAME="CAM01" ZSCALE=1
  SCENE3D OBJDISTORT NAME="CITY" ONAME="TOWER" STYLE=2 AX=1 AY=2 AZ=3 SX=0.1 SY=0.2 SZ=0.3
event
  layer 255
  start 0
  length 0
)",
    R"(timeline "stored fields the player ignores"
end 1
header "MY EDITOR" "v2"
note "exported"
values -nan 0x7FF0000000000001
event "the event's own label"
  layer 0
  start 0
  length 1
  id -7
  reserved 1 255
  "odd kind" "two words" "a name"="with \"quotes\" \\ and \x01 bytes\n" VALUE=0[text="both", const=0.5]
  GL STATE X=mode(9)[const=1, freq=2, amp=3, offset=4, phase=5, keys=(0:1, 0.5:2), text="t"]
  GL STATE X=linear(0:1, 1:2)[count=5] Y=sine(freq=0, amp=0)[keys=(0:0)] Z=spline(1:0)[count=255]
  event_like layer Y=1
)",
};

// The written text need not equal the hand-made one, since blanks and number forms may differ, so
// the first pass compares bytes. Only text that the writer made itself is compared as text.
TEST(SequenceText, CompileThenDecompileIsStableAndBytesRoundTrip) {
    for (const char* text : kTimelines) {
        std::vector<uint8_t> bytes = compileText(text);
        std::string decompiled = decompileBytes(bytes);
        // Comparing bytes is stricter than comparing values. The timelines hold -0, which equals 0
        // as a double, and NaNs, which do not even equal themselves, so a lost sign or a changed
        // NaN would slip past or mislead a comparison of doubles.
        EXPECT_EQ(compileText(decompiled), bytes) << decompiled;
        EXPECT_EQ(decompileBytes(compileText(decompiled)), decompiled);
    }
}

// A binary file made field by field, with stored fields the text form must keep.
TEST(SequenceText, DecompileThenCompileReproducesAFileByteForByte) {
    FileBytes f;
    // The field order is that of FileBytes::header: two lines, the start, a line, a value, the
    // end, a value, the name. 0.1 has no exact binary form, so the writer has to print enough
    // digits to get the same bits back, and -0.0 has to keep its sign.
    f.line("header one").line("").f64(0.1).line("note").f64(-0.0).f64(95).f64(1e300).line("Show");
    // A marker count of 3, then the markers. 1.0 / 3 again tests the digits, and 600 lies far past
    // the end at 95 and must be kept all the same.
    f.i32(3).f64(0).f64(1.0 / 3).f64(600);
    f.i32(2);
    // An empty label, the id, then start, offset and length, the layer 7 with the two bytes 8 and
    // 9 after it, the speed and a count of one command. All of them differ from plain zeros where
    // the text could silently drop them.
    f.line("").i32(12345).f64(0).f64(0).f64(10).u8(7).u8(8).u8(9).f64(1).u8(1);
    // The lower-case names must come back as they are stored, not in the upper case of the
    // timelines above. The last byte is the parameter count.
    f.line("gl").line("fullscreenpoly").u8(2);
    // After the kind byte and five numbers comes the key count 2, then the pairs 0:1 and 1:0, then
    // the minimum 0, the maximum 1 and an empty text.
    f.line("R").u8(1).f64(0).f64(0).f64(0).f64(0).f64(0).u8(2).f64(0).f64(1).f64(1).f64(0).f64(0).f64(1).line("");
    // The key count says 4 but only two pairs follow, 0.5:1 and 1:0, because a key at position 1
    // ends the list. The next two numbers, -5 and 5, are already the limits. The text form has to
    // carry the larger count separately, as [count=4] does, or the byte would come back as 2.
    f.line("G").u8(2).f64(0).f64(0).f64(0).f64(0).f64(0).u8(4).f64(0.5).f64(1).f64(1.0).f64(0).f64(-5).f64(5).line("");
    // An event without commands ends right after its count byte, so this is also the end of the
    // file.
    f.line("second").i32(0).f64(1).f64(0).f64(1).u8(1).u8(0).u8(0).f64(0.5).u8(0);
    std::string text = decompileBytes(f.b);
    EXPECT_EQ(compileText(text), f.b) << text;
}

// The file ends with -4 as its marker count and -1 as its event count, and no elements follow.
// Counts taken from the sizes of the empty lists would be written as 0, so the stored counts must
// survive the trip through the text.
TEST(SequenceText, NegativeCountsWithoutElementsAreKept) {
    FileBytes f;
    f.line("a").line("b").f64(0).line("").f64(0).f64(1).f64(0).line("").i32(-4).i32(-1);
    std::string text = decompileBytes(f.b);
    EXPECT_EQ(compileText(text), f.b) << text;
}

// Line and column count from 1, and the column includes the leading blanks. The field says is only
// a part of the message, so the wording around it may change without touching the table.
struct ErrorCase {
    const char* text;
    int line, column;
    const char* says;
};
// The position is where the unexpected text begins. In " GL STATE A=linear(0:1 1:2)" the second
// key stands at column 24, where a ')' or a comma could have come. Something missing is reported
// at what lacks it: an event without a length at its own 'event' line, 2:1, and not at the end of
// the text. A rule about a whole key list points to the start of the value, column 13.
const ErrorCase kErrors[] = {
    {"event\n", 1, 1, "expected the timeline's 'end SECONDS' before the first event"},
    {"end x\n", 1, 5, "expected a number for the end time, found 'x'"},
    {"end 1\nend 2\n", 2, 1, "'end' is given twice"},
    {"end 1\nspeed 2\n", 2, 1, "expected a timeline field"},
    {"end 1\nevent\n  layer 256\n", 3, 9, "the layer must be from 0 to 255"},
    {"end 1\nevent\n  layer 0\n  start 0\n", 2, 1, "this event has no 'length'"},
    {"end 1\nevent\n  layer 0\n  start 0\n  length 1\n  GL STATE NAME \"X\"\n", 6, 17,
     "expected '=' after the parameter name NAME"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=linear(0:1 1:2)\n", 6, 24, "expected ')' to close the key list"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=linear(1:1, 1:2)\n", 6, 13, "must be the last key"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=linear(0:1)[count=3]\n", 6, 13, "count is larger"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=sine(width=2)\n", 6, 18, "expected freq, period, amp, offset or phase"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=1[min=0, min=1]\n", 6, 22, "'min' is given twice"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE NAME=\"open\n", 6, 16, "string not closed"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE NAME=\"a\\qb\"\n", 6, 18, "expected an escape"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE NAME=\"a\\x0Db\"\n", 6, 18, "carriage return"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n end 5\n", 6, 2, "belongs to the timeline fields"},
    {"end 1 2\n", 1, 7, "expected the end of the line, found '2'"},
    {"end 1\n@\n", 2, 1, "unexpected character '@'"},
    // Bars, beats and the tempo.
    {"end 3:1\n", 1, 5, "need the timeline's 'bpm N' before them"},
    {"end 1\nevent\n layer 0\n start 0\n length 2beats\n", 5, 9, "need the timeline's 'bpm N'"},
    {"bpm 0\n", 1, 5, "the tempo must be above 0"},
    {"bpm 120\nend 1:5\n", 2, 7, "the beat must be from 1 to below 5"},
    {"bpm 120\nend 0:1\n", 2, 5, "the bar of the end time must be from 1"},
    {"bpm 120\nend 1.5:1\n", 2, 5, "expected a whole number for the bar"},
    {"bpm 120\nvalues 1 2\n", 2, 1, "'values' and 'bpm' both set"},
    {"values 1 2\nbpm 120\n", 2, 1, "'values' and 'bpm' both set"},
    {"bpm 120\nend 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=sine(freq=1, period=1beat)\n", 7, 26,
     "a freq or a period, not both"},
    {"bpm 120\nend 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=sine(period=0beats)\n", 7, 25,
     "the period must be above 0"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=sine(period=1beat)\n", 6, 25, "need the timeline's 'bpm N'"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=sine(period=1e-300)\n", 6, 25,
     "beyond what the player computes with"},
    // Numbers the player cannot compute with are refused where they stand.
    {"end 1\nevent\n layer 0\n start nan\n length 1\n", 4, 8, "the event start nan is not a finite number"},
    {"end 1\nevent\n layer 0\n start 0\n length 1e300\n", 5, 9, "the event length 1e+300 seconds is beyond"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n speed -inf\n", 6, 8, "the event speed -inf is not a finite number"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n offset nan\n", 6, 9, "the event offset nan is not"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n SCENE3D OBJDISTORT SX=nan\n", 6, 24, "the parameter value nan is not"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=1e300\n", 6, 13, "the parameter value 1e+300 is beyond"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=0x7ff0000000000000\n", 6, 13, "inf is not a finite number"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=linear(0:1, 1:inf)\n", 6, 27, "a key value inf is not"},
    {"end 1\nevent\n layer 0\n start 0\n length 1\n GL STATE A=sine(freq=nan)\n", 6, 23, "freq nan is not"},
    {"end nan\n", 1, 5, "the end time nan is not"},
};

// Each case gets its own SeqFile and error, so nothing left by one text can satisfy the checks of
// the next, and one failing case does not stop the others.
TEST(SequenceText, ErrorsNameTheLineColumnAndWhatWasExpected) {
    for (const ErrorCase& c : kErrors) {
        SeqFile file;
        SeqTextError error;
        EXPECT_FALSE(seqTextParse(c.text, file, error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text << "\n" << error.message;
        EXPECT_EQ(error.column, c.column) << c.text << "\n" << error.message;
        EXPECT_NE(error.message.find(c.says), std::string::npos) << c.text << "\n" << error.message;
    }
}

// The file stores an event's command count in one byte, so 255 is the most it can hold and the
// 256th command must be refused instead of wrapping to 0.
TEST(SequenceText, TooManyCommandsForOneEvent) {
    std::string text = "end 1\nevent\n layer 0\n start 0\n length 1\n";
    for (int i = 0; i < 256; i++) text += " GL STATE\n";
    SeqFile file;
    SeqTextError error;
    EXPECT_FALSE(seqTextParse(text, file, error));
    EXPECT_EQ(error.line, 6 + 255);
    EXPECT_NE(error.message.find("at most 255 commands"), std::string::npos);
}

TEST(SequenceText, DecompileRefusesAFileItCannotReproduce) {
    std::vector<uint8_t> bytes = compileText(kTimelines[0]);
    SeqFile file;
    EXPECT_TRUE(seqFileRead(bytes, file).exact);
    // Three bytes are more than the "\r\n" that closes the last parameter, so the cut falls inside
    // a field and not between two of them.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    SeqFileReadResult r = seqFileRead(cut, file);
    EXPECT_TRUE(r.truncated);
    EXPECT_FALSE(r.exact);
    // The opposite case: each field is complete but one byte is left over. That is not truncated,
    // yet not exact either, and problemAt is the index of the extra byte, which is the old size.
    bytes.push_back(0);
    r = seqFileRead(bytes, file);
    EXPECT_FALSE(r.truncated);
    EXPECT_FALSE(r.exact);
    EXPECT_EQ(r.problemAt, bytes.size() - 1);
}

// The program itself: exit codes and messages that name the file, line and column.
std::string runTool(const std::string& args, int& status) {
    // popen reads standard output only, so 2>&1 brings the error messages into the same string.
    std::string cmd = std::string(TOVEXA_BIN_DIR) + "/tovexa-seq " + args + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    // pclose waits for the program and returns its wait status, not the bare exit code: an exit
    // code of 1 reads as 256 on Linux. Compare it only with 0.
    status = pclose(p);
    return out;
}

TEST(SequenceTool, CompilesDecompilesAndReportsErrors) {
    std::string dir = std::string(TOVEXA_TEST_OUTPUT) + "/sequence";
    std::string mkdir = "mkdir -p " + dir;
    ASSERT_EQ(std::system(mkdir.c_str()), 0);
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the tool opens the file.
    std::ofstream(dir + "/good.txt") << kTimelines[0];
    std::ofstream(dir + "/bad.txt") << "end 1\nevent\n  layer x\n";
    int status = -1;
    // Because runTool joins both outputs, the empty string also proves that a good file causes no
    // warning.
    EXPECT_EQ(runTool("compile " + dir + "/good.txt " + dir + "/good.sqp", status), "");
    EXPECT_EQ(status, 0);
    std::string text = runTool("decompile " + dir + "/good.sqp", status);
    EXPECT_EQ(status, 0);
    // The tool must print just what the library functions give in this process, with nothing added
    // around it.
    EXPECT_EQ(text, decompileBytes(compileText(kTimelines[0])));
    std::string err = runTool("compile " + dir + "/bad.txt " + dir + "/bad.sqp", status);
    EXPECT_NE(status, 0);
    // In "  layer x" the two blanks, the word and one more blank take eight columns, so the x is
    // at 3:9.
    EXPECT_NE(err.find("bad.txt:3:9: expected a whole number for the layer"), std::string::npos) << err;
    err = runTool("decompile " + dir + "/missing.sqp", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("missing.sqp: cannot read the file"), std::string::npos) << err;
    runTool("--help", status);
    EXPECT_EQ(status, 0);
}

}  // namespace

namespace {

// The worked example of docs/timeline.md compiles and its decompiled text compiles to the same.
TEST(SequenceText, TheDocumentedExampleCompiles) {
    std::ifstream in(std::string(TOVEXA_SOURCE_DIR) + "/docs/timeline.md");
    std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t section = doc.find("## A worked example");
    ASSERT_NE(section, std::string::npos);
    // The opening fence must be followed directly by a line end, so a fence with a language name
    // is passed over. The 4 skips three backticks and the newline: with open at 100 and close at
    // 150, the example is the 46 characters from 104.
    size_t open = doc.find("```\n", section);
    size_t close = doc.find("```", open + 4);
    ASSERT_NE(close, std::string::npos);
    std::vector<uint8_t> bytes = compileText(doc.substr(open + 4, close - open - 4));
    EXPECT_EQ(compileText(decompileBytes(bytes)), bytes);
    Sequence s;
    parseSequence(s, bytes);
    // ASSERT, because events[3] is read below. The player's times are in ticks of 1/60 second, so
    // the end 480 is 8 seconds and the start 450 is 7.5.
    ASSERT_EQ(s.events.size(), 4u);
    EXPECT_EQ(s.end, 480);
    EXPECT_EQ(s.events[3].start, 450);
}

}  // namespace

// The stored values the player ignores may hold any number, also when they read as a tempo
// whose offset is beyond what a time may be (found by the fuzzer).
TEST(SequenceText, StoredValuesReadAsATempoRoundTripWhateverTheirSize) {
    const std::vector<uint8_t> bytes = compileText("end 2\nvalues 5 2.888888888888889e117\n");
    const std::string text = decompileBytes(bytes);
    EXPECT_NE(text.find("bpm 5 offset"), std::string::npos) << text;
    EXPECT_EQ(compileText(text), bytes) << text;
}
