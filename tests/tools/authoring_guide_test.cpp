// Runs every command block of docs/authoring.md in order, in an empty folder, with the build's
// programs on PATH, so the guide cannot go stale. A block marked "sh watch" needs the player's
// --watch; it runs for a few seconds when the player knows the option and is skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/text_file.h"

namespace fs = std::filesystem;

namespace {

bool playerKnowsWatch() {
    const std::string out = std::string(TOVEXA_TEST_OUTPUT) + "/tovexa-help.txt";
    std::string command = std::string(TOVEXA_BIN_DIR) + "/tovexa --help > " + out + " 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    return testReadText(out).find("--watch") != std::string::npos;
}

}  // namespace

TEST(AuthoringGuide, EveryCommandRuns) {
    const std::string guide = testReadText(fs::path(TOVEXA_SOURCE_DIR) / "docs" / "authoring.md");
    const std::regex block("```(sh[^\\n]*)\\n([\\s\\S]*?)```");
    const bool watch = playerKnowsWatch();
    std::string script = "set -e\nexport PATH=\"" + std::string(TOVEXA_BIN_DIR) + ":$PATH\"\n";
    int blocks = 0;
    for (auto it = std::sregex_iterator(guide.begin(), guide.end(), block); it != std::sregex_iterator(); ++it) {
        const std::string info = (*it)[1], body = (*it)[2];
        blocks++;
        if (info.find("watch") == std::string::npos) {
            script += body;
        } else if (watch) {
            // It plays until stopped: a few seconds of playing, ended by timeout, is a pass.
            script += "timeout 4 sh -c '" + body.substr(0, body.find_last_not_of('\n') + 1) +
                      "' || [ $? -eq 124 ]\n";
        }
    }
    ASSERT_GE(blocks, 8);
    const fs::path work = fs::path(TOVEXA_TEST_OUTPUT) / "authoring-guide";
    fs::remove_all(work);
    fs::create_directories(work);
    std::ofstream(work / "guide.sh") << script;
    const std::string command = "cd " + work.string() + " && bash guide.sh > guide.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << testReadText(work / "guide.log");
    EXPECT_TRUE(fs::exists(work / "first" / "first.mp4"));
    EXPECT_TRUE(fs::exists(work / "first" / "timeline.png"));
    EXPECT_TRUE(fs::exists(work / "first" / "timeline.svg"));
}
