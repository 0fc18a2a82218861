// The folders of src/ depend on each other one way: a folder includes headers of its own and of
// the layers below it, and its CMakeLists.txt uses only those. The order is read from
// docs/architecture.md, where it is written down once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The layer names in the "Layer order" list of the architecture guide: lines "N. `name`".
std::vector<std::string> layerOrder(const fs::path& guide) {
    std::ifstream in(guide);
    std::vector<std::string> order;
    std::string line;
    bool inList = false;
    const std::regex item(R"(^\d+\. `([a-z0-9]+)`)");
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) inList = line == "## Layer order";
        std::smatch m;
        if (inList && std::regex_search(line, m, item)) order.push_back(m[1]);
    }
    return order;
}

int rankOf(const std::vector<std::string>& order, const std::string& name) {
    for (size_t i = 0; i < order.size(); i++)
        if (order[i] == name) return int(i);
    return -1;
}

// Every include of a folder above the including one, and of a folder the order does not know,
// as "file:line: message".
std::vector<std::string> includeProblems(const fs::path& src, const std::vector<std::string>& order) {
    std::vector<std::string> problems;
    const std::regex include(R"(^\s*#\s*include\s+"([a-z0-9_]+)/)");
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string folder = fs::relative(entry.path(), src).begin()->string();
        const int own = rankOf(order, folder);
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); n++) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1];
            const int rank = rankOf(order, target);
            const std::string where = entry.path().string() + ":" + std::to_string(n) + ": ";
            if (own < 0) problems.push_back(where + "folder " + folder + " is not in the layer order");
            else if (rank < 0) problems.push_back(where + "includes " + target + "/, which is not a layer");
            else if (rank > own)
                problems.push_back(where + folder + " includes " + target + "/, a layer above it");
        }
    }
    return problems;
}

// Subsystems named after USES in a folder's CMakeLists.txt that are not below it.
std::vector<std::string> linkProblems(const fs::path& src, const std::vector<std::string>& order) {
    std::vector<std::string> problems;
    for (const std::string& folder : order) {
        const fs::path lists = src / folder / "CMakeLists.txt";
        std::ifstream in(lists);
        std::stringstream text;
        text << in.rdbuf();
        std::string s = text.str();
        const size_t uses = s.find("USES");
        if (uses == std::string::npos) continue;
        std::istringstream words(s.substr(uses + 4));
        for (std::string w; words >> w && w != "LIBS" && w != "PRIVATE_LIBS" && w.find(')') == std::string::npos;) {
            if (rankOf(order, w) < 0 || rankOf(order, w) >= rankOf(order, folder))
                problems.push_back(lists.string() + ": " + folder + " uses " + w + ", which is not below it");
        }
    }
    return problems;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

const fs::path kSource = TOVEXA_SOURCE_DIR;

}  // namespace

TEST(Layers, OrderIsWrittenDown) {
    const auto order = layerOrder(kSource / "docs/architecture.md");
    ASSERT_GE(order.size(), 10u);
    EXPECT_EQ(order.front(), "platform");
    EXPECT_EQ(order.back(), "runtime");
    for (const auto& entry : fs::directory_iterator(kSource / "src")) {
        if (entry.is_directory()) {
            EXPECT_GE(rankOf(order, entry.path().filename().string()), 0) << entry.path() << " has no layer";
        }
    }
}

TEST(Layers, NoFolderIncludesOneAboveIt) {
    const auto order = layerOrder(kSource / "docs/architecture.md");
    const auto problems = includeProblems(kSource / "src", order);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(Layers, NoFolderLinksOneAboveIt) {
    const auto order = layerOrder(kSource / "docs/architecture.md");
    const auto problems = linkProblems(kSource / "src", order);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// A planted back edge is found, with its file and line; includes of the same and lower layers
// are not.
TEST(Layers, PlantedBackEdgeIsReportedWithFileAndLine) {
    const fs::path tree = fs::path(TOVEXA_TEST_OUTPUT) / "layers_planted" / "src";
    fs::remove_all(tree.parent_path());
    fs::create_directories(tree / "pack");
    fs::create_directories(tree / "runtime");
    std::ofstream(tree / "pack" / "bad.cpp") << "// a loader\n#include \"pack/pack.h\"\n#include <cstdio>\n"
                                                "  #include \"runtime/runtime.h\"\n";
    std::ofstream(tree / "runtime" / "good.cpp") << "#include \"pack/pack.h\"\n#include \"runtime/x.h\"\n";
    const auto problems = includeProblems(tree, {"platform", "pack", "runtime"});
    ASSERT_EQ(problems.size(), 1u) << joined(problems);
    EXPECT_NE(problems[0].find("pack/bad.cpp:4: pack includes runtime/, a layer above it"), std::string::npos)
        << problems[0];
}
