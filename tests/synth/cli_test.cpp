// tovexa-synth as a program: what it writes equals the library's render, and every failure
// ends with a message and a non-zero exit code. Also checks the built soundtrack when present.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "synth.h"
#include "synth_fixture.h"

namespace {

// These tests run the built program as a separate command, so its argument handling and exit codes
// are covered too.
const std::string kSynth = std::string(TOVEXA_BIN_DIR) + "/tovexa-synth";

// Creates the folder first, because the program fails when the folder of its output file does not
// exist.
std::string outPath(const std::string& name) {
    std::filesystem::create_directories(TOVEXA_TEST_OUTPUT "/synth");
    return std::string(TOVEXA_TEST_OUTPUT "/synth/") + name;
}

// Each byte goes through uint8_t so that a negative char does not spread its sign, and the top
// byte is widened before the shift to keep it out of int's sign bit. Bytes 44 ac 00 00 (hex) give
// 44100. The string must hold four bytes from at.
uint32_t le32(const std::string& b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST(SynthProgram, ClipOfTheBuiltinPiece) {
    std::string out = outPath("clip.wav");
    RunResult r = runCommand(kSynth + " --seconds 2.5 " + out);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string wav = readFile(out);
    // 2.5 seconds at 44100 Hz are 110250 frames of 4 bytes, two 16-bit channels, after a 44-byte
    // header: 441044 bytes.
    ASSERT_EQ(wav.size(), 44u + 110250u * 4u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out the tag and the size field itself, 8 bytes.
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(le32(wav, 40), 110250u * 4u);
    std::vector<uint8_t> expected = synthWavBytes(synthRender(builtinScore(), 2.5));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files.
    EXPECT_TRUE(wav == std::string(expected.begin(), expected.end())) << "the program and the library disagree";
}

TEST(SynthProgram, ScoreFileAndLevels) {
    std::string out = outPath("loud.wav");
    RunResult r = runCommand(kSynth + " --levels --score " TOVEXA_TEST_DATA "/synth/loud.score " + out);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("whole"), std::string::npos) << r.output;
    // The score lasts 4 seconds, and without --seconds all of it is written.
    EXPECT_EQ(readFile(out).size(), 44u + 4u * 44100u * 4u);
}

TEST(SynthProgram, Failures) {
    std::string bad = outPath("bad.score");
    FILE* f = fopen(bad.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("bars 1\nvoice k kind=kick\nplay 1 k nothing\n", f);
    fclose(f);
    struct Case { std::string args; std::string message; };
    const Case kCases[] = {
        {"--score /nonexistent/x.score " + outPath("x.wav"), "/nonexistent/x.score: cannot read the score"},
        {"--score " + bad + " " + outPath("x.wav"), bad + ":3: unknown pattern \"nothing\""},
        {"--seconds 1 /nonexistent/dir/x.wav", "/nonexistent/dir/x.wav: cannot write the WAV file"},
        {"--seconds -1 " + outPath("x.wav"), "--seconds"},
        {"--seconds abc " + outPath("x.wav"), "--seconds"},
        {"", "OUT"},
    };
    for (const Case& c : kCases) {
        RunResult r = runCommand(kSynth + " " + c.args);
        EXPECT_NE(r.exitCode, 0) << c.args;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << c.args << "\n" << r.output;
    }
    // Asking for help is a success, unlike running with no arguments above.
    RunResult help = runCommand(kSynth + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("--score"), std::string::npos);
}

// The show's soundtrack, when the show has been built: 96 seconds of 44.1 kHz stereo MP3.
TEST(SynthProgram, ShowSoundtrackLength) {
    std::string mp3 = std::string(TOVEXA_SHOW_DIR) + "/quillomera.mp3";
    if (!std::filesystem::exists(mp3)) GTEST_SKIP() << mp3 << " is not built";
    RunResult r = runCommand("ffprobe -v error -show_entries stream=sample_rate,channels:format=duration "
                             "-of default=noprint_wrappers=1 " + mp3);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("sample_rate=44100"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("channels=2"), std::string::npos) << r.output;
    size_t at = r.output.find("duration=");
    ASSERT_NE(at, std::string::npos) << r.output;
    // The offset 9 skips "duration=", and atof stops at the end of the number.
    EXPECT_NEAR(std::atof(r.output.c_str() + at + 9), 156.0, 0.1) << r.output;
}

}  // namespace
