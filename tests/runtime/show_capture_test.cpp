// The sample show rendered by the player's capture mode at chosen ticks, against golden frames.
// Capture uses a virtual clock, so the same data always gives the same frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/golden.h"
#include "support/show_capture.h"

namespace fs = std::filesystem;

struct ShowShot {
    int tick;
    const char* name;
};
// Ticks of 1/60 s, one shot in every part of the show: the knot in the nebula and from its second
// camera, the hierarchy under the sky, the flared lights, the shadow room, the morphing knots with
// the grabbed one, the valley from both cameras, the dunes, the hiding flares through the insects,
// the stars over tiles, the burst, the kaleidoscope, the grab on a grid, the tunnels, the
// memories of the outro and the title.
const ShowShot kShowShots[] = {
    {120, "show_0002s_knot"},           {500, "show_0008s_knot_camera2"},  {1200, "show_0020s_hierarchy"},
    {1680, "show_0028s_lights"},        {2160, "show_0036s_shadow_room"},  {2640, "show_0044s_morph"},
    {4200, "show_0070s_valley"},        {4680, "show_0078s_valley_low"},   {5040, "show_0084s_dunes"},
    {6480, "show_0108s_hiding_flares"}, {6840, "show_0114s_stars"},        {7080, "show_0118s_burst"},
    {7320, "show_0122s_kaleidoscope"},  {7620, "show_0127s_grab"},         {7800, "show_0130s_tunnels"},
    {8400, "show_0140s_memories"},      {8880, "show_0148s_title"},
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

// Runs tovexa's capture on the sample show; standard error goes to errPath.
static int showCaptureRun(const std::string& args, const fs::path& errPath) {
    std::string cmd = std::string("ASAN_OPTIONS=detect_leaks=0 timeout 300 ") + TOVEXA_BIN_DIR + "/tovexa --data " +
                      std::string(TOVEXA_SHOW_DIR) + " --mode 128x96 --fps 1 " + args + " 2>" + errPath.string();
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static std::vector<uint8_t> showCaptureFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A range starts with everything the frames before it left behind: the random stipple of the
// static burst (31 s, its pattern still there at 33 s), the exploding burst (116.5 s on) and the
// feedback tunnels with their painting (128 s on). Each range's first and last frames must equal
// the whole render's, byte for byte.
TEST(ShowCapture, RangesEqualTheWholeRenderAtTheirBoundaries) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    fs::path show = TOVEXA_SHOW_DIR;
    if (!fs::exists(show / "343.dat") || !fs::exists(show / "quillomera.mp3")) GTEST_SKIP() << "the show is not built";
    fs::path out = fs::path(TOVEXA_TEST_OUTPUT) / "show-ranges";
    fs::remove_all(out);
    fs::create_directories(out);
    ASSERT_EQ(showCaptureRun("--capture " + (out / "whole").string() + " --to 132", out / "whole.txt"), 0);
    struct Range { double from, to; long first, last; };
    const Range ranges[] = {{33, 34, 33, 34}, {118, 119, 118, 119}, {131, 132, 131, 132}};
    for (const Range& r : ranges) {
        std::string name = "from" + std::to_string(r.first);
        char args[160];
        std::snprintf(args, sizeof args, "--capture %s --from %g --to %g", (out / name).string().c_str(), r.from, r.to);
        ASSERT_EQ(showCaptureRun(args, out / (name + ".txt")), 0) << args;
        for (long n : {r.first, r.last}) {
            char file[64];
            std::snprintf(file, sizeof file, "frame_%06ld.png", n);
            std::vector<uint8_t> whole = showCaptureFile(out / "whole" / file), part = showCaptureFile(out / name / file);
            ASSERT_FALSE(part.empty()) << name << "/" << file;
            EXPECT_TRUE(part == whole) << "frame " << n << " of the range from " << r.from << " s";
        }
        EXPECT_FALSE(fs::exists(out / name / "frame_000001.png")) << "frames before the range are not written";
    }
    // Not a terminal: the progress comes as plain lines, the last one complete.
    std::ifstream err(out / "whole.txt");
    std::string text((std::istreambuf_iterator<char>(err)), {});
    EXPECT_NE(text.find("frame 132/132"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << "no in-place updates off a terminal";
}
