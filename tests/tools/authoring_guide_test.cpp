// Runs every command block of docs/authoring.md in order, in an empty folder, with the build's
// programs on PATH, so the guide cannot go stale. A block marked "sh watch" needs the player's
// --watch; it runs (see watchStep) when the player knows the option and is skipped otherwise.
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

// The watch step plays until stopped, so it runs in the background, and passes only once the
// player shows it has run frames and done what the guide says: a source saved again is rebuilt
// and reloaded (which only a running frame loop does), and the show's end holds its last frame
// with the player still there. A player stuck before its first frame (a message box waiting
// for a click, a full-screen mode it cannot have) fails.
std::string watchStep(const std::string& body) {
    std::string command = body.substr(0, body.find_last_not_of('\n') + 1);
    EXPECT_EQ(command.find('\n'), std::string::npos) << "the watch step is one command";
    return "exec 3>&2\n"
           "bash -c 'exec " + command + "' 2> watch.log &\n"
           "player=$!\n"
           "trap 'kill $player 2>/dev/null' EXIT\n"
           "wait_for() {\n"
           "    tries=0\n"
           "    while ! grep -q \"$1\" watch.log; do\n"
           "        kill -0 $player 2>/dev/null || { echo \"the player ended before \\\"$1\\\"\" >&3; cat watch.log >&3; return 1; }\n"
           "        tries=$((tries + 1))\n"
           "        [ $tries -le 900 ] || { echo \"no \\\"$1\\\" within 90 s\" >&3; cat watch.log >&3; return 1; }\n"
           "        sleep 0.1\n"
           "    done\n"
           "}\n"
           "wait_for 'watching .* for changes'\n"
           "cp src/timeline/10-show.txt saved-again.txt\n"
           "cat saved-again.txt > src/timeline/10-show.txt\n"
           "wait_for 'reloaded at'\n"
           "wait_for 'its last frame holds'\n"
           "sleep 0.5\n"
           "kill -0 $player\n"
           "kill $player\n"
           "wait $player 2>/dev/null || true\n"
           "trap - EXIT\n";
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
            script += watchStep(body);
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
