// Who may talk to the studio and which files it may touch.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "studio/studio_access.h"

namespace fs = std::filesystem;

namespace {

TEST(StudioAccess, TokensAreRandomHexAndMatchOnlyThemselves) {
    const std::string a = studioNewToken(), b = studioNewToken();
    ASSERT_EQ(a.size(), 32u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_TRUE(studioTokenMatches(a, a));
    // The shortened and the lengthened token would pass a comparison that stops at the shorter
    // length, and the 32 zeros have the right length with wrong content.
    for (const std::string& other : {b, a.substr(0, 31), a + "0", std::string(), std::string(32, '0')})
        EXPECT_FALSE(studioTokenMatches(other, a)) << other;
    EXPECT_FALSE(studioTokenMatches("", ""));  // no token set: nothing gets in
}

// The host must match as a whole, port included: a right beginning with something after it is
// refused, and so is the right address without a port.
TEST(StudioAccess, OnlyLoopbackNamesOfItsOwnPort) {
    EXPECT_TRUE(studioHostAllowed("127.0.0.1:8343", 8343));
    EXPECT_TRUE(studioHostAllowed("localhost:8343", 8343));
    for (const char* host : {"127.0.0.1:8344", "127.0.0.1", "evil.example:8343", "localhost.evil.example:8343",
                             "127.0.0.1:8343.evil.example", "", "[::1]:8343x"})
        EXPECT_FALSE(studioHostAllowed(host, 8343)) << host;
}

class StudioSourcePaths : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs at the same time apart. A folder left by an earlier
        // process with the same id is removed first.
        root = fs::temp_directory_path() / ("tovexa-studio-paths-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "src" / "timeline");
        std::ofstream(root / "src" / "timeline" / "10-show.txt") << "event\n";
        std::ofstream(root / "secret.txt") << "not the show's\n";
        fs::create_symlink(root / "secret.txt", root / "src" / "timeline" / "20-link.txt");
        fs::create_symlink(root / "src" / "timeline" / "10-show.txt", root / "src" / "timeline" / "30-inside.txt");
        fs::create_directory_symlink(root, root / "src" / "up");
    }
    // remove_all deletes links without following them, so "up", which points back to the root,
    // causes no loop.
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(StudioSourcePaths, InsideTheFolderOnlyOnceLinksAreFollowed) {
    const std::string src = (root / "src").string();
    std::string path, error;
    ASSERT_TRUE(studioSourcePath(src, "timeline/10-show.txt", path, error)) << error;
    // The expected side is made canonical too, since the temporary folder may itself be reached
    // through a link.
    EXPECT_EQ(path, fs::canonical(root / "src" / "timeline" / "10-show.txt").string());
    // A link to a file of the folder is that file: the write goes to it, the link stays.
    ASSERT_TRUE(studioSourcePath(src, "timeline/30-inside.txt", path, error)) << error;
    EXPECT_EQ(path, fs::canonical(root / "src" / "timeline" / "10-show.txt").string());
    // The dotted "timeline/./10-show.txt" is refused although it leads to a good file, and
    // "timeline" because it is a folder. The explicit length 22 keeps the NUL and the x after it;
    // without it the string would end at 20 characters and name the valid file.
    const std::vector<std::string> bads = {"../secret.txt", "timeline/../../secret.txt", "timeline/20-link.txt", "up/secret.txt",
                                  (root / "secret.txt").string(), "/etc/passwd", "", "timeline", "timeline/./10-show.txt",
                                  "timeline/missing.txt", "timeline\\10-show.txt", std::string("timeline/10-show.txt\0x", 22)};
    for (const std::string& bad : bads) {
        EXPECT_FALSE(studioSourcePath(src, bad, path, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
