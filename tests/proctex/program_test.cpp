// Program file images, the size rules of genInit, and the text form with its exact round trip.
#include <bit>

#include "proctex/program_text.h"
#include "proctex_fixture.h"

namespace {
// A program file image with the given ops in layer 0.
std::vector<uint8_t> programBytes(std::initializer_list<std::pair<int, std::vector<float>>> ops, int count = INT32_MIN) {
    GenProgram program;
    int i = 0;
    for (const auto& [code, params] : ops) {
        program.layers[0].codes[i] = code;
        for (size_t k = 0; k < params.size(); k++) program.layers[0].params[i][k] = params[k];
        i++;
    }
    // INT32_MIN stands for "count the listed ops"; other values are stored as given, so a test can
    // write a count such as 5000 or -3 that disagrees with the ops.
    program.layers[0].count = count == INT32_MIN ? i : count;
    return genProgramEncode(program);
}
}  // namespace

TEST(Program, FileImageHasTheFixedLayout) {
    std::vector<uint8_t> bytes = programBytes({{4, {4, 1, 2, 3}}});
    ASSERT_EQ(bytes.size(), size_t(GEN_PROGRAM_BYTES));
    EXPECT_EQ(bytes[0], 1);                 // count of layer 0
    EXPECT_EQ(bytes[4], 4);                 // code 0
    // Parameters start at byte 404, after the 4-byte count and 100 codes of 4 bytes. Parameter 1
    // of op 0 fills bytes 408 to 411, and 1.0f is 0x3F800000 stored low byte first, so 0x3F is at
    // 411.
    EXPECT_EQ(bytes[404 + 4 * 1 + 3], 0x3F);  // parameter 1 = 1.0f, high byte
    EXPECT_EQ(bytes[GEN_LAYER_BYTES], 0);   // count of layer 1
}

TEST(Program, RunsEveryLayerInOrder) {
    genStart(4, 4);
    GenProgram program;
    program.layers[0] = {1, {4}, {{0, 10, 20, 30}}};
    // Layer 3 needs what layer 0 left in buffer 0: it fills buffer 1 with 5, then blends buffers 0
    // and 1 into 4 with weights 1 and 1, giving 10 + 5 = 15, 20 + 5 = 25 and 30 + 5 = 35. The
    // empty layers between must not stop the run.
    program.layers[3] = {2, {4, 10}, {{1, 5, 5, 5}, {0, 1, 4, 1, 1}}};
    genRunProgram(genProgramEncode(program));
    EXPECT_TRUE(uniform(4, {15, 25, 35}));
}

TEST(Program, ShortFilesRunWhatTheyHold) {
    genStart(4, 4);
    std::vector<uint8_t> bytes = programBytes({{4, {4, 9, 9, 9}}, {4, {4, 7, 7, 7}}});
    // One record is 10 floats, 40 bytes, so the second starts at 444. The cut at 450 keeps its
    // parameter 0 (buffer 4) whole and two bytes of parameter 1, so the op still runs and paints
    // black over the 9s.
    bytes.resize(404 + 40 + 6);  // the second record is cut inside parameter 1: it reads as zero
    genRunProgram(bytes);
    EXPECT_TRUE(uniform(4, {0, 0, 0}));
    genRunProgram(std::span<const uint8_t>(bytes.data(), 404 + 40));  // the first op only
    EXPECT_TRUE(uniform(4, {9, 9, 9}));
    // An empty file neither runs an op nor clears the buffers, so the 9s of the previous run
    // remain.
    genRunProgram({});
    EXPECT_TRUE(uniform(4, {9, 9, 9}));
}

TEST(Program, CountsAreLimited) {
    genStart(4, 4);
    std::vector<uint8_t> bytes = programBytes({{4, {4, 9, 9, 9}}}, 5000);
    GenLayer layers[GEN_LAYERS];
    genLoadProgram(bytes, layers);
    // A layer has 100 op slots, so 5000 comes down to 100 and a negative count becomes 0. Without
    // the limit the run would index past the code table.
    EXPECT_EQ(layers[0].count, 100);
    genRunProgram(bytes);  // 99 noise ops of all-zero parameters after the fill: buffer 4 stays
    EXPECT_TRUE(uniform(4, {9, 9, 9}));
    bytes = programBytes({{4, {4, 9, 9, 9}}}, -3);
    genLoadProgram(bytes, layers);
    EXPECT_EQ(layers[0].count, 0);
}

TEST(Program, UnknownCodesDoNothing) {
    genStart(4, 4);
    randomBuffer(0, 1);
    std::vector<uint8_t> before = buf(0);
    // With all parameters zero, a code that took its buffer from a parameter would hit buffer 0,
    // the one compared with its earlier copy.
    for (int code : {-1, 7, 8, 9, 18, 19, 27, 28, 29, 52, 1000}) runOp(code, {0, 0, 0, 0, 0});
    EXPECT_EQ(buf(0), before);
}

TEST(GenInit, SizesThatAreNotPowersOfTwoAreRefused) {
    genReset();
    // This value has to survive four genInit calls and the fills between them, accepted or
    // refused, until the check near the end.
    genState().random = 123;
    // A refused size is still recorded and its buffers are still allocated, at three bytes per
    // pixel; what it blocks is the running of ops.
    genInit(300, 256);
    EXPECT_EQ(genState().width, 300);
    EXPECT_EQ(buf(4).size(), size_t(300 * 256 * 3));
    runOp(4, {4, 255, 255, 255});  // nothing runs: the picture stays black
    EXPECT_TRUE(uniform(4, {0, 0, 0}));
    genInit(0, 16);
    EXPECT_EQ(genState().width, 0);
    EXPECT_TRUE(buf(4).empty());
    // 65536 and 2 are both powers of two, so this refusal comes from the magnitude, and here
    // buffer 4 stays empty, unlike at 300 x 256.
    genInit(16384 * 4, 2);
    EXPECT_TRUE(buf(4).empty());
    genInit(16, 8);  // an accepted size runs again; the random state was never touched
    runOp(4, {4, 1, 2, 3});
    EXPECT_TRUE(uniform(4, {1, 2, 3}));
    EXPECT_EQ(genState().random, 123u);
    genRelease();
    EXPECT_TRUE(buf(4).empty());
    runOp(4, {4, 1, 2, 3});  // released: nothing runs
}

TEST(GenInit, ClearsWorkingBuffersAndCounts) {
    genStart(8, 8);
    for (int k = 0; k < 6; k++) fillBuffer(k, {1, 1, 1});
    genState().layers[2].count = 7;
    // The size is the same as before, which shows that the clearing does not depend on a change of
    // dimensions.
    genInit(8, 8);
    for (int k = 0; k < 5; k++) EXPECT_TRUE(uniform(k, {0, 0, 0}));
    EXPECT_TRUE(uniform(5, {1, 1, 1}));  // the scratch buffer keeps what it held
    EXPECT_EQ(genState().layers[2].count, 0);
}

TEST(ProgramText, CompilesNamedAndPositionalParameters) {
    GenProgram program;
    std::vector<GenTextMessage> messages;
    // Commas and blanks both separate values, blanks may surround "=", and positional values may
    // be followed by named ones. p9 addresses a parameter by index and op60 a code by number,
    // which gives ops and parameters without a name a text form too.
    const char* text =
        "# marble\n"
        "layer 0\n"
        "  noise dst=1 step=32, seed = 7 range=256   // trailing comment\n"
        "  blend 0, 1, 4, 0.5, wb=-2.5e-1\n"
        "layer 3\n"
        "  twirl src=4 dst=4 angle=3 p9=1\n"
        "  op60 1 2\n"
        "  stored fill 2 255 0 0\n";
    ASSERT_TRUE(genProgramParse(text, program, messages)) << messages[0].text;
    EXPECT_TRUE(messages.empty());
    const GenLayer& l0 = program.layers[0];
    EXPECT_EQ(l0.count, 2);
    EXPECT_EQ(l0.codes[0], 0);
    EXPECT_EQ(l0.params[0][0], 1.0f);
    EXPECT_EQ(l0.params[0][2], 7.0f);
    EXPECT_EQ(l0.params[0][3], 256.0f);
    EXPECT_EQ(l0.codes[1], 10);
    EXPECT_EQ(l0.params[1][2], 4.0f);
    EXPECT_EQ(l0.params[1][4], -0.25f);
    const GenLayer& l3 = program.layers[3];
    // The "stored" op takes slot 2 but is not counted, so it is kept in the file without being
    // run.
    EXPECT_EQ(l3.count, 2);
    EXPECT_EQ(l3.codes[0], 41);
    EXPECT_EQ(l3.params[0][9], 1.0f);
    EXPECT_EQ(l3.codes[1], 60);
    EXPECT_EQ(l3.codes[2], 4);  // stored past the count
    EXPECT_EQ(l3.params[2][1], 255.0f);
}

TEST(ProgramText, ErrorsNameLineAndColumnAndSuggest) {
    // Lines and columns count from 1 and include the indentation, so "twril" after two blanks is
    // at column 3. A missing value is reported just past the "=", at column 10 of "fill dst=", and
    // a bad layer number at the word "layer".
    struct Case { const char* text; int line, column; const char* contains; };
    const Case cases[] = {
        {"layer 0\nblurr 0 1\n", 2, 1, "did you mean \"blur\""},
        {"fill 0 1 2 3\n  twril 0 1 2 3\n", 2, 3, "did you mean \"twirl\""},
        {"noise dst=0 stpe=4\n", 1, 13, "did you mean \"step\""},
        {"fill 0 1 2 x3\n", 1, 12, "\"x3\" is not a number"},
        {"layer 7\n", 1, 1, "layer number"},
        {"invert 0 1 2\n", 1, 12, "too many values"},
        {"stored fill 0\nfill 0\n", 2, 1, "before the \"stored\""},
        {"fill dst=\n", 1, 10, "missing value"},
        {"xyzzyplugh 1\n", 1, 1, "unknown operation \"xyzzyplugh\""},
    };
    for (const Case& c : cases) {
        GenProgram program;
        std::vector<GenTextMessage> messages;
        EXPECT_FALSE(genProgramParse(c.text, program, messages)) << c.text;
        ASSERT_FALSE(messages.empty()) << c.text;
        EXPECT_EQ(messages[0].line, c.line) << c.text;
        EXPECT_EQ(messages[0].column, c.column) << c.text;
        EXPECT_NE(messages[0].text.find(c.contains), std::string::npos) << c.text << ": " << messages[0].text;
    }
    GenProgram program;
    std::vector<GenTextMessage> messages;
    std::string many;
    for (int i = 0; i < 101; i++) many += "invert 0 0\n";
    EXPECT_FALSE(genProgramParse(many, program, messages));
    EXPECT_EQ(messages.back().line, 101);
}

TEST(ProgramText, WarnsAboutBuffersThatDoNothing) {
    GenProgram program;
    std::vector<GenTextMessage> messages;
    // A buffer number with no buffer behind it gives only a warning: the parse returns true with a
    // message in the list. Callers must go by the result or the warning flag, not by an empty
    // list.
    EXPECT_TRUE(genProgramParse("invert 0 9\n", program, messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].warning);
}

TEST(ProgramText, DecompileThenCompileIsByteExactForAnyValidFile) {
    // The fixed seed repeats the same 30 files on every run, so a reported round can be
    // reproduced.
    std::mt19937 rng(2024);
    for (int round = 0; round < 30; round++) {
        std::vector<uint8_t> bytes(GEN_PROGRAM_BYTES);
        // Random bytes also give unnamed codes and odd float bit patterns, NaNs among them, and
        // the text has to carry each of them bit for bit.
        for (uint8_t& b : bytes) b = uint8_t(rng());
        for (int l = 0; l < GEN_LAYERS; l++) {
            // Only the counts are put right, to 0 to 100 and low byte first. A count outside that
            // range would be limited on loading and could not come back unchanged.
            uint32_t count = rng() % 101;
            for (int i = 0; i < 4; i++) bytes[size_t(l) * GEN_LAYER_BYTES + i] = uint8_t(count >> (8 * i));
            if (round % 3 == 0)  // also sparse files: most slots zero, codes from the table
                for (size_t k = size_t(l) * GEN_LAYER_BYTES + 4; k < size_t(l + 1) * GEN_LAYER_BYTES; k++)
                    if (rng() % 8) bytes[k] = 0;
        }
        std::string text = genProgramFormat(genProgramDecode(bytes));
        GenProgram back;
        std::vector<GenTextMessage> messages;
        ASSERT_TRUE(genProgramParse(text, back, messages)) << messages[0].line << ": " << messages[0].text;
        std::vector<uint8_t> again = genProgramEncode(back);
        // The offset of the first differing byte equals the full size only when nothing differs.
        // The three-iterator form of mismatch needs bytes to be at least as long as again.
        size_t at = size_t(std::mismatch(again.begin(), again.end(), bytes.begin()).first - again.begin());
        ASSERT_EQ(at, bytes.size()) << "round " << round << ": first difference at byte " << at << "\n" << text;
    }
}

TEST(ProgramText, WholeNumberCheckTakesNaNAndHugeValues) {
    GenProgram program;
    std::vector<GenTextMessage> messages;
    // Converting NaN, an infinity or 1e30 to int is undefined in C++, so the check for whole
    // numbers must cope with them before any such conversion. The parse still succeeds, as the
    // fraction is only worth a warning.
    EXPECT_TRUE(genProgramParse("noise 0 nan:7fc00000 1e30 -inf 2.5\n", program, messages));
    ASSERT_EQ(messages.size(), 1u);  // only 2.5 is a fraction of a whole-number parameter
    EXPECT_EQ(messages[0].column, 32);
}
