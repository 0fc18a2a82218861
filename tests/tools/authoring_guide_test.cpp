// Runs every command block of docs/authoring.md in order, in an empty folder, with the build's
// programs on PATH, so the guide cannot go stale. A block marked "sh watch" needs the player's
// --watch; it runs (see watchStep) when the player knows the option and is skipped otherwise. A
// block marked "sh studio" starts the player with the studio page, and the browser test walks the
// guide's page and camera steps on it (see studioStep). REPO and SHOW are the checkout and the
// sample show it built, as the guide names them.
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

// The studio step starts the player as the guide says, in the background, and runs the browser
// test's walk of the guide's steps on the page (an event and a key dragged) and in the player's
// window (a camera pose flown and recorded) against it. The guide's next block (the section in
// bars and beats) runs while the player still plays, the walk sees it on the page, and then the
// player is stopped.
std::string studioStep(const std::string& body, const std::string& next) {
    std::string command = body.substr(0, body.find_last_not_of('\n') + 1);
    EXPECT_EQ(command.find('\n'), std::string::npos) << "the studio step is one command";
    const size_t at = command.find("--watch ");
    EXPECT_NE(at, std::string::npos) << command;
    const std::string src = at == std::string::npos ? "" : command.substr(at + 8, command.find(' ', at + 8) - at - 8);
    return "bash -c 'exec " + command + "' > studio.log 2>&1 &\n"
           "player=$!\n"
           "trap 'kill $player 2>/dev/null' EXIT\n"
           "walk() { /usr/bin/python3 \"$STUDIO_TEST\" --walk " + src + " --log studio.log \"$@\" || { cat studio.log; exit 1; }; }\n"
           "walk\n" + next + "walk --section\n"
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
    std::string script = "set -e\nexport PATH=\"" + std::string(TOVEXA_BIN_DIR) + ":$PATH\"\n"
                         "export REPO=\"" + std::string(TOVEXA_SOURCE_DIR) + "\"\nexport SHOW=\"" + std::string(TOVEXA_SHOW_DIR) + "\"\n"
                         "STUDIO_TEST=\"$REPO/tests/studio/studio_page_test.py\"\n";
    int blocks = 0;
    bool studio = false;
    std::string studioBlock, studioBody;  // the studio's start, and the block run while it plays
    for (auto it = std::sregex_iterator(guide.begin(), guide.end(), block); it != std::sregex_iterator(); ++it) {
        const std::string info = (*it)[1], body = (*it)[2];
        blocks++;
        if (studio && studioBody.empty()) {
            script += studioStep(studioBlock, body);
            studioBody = body;
        } else if (info.find("studio") != std::string::npos) {
            studio = true;
            studioBlock = body;
        } else if (info.find("watch") == std::string::npos) {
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
    // The walk on the sample show: the dragged event, the recorded pose and the new section, captured.
    ASSERT_FALSE(studioBody.empty()) << "the guide's studio step, and a block after it";
    EXPECT_NE(testReadText(work / "sample" / "timeline" / "10-intro.txt").find("  start 0\n  length 3\n"), std::string::npos);
    EXPECT_NE(testReadText(work / "studio.log").find("tovexa: recorded camera "), std::string::npos);
    EXPECT_TRUE(fs::exists(work / "sample" / "timeline" / "80-mine.txt"));
    EXPECT_TRUE(fs::exists(work / "frames" / "frame_000035.png"));
}
