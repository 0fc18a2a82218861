// The sample show rendered by the player's capture mode at chosen ticks, against golden frames.
// Capture uses a virtual clock, so the same data always gives the same frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/golden.h"
#include "support/show_capture.h"

namespace fs = std::filesystem;

struct ShowShot {
    int tick;
    const char* name;
};
// Ticks of 1/60 s: the intro, the colour walk, the stencil masks, the static, the blend layers,
// and the 2D section's stars, kaleidoscope and tunnels.
const ShowShot kShowShots[] = {
    {120, "show_0002s_intro"},         {600, "show_0010s_colour_walk"}, {1230, "show_0020s_stencil"},
    {2130, "show_0035s_static"},       {3030, "show_0050s_blend"},      {3780, "show_0063s_stars"},
    {4680, "show_0078s_kaleidoscope"}, {5340, "show_0089s_tunnels"},
};

TEST(ShowCapture, ChosenTicksMatchTheirGoldenFrames) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path show = TOVEXA_SHOW_DIR;
    if (!fs::exists(show / "343.dat") || !fs::exists(show / "quillomera.mp3")) GTEST_SKIP() << "the show is not built";
    fs::path out = fs::path(TOVEXA_TEST_OUTPUT) / "show-capture";
    std::string ticks;
    for (const ShowShot& shot : kShowShots) ticks += (ticks.empty() ? "" : ",") + std::to_string(shot.tick);
    const std::string failed = captureShowTicks(ticks, out);
    ASSERT_EQ(failed, "");
    for (const ShowShot& shot : kShowShots) {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        std::string error;
        ASSERT_TRUE(readCapturedFrame(out, shot.tick, rgba, width, height, error)) << error;
        // Software rendering is exact from run to run; a little slack covers Mesa versions.
        EXPECT_EQ(goldenCompare(shot.name, rgba, width, height, 3, width * height / 200), "")
            << "tick " << shot.tick;
    }
}
