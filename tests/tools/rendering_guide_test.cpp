// docs/rendering.md: the block that splits a render into ranges runs as written, its file is the
// one the guide shows, and every start and end it makes is a number of seconds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "support/text_file.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The body of the first fenced block whose info string is info.
std::string fencedBlock(const std::string& doc, const std::string& info) {
    const std::regex block("```" + info + "\\n([\\s\\S]*?)```");
    std::smatch m;
    return std::regex_search(doc, m, block) ? m[1].str() : "";
}

}  // namespace

TEST(RenderingGuide, RangesBlockWritesTheRangesItShows) {
    const std::string doc = testReadText(fs::path(TOVEXA_SOURCE_DIR) / "docs" / "rendering.md");
    const std::string script = fencedBlock(doc, "bash"), shown = fencedBlock(doc, "text ranges\\.txt");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(shown.empty());
    const fs::path work = fs::path(TOVEXA_TEST_OUTPUT) / "rendering-guide";
    fs::remove_all(work);
    fs::create_directories(work);
    std::ofstream(work / "ranges.sh") << "set -e\n" << script;
    const std::string command = "cd " + work.string() + " && bash ranges.sh > ranges.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << testReadText(work / "ranges.log");
    for (const auto& entry : fs::directory_iterator(work))
        EXPECT_TRUE(entry.path().filename() == "ranges.sh" || entry.path().filename() == "ranges.log" ||
                    entry.path().filename() == "ranges.txt")
            << "the block wrote " << entry.path().filename();

    std::vector<std::string> written = lines(testReadText(work / "ranges.txt")), expected = lines(shown);
    ASSERT_EQ(written.size(), 10u);
    // The guide shows the first lines and the last, with "..." between.
    size_t gap = 0;
    while (gap < expected.size() && expected[gap] != "...") gap++;
    ASSERT_LT(gap, expected.size());
    for (size_t i = 0; i < gap; i++) EXPECT_EQ(written[i], expected[i]);
    for (size_t i = gap + 1; i < expected.size(); i++)
        EXPECT_EQ(written[written.size() - (expected.size() - i)], expected[i]);

    // Each start and end is a number of seconds, as --from and --to take it.
    for (const std::string& line : written) {
        std::istringstream fields(line);
        std::string name, from, to;
        fields >> name >> from >> to;
        for (const std::string& v : {from, to}) {
            char* end = nullptr;
            double seconds = std::strtod(v.c_str(), &end);
            EXPECT_TRUE(!v.empty() && *end == 0 && seconds >= 0) << line;
        }
    }
}
