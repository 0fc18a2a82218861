// The folders of src/ depend on each other one way: a folder includes headers of its own and of
// the layers below it, and its CMakeLists.txt uses only those. The order is read from
// docs/architecture.md, where it is written down once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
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

// The subsystems after USES in a folder's CMakeLists.txt.
std::set<std::string> usesList(const fs::path& lists) {
    std::ifstream in(lists);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::set<std::string> uses;
    const size_t at = s.find("USES");
    if (at == std::string::npos) return uses;
    std::istringstream words(s.substr(at + 4));
    for (std::string w; words >> w && w != "LIBS" && w != "PRIVATE_LIBS";) {
        const size_t close = w.find(')');
        if (close != std::string::npos) {
            if (close > 0) uses.insert(w.substr(0, close));
            break;
        }
        uses.insert(w);
    }
    return uses;
}

// The other folders of src/ whose headers a folder's files include.
std::set<std::string> includedFolders(const fs::path& folder) {
    std::set<std::string> found;
    const std::regex include(R"(^\s*#\s*include\s+"([a-z0-9_]+)/)");
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(entry.path());
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, include) && m[1] != folder.filename().string()) found.insert(m[1]);
    }
    return found;
}

// Folders whose USES list and includes differ: a folder it uses but never includes, or one it
// includes without saying so.
std::vector<std::string> usesProblems(const fs::path& src, const std::vector<std::string>& order) {
    std::vector<std::string> problems;
    for (const std::string& folder : order) {
        const fs::path lists = src / folder / "CMakeLists.txt";
        if (!fs::exists(lists)) continue;
        const std::set<std::string> uses = usesList(lists), included = includedFolders(src / folder);
        for (const std::string& u : uses)
            if (!included.count(u)) problems.push_back(lists.string() + ": " + folder + " uses " + u + " but includes none of it");
        for (const std::string& i : included)
            if (!uses.count(i)) problems.push_back(lists.string() + ": " + folder + " includes " + i + " but does not list it after USES");
    }
    return problems;
}

// Lines of a file that call the GL or include a GL header, as "file:line: text".
std::vector<std::string> glLines(const fs::path& file) {
    std::vector<std::string> found;
    const std::regex gl(R"((^\s*#\s*include\s*<GL/)|(\bgl[A-Z]\w*\s*\())");
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); n++) {
        const std::string code = line.substr(0, line.find("//"));
        if (std::regex_search(code, gl)) found.push_back(file.string() + ":" + std::to_string(n) + ": " + line);
    }
    return found;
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

TEST(Layers, UsesListsAreWhatTheFoldersInclude) {
    const auto order = layerOrder(kSource / "docs/architecture.md");
    const auto problems = usesProblems(kSource / "src", order);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The scene renderer's front end works out the frame on the CPU: none of its files calls the GL
// or includes a GL header, directly or through the renderer's headers it includes (the records of
// geometry name GL's blend factors and texture modes for their defaults; that is not a GL call).
TEST(Layers, RendererFrontEndHasNoGl) {
    const fs::path src = kSource / "src";
    const fs::path front = src / "render/front";
    ASSERT_TRUE(fs::is_directory(front));
    std::vector<std::string> problems;
    std::set<std::string> seen;
    std::vector<fs::path> todo;
    for (const auto& entry : fs::directory_iterator(front))
        if (entry.is_regular_file()) todo.push_back(entry.path());
    EXPECT_GT(todo.size(), 10u);
    const std::regex include(R"re(^\s*#\s*include\s+"(render/[a-z0-9_/]+\.h)")re");
    while (!todo.empty()) {
        const fs::path file = todo.back();
        todo.pop_back();
        if (!seen.insert(file.string()).second) continue;
        for (const std::string& p : glLines(file)) problems.push_back(p);
        std::ifstream in(file);
        std::smatch m;
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, m, include)) todo.push_back(src / std::string(m[1]));
    }
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(Layers, GlInAFrontEndFileIsFound) {
    const fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "front_planted";
    fs::create_directories(dir);
    std::ofstream(dir / "bad.cpp") << "// glEnable in a comment is fine\n#include <GL/gl.h>\nvoid f() {\n    x = glIsEnabled(GL_BLEND);\n}\n";
    std::ofstream(dir / "good.cpp") << "#include \"geometry/vecmath.h\"\nvoid glossy();\nint f() { return glossy(); }\n";
    const auto bad = glLines(dir / "bad.cpp");
    ASSERT_EQ(bad.size(), 2u) << joined(bad);
    EXPECT_NE(bad[0].find("bad.cpp:2:"), std::string::npos);
    EXPECT_NE(bad[1].find("bad.cpp:4:"), std::string::npos);
    EXPECT_TRUE(glLines(dir / "good.cpp").empty());
}
