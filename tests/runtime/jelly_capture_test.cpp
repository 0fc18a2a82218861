// The soft-body moment of the sample show through capture mode. The bodies move only while their
// scene is drawn, so the frames before each shot are captured too (every fourth tick, as a
// 15 fps player would draw them); only the shots are compared with golden frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/golden.h"
#include "support/show_capture.h"

namespace fs = std::filesystem;

namespace {

struct JellyRun {
    int from, to;  // run-up ticks, every fourth; the shot is the last
    const char* name;
};
// Wave one at 51 s (bodies landed, the last one still bouncing), wave two at 59 s, and the crystal
// hall at 92 s (one body on the pedestal, one on the dome, one through the ghost on the floor).
const JellyRun kJellyRuns[] = {
    {2880, 3060, "show_0051s_jelly"}, {3360, 3540, "show_0059s_jelly"}, {5280, 5520, "show_0092s_hall"}};

TEST(JellyCapture, BodiesLandAndMatchTheirGoldenFrames) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path show = TOVEXA_SHOW_DIR;
    if (!fs::exists(show / "343.dat") || !fs::exists(show / "quillomera.mp3")) GTEST_SKIP() << "the show is not built";
    fs::path out = fs::path(TOVEXA_TEST_OUTPUT) / "jelly-capture";
    std::string ticks;
    for (const JellyRun& run : kJellyRuns)
        for (int t = run.from; t <= run.to; t += 4) ticks += (ticks.empty() ? "" : ",") + std::to_string(t);
    const std::string failed = captureShowTicks(ticks, out);
    ASSERT_EQ(failed, "");
    for (const JellyRun& run : kJellyRuns) {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        std::string error;
        ASSERT_TRUE(readCapturedFrame(out, run.to, rgba, width, height, error)) << error;
        EXPECT_EQ(goldenCompare(run.name, rgba, width, height, 3, width * height / 200), "")
            << "tick " << run.to;
    }
}

}  // namespace
