// End to end: the player program on small data directories, under the test run's X display.
#include <gtest/gtest.h>

#include <arpa/inet.h>   // the port a test holds
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "pack/archive_tool.h"
#include "platform/display_modes.h"
#include "sequence/sequence_text.h"
#include "texture/png_file.h"

namespace fs = std::filesystem;

// What one finished run leaves behind. exitCode stays -1 when the command did not exit normally,
// so it cannot be mistaken for a code the player returned.
struct PlayerRun {
    int exitCode = -1;
    std::string err;
};

// Runs tovexa with arguments; standard error is kept.
static PlayerRun playerRun(const std::string& args) {
    // The process id keeps test processes running side by side from sharing an error file, and the
    // counter does the same for repeated runs within one process.
    static int counter = 0;
    std::string errPath = std::string(TOVEXA_TEST_OUTPUT) + "/player_err_" + std::to_string(::getpid()) + "_" +
                          std::to_string(counter++) + ".txt";
    // The line goes through the shell, which splits args at spaces and resolves quotes, so paths
    // in args must hold no spaces and '' arrives as an empty argument. timeout ends a hung player
    // after 60 seconds and returns 124. Leak detection is off so that a leak report cannot change
    // the exit code under test.
    std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 timeout 60 ") + TOVEXA_BIN_DIR + "/tovexa " + args +
                      " 2>" + errPath;
    int status = std::system(cmd.c_str());
    PlayerRun run;
    // system() returns a wait status, not an exit code: on Linux an exit with 2 comes back as 512
    // until WEXITSTATUS unpacks it.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errPath);
    std::stringstream text;
    text << in.rdbuf();
    run.err = text.str();
    return run;
}

// Gives a test its own directory, emptied first so that frames or archives from an earlier run
// cannot satisfy or spoil its checks. Two tests must not use the same name. No archive is put in,
// so without further work the show has no timeline.
static fs::path playerDataDir(const std::string& name, bool withMusic) {
    fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "player" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (withMusic)
        fs::copy_file(fs::path(TOVEXA_TEST_DATA) / "runtime" / "short.mp3", dir / "quillomera.mp3");
    return dir;
}

// Starts with a space because callers append it straight to the data path.
static const char* kPlayerOptions = " --no-launcher --windowed --mode 320x240 --sound none --no-message-windows";

// The show then ends at once, as an empty timeline ends it, but it says why.
TEST(Player, OnlyASoundtrackEndsAtOnceWithSuccess) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerDataDir("music-only", true);
    PlayerRun run = playerRun("--data " + dir.string() + kPlayerOptions);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("343.dat: warning: No such file or directory; only loose files can be read"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("scripts\\script.sqp: warning: missing or holds no events: the show has no timeline"),
              std::string::npos)
        << run.err;
    // Second run on the same data: now 343.dat exists but is a directory, so it cannot be read as
    // an archive. That too has to remain a warning with exit code 0.
    fs::create_directory(dir / "343.dat");
    run = playerRun("--data " + dir.string() + kPlayerOptions);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("343.dat: warning: Is a directory"), std::string::npos) << run.err;
}

TEST(Player, MissingSoundtrackIsFatal) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerDataDir("no-music", false);
    PlayerRun run = playerRun("--data " + dir.string() + kPlayerOptions);
    // Any code but 0 passes here, even the 124 of a timeout, so the two message checks below are
    // what tie the failure to the soundtrack.
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find("Couldn't load quillomera.mp3!"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("FMOD Error"), std::string::npos) << run.err;
}

// There is no display check here, unlike in the tests that open a window: the bad argument has to
// be refused even where no X server runs.
TEST(Player, MalformedStartTimeIsReported) {
    fs::path dir = playerDataDir("bad-start", true);
    PlayerRun run = playerRun("--data " + dir.string() + kPlayerOptions + " twelve");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("\"twelve\" is not a start time in seconds"), std::string::npos) << run.err;
}

TEST(Player, MissingDataDirectoryIsReported) {
    PlayerRun run = playerRun("--data /nonexistent/tovexa" + std::string(kPlayerOptions));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("/nonexistent/tovexa"), std::string::npos) << run.err;
}

// An empty name (an unset variable in a script) is a usage error, with or without --watch.
TEST(Player, EmptyDataDirectoryIsAUsageError) {
    for (const std::string& watch : {std::string(), " --watch " + (fs::path(TOVEXA_TEST_OUTPUT) / "empty-data-src").string()}) {
        PlayerRun run = playerRun("--data ''" + watch + std::string(kPlayerOptions));
        EXPECT_EQ(run.exitCode, 2) << watch << ": " << run.err;
        EXPECT_NE(run.err.find("--data: expected a folder"), std::string::npos) << watch << ": " << run.err;
    }
}

// Counts the separate bright runs along a row: the loading squares.
static int playerSquaresInRow(const PngImage& image, int y) {
    // A run is counted where a dark pixel is followed by a bright one, so the squares' width does
    // not matter: dark, bright, bright, dark, bright gives 2. A square touching either edge of the
    // row still counts.
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < image.width; x++) {
        // The channel count is the stride, so RGB and RGBA images both work; fewer than three
        // channels would read past the pixel.
        const uint8_t* p = &image.pixels[(size_t(y) * image.width + x) * image.channels];
        // The sum runs from 0 to 765. The loading background of (0, 0, 51) gives 51, far below the
        // limit.
        bool bright = p[0] + p[1] + p[2] > 300;
        if (bright && !inside) runs++;
        inside = bright;
    }
    return runs;
}

TEST(Player, FiveLoadingFramesShowOneToFiveSquares) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerDataDir("loading", true);
    fs::path out = dir / "capture";
    // Without an archive there are no show frames to capture, which leaves the loading frames as
    // the whole output.
    PlayerRun run = playerRun("--data " + dir.string() + " --mode 800x600 --capture " + out.string() +
                              " --loading --frame-ticks 30");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (int step = 1; step <= 5; step++) {
        PngImage image;
        std::string error;
        ASSERT_TRUE(pngRead((out / ("loading_" + std::to_string(step) + ".png")).string(), image, &error)) << error;
        ASSERT_EQ(image.width, 800);
        // Row 300 is the middle of the 600 rows, and the squares have to cross it to be counted.
        EXPECT_EQ(playerSquaresInRow(image, 300), step) << "loading frame " << step;
        const uint8_t* corner = &image.pixels[0];
        // 0.2 of 255 is 51, checked in the blue channel of the first pixel.
        EXPECT_EQ(corner[2], 51) << "the loading background is (0, 0, 0.2)";
    }
    EXPECT_FALSE(fs::exists(out / "loading_6.png"));
    // An empty show ends before its first frame: nothing else is written.
    EXPECT_FALSE(fs::exists(out / "frame_000030.png"));
}

// Full screen under Xvfb: the only mode XRandR lists is the screen's own size.
TEST(Player, FullScreenAtTheScreensSizeStarts) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // The size is asked from the same display the player will use, so the mode passed below is one
    // the screen has. A width of 0 would make the mode text meaningless, hence the assertion.
    DisplayMode screen = displayModeCurrent();
    ASSERT_GT(screen.width, 0);
    fs::path dir = playerDataDir("fullscreen", true);
    PlayerRun run = playerRun("--data " + dir.string() + " --no-launcher --fullscreen --mode " +
                              std::to_string(screen.width) + "x" + std::to_string(screen.height) +
                              " --sound none --no-message-windows");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Asked again after the player has ended, so a mode that was changed and not restored would
    // show up here.
    EXPECT_EQ(displayModeCurrent().width, screen.width) << "the screen keeps its mode";
}

TEST(Player, FullScreenModeTheScreenLacksIsRefused) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerDataDir("fullscreen-bad", true);
    PlayerRun run = playerRun("--data " + dir.string() +
                              " --no-launcher --fullscreen --mode 333x222:32 --sound none --no-message-windows");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("333x222:32: This fullscreen mode is not supported by your video card.\n"
                           "Please choose another mode in the Settings Screen."),
              std::string::npos)
        << run.err;
}

// Output paths are relative to where the program starts, not to its data directory.
TEST(Player, CaptureFolderIsRelativeToTheStartingDirectory) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerDataDir("relative", true);
    fs::path before = fs::current_path();
    // The working directory belongs to the whole test process and the player inherits it through
    // the shell. It is put back before the first check so that later tests start from the usual
    // place.
    fs::current_path(dir.parent_path());
    PlayerRun run = playerRun("--data " + dir.string() + " --mode 320x240 --capture relative-frames --loading --frame-ticks 30");
    fs::current_path(before);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(dir.parent_path() / "relative-frames" / "loading_5.png"));
}

// A data directory with the test soundtrack (2 s) and an archive whose timeline clears the frame
// red from 0 to 1.5 s (and runs the commands given after that).
static fs::path playerTinyShow(const std::string& name, const std::string& commands = "") {
    fs::path dir = playerDataDir(name, true);
    fs::path stage = dir / "stage";
    fs::create_directories(stage / "scripts");
    std::ofstream(stage / "scripts" / "script.ini") << "";
    const char* timeline = "timeline \"tiny\"\nstart 0\nend 1.5\nevent \"red\"\n  layer 0\n  start 0\n  length 1.5\n"
                           "  GL CLEARCOLOR R=1 G=0 B=0 A=1\n  GL STATE NAME=\"CLEAR\" VALUE=7\n";
    SeqFile file;
    SeqTextError textError;
    EXPECT_TRUE(seqTextParse(timeline + commands, file, textError)) << textError.message;
    std::vector<uint8_t> bytes = seqFileWrite(file);
    std::ofstream(stage / "scripts" / "script.sqp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    PackBuildReport report;
    std::string error;
    EXPECT_TRUE(packBuildArchive((dir / "343.dat").string(), stage.string(), PackBuildOptions{}, report, error))
        << error;
    return dir;
}

static size_t playerFramesIn(const fs::path& dir) {
    size_t n = 0;
    // A folder that was not created counts as 0 frames; iterating over it would throw. rfind with
    // position 0 tests the prefix alone, so loading_1.png is not counted.
    if (fs::is_directory(dir))
        for (const auto& entry : fs::directory_iterator(dir)) n += entry.path().filename().string().rfind("frame_", 0) == 0;
    return n;
}

// The software renderer's warning names the launcher's Settings Screen; it is a box only where the
// launcher chose the mode. From the command line it is one line on standard error, and an
// offline capture (which renders in software by design) says nothing of it.
TEST(Player, SoftwareRendererNoticeFitsWhereTheModeCameFrom) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerTinyShow("software-notice");
    PlayerRun windowed = playerRun("--data " + dir.string() + " --no-launcher --windowed --mode 64x48 --sound none");
    EXPECT_EQ(windowed.exitCode, 0) << windowed.err;
    EXPECT_NE(windowed.err.find("tovexa: this display is not 3d-hardware-accelerated"), std::string::npos)
        << windowed.err;
    EXPECT_EQ(windowed.err.find("Settings Screen"), std::string::npos) << windowed.err;
    PlayerRun capture =
        playerRun("--data " + dir.string() + " --mode 64x48 --capture " + (dir / "frames").string() + " --to 0.1");
    EXPECT_EQ(capture.exitCode, 0) << capture.err;
    EXPECT_EQ(capture.err.find("accelerated"), std::string::npos) << capture.err;
}

// A capture folder that cannot be made is reported like one that cannot be written.
TEST(Player, CaptureIntoAnImpossiblePathIsReported) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerDataDir("capture-impossible", true);
    // A regular file stands where a parent folder is needed, so creating "frames" below it has to
    // fail whatever the user's rights are.
    std::ofstream(dir / "plain-file") << "x";
    PlayerRun run = playerRun("--data " + dir.string() + " --mode 320x240 --capture " + (dir / "plain-file" / "frames").string() +
                              " --frame-ticks 30");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("tovexa: --capture " + (dir / "plain-file" / "frames").string() + ": "), std::string::npos)
        << run.err;
}

// Capture options that cannot mean anything are usage errors, reported before anything opens.
TEST(Player, ContradictoryCaptureOptionsAreUsageErrors) {
    struct OptionCase { const char* options; const char* message; };
    const OptionCase cases[] = {
        {"--capture out --from 5 --to 1", "--to 1 is before --from 5"},
        {"--capture out --frame-ticks ''", "--frame-ticks: expected ticks above 0"},
        {"--capture out --video out.mp4", "--capture excludes --video"},
        {"--capture out --fps 0", "--fps: Value 0 not in range"},
        {"--capture out --from -1", "--from: \"-1\" is not a number of seconds (0 or more)"},
        {"--capture out --from ''", "--from: \"\" is not a number of seconds (0 or more)"},
        {"--capture out --to 4s", "--to: \"4s\" is not a number of seconds (0 or more)"},
        {"--capture out --to inf", "--to: \"inf\" is not a number of seconds (0 or more)"},
        {"--benchmark --capture out", "--capture excludes --benchmark"},
        {"--benchmark --video out.mp4", "--video excludes --benchmark"},
    };
    fs::path dir = playerDataDir("capture-options", true);
    for (const OptionCase& c : cases) {
        PlayerRun run = playerRun("--data " + dir.string() + " " + c.options);
        EXPECT_EQ(run.exitCode, 2) << c.options << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.options << ": " << run.err;
        EXPECT_LT(run.err.size(), 200u) << "the message is a line, not the range of a double";
    }
}

// At 120 frames a second frame 1 lies below one tick: capture starts at the first frame above it.
TEST(Player, HighFrameRatesStartAtTheFirstFrameAfterTickZero) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerTinyShow("capture-fps");
    // Frame 1 lies at 60/119 = 0.504 ticks, at exactly 0.5 and at 0.06 for these rates, so they
    // cover both sides of the half tick and the half itself. The end at 0.02 s is 1.2 ticks, which
    // keeps the runs short.
    for (const char* fps : {"119", "120", "1000"}) {
        fs::path out = dir / (std::string("frames-") + fps);
        PlayerRun run = playerRun("--data " + dir.string() + " --mode 64x48 --capture " + out.string() + " --fps " + fps +
                                  " --to 0.02");
        EXPECT_EQ(run.exitCode, 0) << fps << ": " << run.err;
        // Tick 0 counts as lost sync in clockFrameCheck, so a capture that began there would stop
        // with a complaint instead of writing frames.
        EXPECT_EQ(run.err.find("synced"), std::string::npos) << fps << ": " << run.err;
        EXPECT_GE(playerFramesIn(out), 1u) << fps;
    }
}

// Names in the timeline that match nothing are said at load, as tovexa-check says them, so a
// scene that never shows does not go unexplained.
TEST(Player, TimelineNamesThatMatchNothingAreReportedAtLoad) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerTinyShow("names", "  SCENE3D RENDER NAME=\"KNOTT\"\n  SPRITE RENDER NAME=\"\" DEPTH=0 STYLE=0 "
                                           "PATTERNS=1 SPEED=0 SCALING=0\n  GL CLEARCOLOR R=9 G=0 B=0 A=1\n");
    PlayerRun run = playerRun("--data " + dir.string() + " --mode 64x48 --capture " + (dir / "frames").string() +
                              " --to 0.02");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string at = "scripts\\script.sqp: error: event 1 (layer 0 at 0 s), ";
    EXPECT_NE(run.err.find(at + "command 3: SCENE3D RENDER NAME \"KNOTT\" matches no scene\n"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(at + "command 4: SPRITE RENDER NAME \"\" matches no sprite (an empty name matches "
                                "nothing)\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("CLEARCOLOR"), std::string::npos) << "only names are checked at load: " << run.err;
}

// The benchmark plays the range in real time and reports on standard output: the show starts a
// tick after 0, and its first second counts as whole.
TEST(Player, BenchmarkReportsTheRangeItPlayed) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerTinyShow("benchmark");
    const fs::path report = dir / "report.txt";
    PlayerRun run = playerRun("--data " + dir.string() + " --mode 64x48 --benchmark --to 1.4 >" +
                              report.string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::ifstream in(report);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("tovexa benchmark: 64x48, show time 0.02-1.40 s"), std::string::npos) << text;
    EXPECT_NE(text.find("slowest second: 0 s with "), std::string::npos) << text;
    EXPECT_NE(text.find("longest frame after the first: "), std::string::npos) << text;
    EXPECT_NE(text.find("whole run"), std::string::npos) << text;
}

// A software GL compiles a shader at the first draw of each new state, a visible freeze at a
// scene start; the player runs itself once beforehand to draw the show under an empty scissor
// box, which stores them in Mesa's disk cache. That run ends by itself (the player silences
// what it says), and the player waits for it, so none is left behind.
TEST(Player, WarmingRunStoresTheShadersAndEnds) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerTinyShow("warm-shaders", "  GL FULLSCREENPOLY R=0 G=1 B=0 A=0.5\n");
    const fs::path cache = dir / "shader-cache";
    fs::remove_all(cache);
    setenv("MESA_SHADER_CACHE_DIR", cache.c_str(), 1);
    const fs::path out = dir / "out.txt";
    PlayerRun run = playerRun("--warm-shaders --data " + dir.string() + " --no-launcher --windowed --sound none "
                              "--no-message-windows --mode 64x48 >" + out.string());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(fs::file_size(out), 0u);
    size_t stored = 0;
    if (fs::exists(cache))
        for (const auto& entry : fs::recursive_directory_iterator(cache)) stored += entry.is_regular_file() ? 1 : 0;
    EXPECT_GT(stored, 0u) << "the shaders the show draws with are in the cache";

    // The benchmark (a viewer's player on this software GL) starts the warming run and waits for it.
    run = playerRun("--data " + dir.string() + " --mode 64x48 --benchmark --to 0.5 >" + out.string());
    unsetenv("MESA_SHADER_CACHE_DIR");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // (The bracket keeps pgrep from finding its own shell.)
    EXPECT_NE(std::system(("pgrep -f '[w]arm-shaders --data " + dir.string() + "' >/dev/null").c_str()), 0)
        << "a warming run was left behind";
    EXPECT_EQ(playerRun("--help >" + out.string()).exitCode, 0);
    std::ifstream in(out);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text.find("warm"), std::string::npos) << "the warming run is no option for a viewer";
}

// --to beyond the end captures to the end of the show; --from beyond it says the range is empty.
TEST(Player, CaptureRangesBeyondTheEnd) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerTinyShow("capture-range");
    fs::path out = dir / "frames-to";
    // 1e19 seconds does not fit even a 64-bit integer once turned into ticks, so the end has to be
    // limited before or during the conversion.
    PlayerRun run = playerRun("--data " + dir.string() + " --mode 64x48 --capture " + out.string() +
                              " --fps 10 --from 1 --to 1e19");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Both ends are included: 1.0, 1.1, 1.2, 1.3, 1.4 and 1.5 s.
    EXPECT_EQ(playerFramesIn(out), 6u) << run.err;  // 1.0 to 1.5 s at 10 frames a second
    PngImage frame;
    std::string error;
    // Number 12 at 10 frames a second is 1.2 s. The file exists because numbers count from the
    // start of the show; counted from --from, six frames would not reach 12.
    ASSERT_TRUE(pngRead((out / "frame_000012.png").string(), frame, &error)) << error;
    EXPECT_EQ(frame.pixels[0], 255);  // the red clear of the timeline
    // 1.6 lies just past the end at 1.5 s, and 1e19 repeats the overflow case for the lower bound.
    for (const char* from : {"1.6", "3", "1e19"}) {
        fs::path none = dir / (std::string("frames-from-") + from);
        run = playerRun("--data " + dir.string() + " --mode 64x48 --capture " + none.string() + " --from " + from);
        EXPECT_EQ(run.exitCode, 2) << from << ": " << run.err;
        EXPECT_NE(run.err.find("nothing to capture"), std::string::npos) << from << ": " << run.err;
        EXPECT_EQ(run.err.find("synced"), std::string::npos) << from << ": " << run.err;
        EXPECT_EQ(playerFramesIn(none), 0u) << from;
    }
}

// Quiet PCM samples look like MPEG frame headers to the decoder: WAV data under the soundtrack's
// name must be refused with a reason, not played as a fraction of a second of noise.
TEST(Player, WavDataNamedAsTheSoundtrackIsRefused) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path dir = playerTinyShow("wav-soundtrack");
    std::string wav = "RIFF";
    // Appends the low bytes of v, lowest first, as RIFF stores its numbers: 44100 in four bytes
    // becomes 44 AC 00 00.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) wav.push_back(char(v >> (8 * i)));
    };
    // Two channels of 16 bits make 4 bytes a sample: 88200 bytes, half a second at 44100 Hz.
    const uint32_t samples = 22050, dataBytes = samples * 4;
    // The RIFF size leaves out its own 8-byte header: 4 bytes for "WAVE", 24 for the format chunk
    // and 8 for the data header make 36, plus the samples.
    put(36 + dataBytes, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(1, 2), put(2, 2), put(44100, 4), put(44100 * 4, 4), put(4, 2), put(16, 2);
    wav += "data";
    put(dataBytes, 4);
    uint32_t random = 1;
    for (uint32_t i = 0; i < samples * 2; i++) {
        // The fixed seed and wrapping unsigned arithmetic give the same noise on each run.
        random = random * 1103515245u + 12345u;
        // The remainder is 0 to 12. Subtracting 6 wraps below zero in unsigned arithmetic, and the
        // two low bytes are then the 16-bit two's complement value: -6 is stored as FA FF.
        put(uint32_t(int32_t((random >> 16) % 13) - 6), 2);  // -6 .. 6
    }
    // Replaces the real MP3 that playerTinyShow copied in; the archive stays valid, so the
    // soundtrack is the one thing wrong.
    std::ofstream(dir / "quillomera.mp3", std::ios::binary) << wav;
    PlayerRun run = playerRun("--data " + dir.string() + kPlayerOptions);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // One box holds the program's text and the library's reason.
    EXPECT_NE(run.err.find("FMOD Error: Couldn't load quillomera.mp3!\nquillomera.mp3: WAV audio, not an MP3 stream"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("Soundtrack:"), std::string::npos) << "a second box: " << run.err;
}

// Waits up to seconds for text to appear in the file.
static bool playerWaitFor(const fs::path& file, const std::string& text, double seconds) {
    // Looks about 20 times a second and reopens the file each time, so it may appear late or keep
    // growing. Text from earlier also counts, so each wait needs words that have not been written
    // before.
    for (int i = 0; i < int(seconds * 20); i++) {
        std::ifstream in(file);
        std::string all((std::istreambuf_iterator<char>(in)), {});
        if (all.find(text) != std::string::npos) return true;
        usleep(50000);
    }
    return false;
}

// Live editing end to end: the player watches a source folder; a broken timeline is reported
// with its place while the show plays on, and the mended one is reloaded.
TEST(Player, WatchedSourcesAreRebuiltAndReloaded) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path show = TOVEXA_SHOW_DIR;
    if (!fs::exists(show / "343.dat") || !fs::exists(show / "quillomera.mp3")) GTEST_SKIP() << "the show is not built";
    fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "player" / "watch";
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "timeline");
    fs::path timeline = dir / "src" / "timeline" / "show.txt";
    const std::string good = "timeline \"watched\"\nend 95\nevent \"clear\"\n  layer 0\n  start 0\n  length 95\n"
                             "  GL STATE NAME=\"CLEAR\" VALUE=7\n";
    std::ofstream(timeline) << good;
    fs::path err = dir / "err.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 2);
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        std::string bin = std::string(TOVEXA_BIN_DIR) + "/tovexa";
        execl(bin.c_str(), bin.c_str(), "--watch", (dir / "src").c_str(), "--data", show.c_str(), "--cache",
              (dir / "cache").c_str(), "--no-launcher", "--windowed", "--mode", "160x120", "--sound", "none",
              "--no-message-windows", "30", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The player builds, opens and starts watching; a slow machine may take a while.
    bool watching = playerWaitFor(err, "for changes", 30);
    // The player says it watches before it has loaded the show; on a busy machine loading the
    // sample show's textures and terrains takes a while before the first change is read.
    std::ofstream(timeline) << good + "  layer 999\n";
    bool reported = playerWaitFor(err, "timeline/show.txt:8:3: 'layer' is given twice for this event", 30);
    std::ofstream(timeline) << good;
    bool reloaded = reported && playerWaitFor(err, "tovexa: reloaded at ", 30);
    int status = 0;
    bool running = waitpid(pid, &status, WNOHANG) == 0;
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    std::ifstream in(err);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_TRUE(watching) << text;
    EXPECT_TRUE(reported) << text;
    EXPECT_TRUE(reloaded) << text;
    // The music's position is kept: the show started at 30 s reloads where it had got to.
    const size_t at = text.find("tovexa: reloaded at ");
    if (at != std::string::npos) {
        EXPECT_GE(std::atof(text.c_str() + at + 20), 30.0) << text;
    }
    EXPECT_TRUE(running) << "nothing ended the player: " << text;
}

// The studio page needs the watched sources, a port number, and a port nobody else holds.
TEST(Player, StudioOptionsAreChecked) {
    fs::path dir = playerDataDir("studio-options", true);
    fs::path src = dir / "src";
    fs::remove_all(src);
    fs::copy(fs::path(TOVEXA_TEST_DATA) / "studio" / "show", src, fs::copy_options::recursive);
    int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t size = sizeof address;
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string taken = std::to_string(ntohs(address.sin_port));
    struct OptionCase { std::string options; int exitCode; std::string message; };
    const OptionCase cases[] = {
        {"--studio", 2, "--studio needs --watch SRC"},
        {"--watch " + src.string() + " --studio 70000", 2, "--studio: Value 70000 not in range"},
        {"--watch " + src.string() + " --cache " + (dir / "cache").string() + " --studio " + taken, 1,
         "--studio: cannot serve the studio on 127.0.0.1:" + taken},
    };
    for (const OptionCase& c : cases) {
        PlayerRun run = playerRun("--data " + dir.string() + " --no-launcher --sound none " + c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.options << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.options << ": " << run.err;
    }
    ::close(holder);
}
