// Display modes through XRandR, on private Xvfb servers of known size and depth.
#include "platform/display_modes.h"
#include "support/private_x_server.h"

#include <gtest/gtest.h>

namespace {

struct ScreenCase {
    int width, height, depth;
    int bitsPerPixel;  // what the list must report: the server's pixel size for the depth
};

// Xvfb reports one size, its screen's.
const ScreenCase kScreens[] = {
    {1024, 768, 24, 32},
    {800, 600, 24, 32},
    {640, 480, 16, 16},
    {320, 200, 8, 8},
};

TEST(DisplayModes, ListsTheScreenModeWithTheServersBitsPerPixel) {
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.depth));
        PrivateXServer server(c.width, c.height, c.depth);
        ASSERT_TRUE(server.running());
        ScopedDisplay use(server.display().c_str());
        std::vector<DisplayMode> modes = displayModesList();
        ASSERT_EQ(modes.size(), 1u);
        EXPECT_EQ(modes[0].width, c.width);
        EXPECT_EQ(modes[0].height, c.height);
        EXPECT_EQ(modes[0].bitsPerPixel, c.bitsPerPixel);
        DisplayMode current = displayModeCurrent();
        EXPECT_EQ(current.width, c.width);
        EXPECT_EQ(current.height, c.height);
        EXPECT_EQ(current.bitsPerPixel, c.bitsPerPixel);
    }
}

TEST(DisplayModes, SwitchesOnlyToListedSizes) {
    PrivateXServer server(1024, 768, 24);
    ASSERT_TRUE(server.running());
    ScopedDisplay use(server.display().c_str());
    // The screen's own size needs no change; a size the server does not list is refused.
    EXPECT_TRUE(displayModeSwitch(1024, 768));
    EXPECT_FALSE(displayModeSwitch(800, 600));
    EXPECT_FALSE(displayModeSwitch(0, 0));
    EXPECT_FALSE(displayModeSwitch(-1024, 768));
    displayModeRestore();
    DisplayMode current = displayModeCurrent();
    EXPECT_EQ(current.width, 1024);
    EXPECT_EQ(current.height, 768);
}

TEST(DisplayModes, NoDisplayGivesNoModesAndNoSwitch) {
    ScopedDisplay none(nullptr);
    EXPECT_TRUE(displayModesList().empty());
    DisplayMode current = displayModeCurrent();
    EXPECT_EQ(current.width, 0);
    EXPECT_EQ(current.height, 0);
    EXPECT_EQ(current.bitsPerPixel, 0);
    EXPECT_FALSE(displayModeSwitch(1024, 768));
    displayModeRestore();  // nothing was switched: nothing to do, and no crash without a display
}

}  // namespace
