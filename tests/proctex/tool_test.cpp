// The tovexa-tex program: compile, decompile, render and its error messages.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "proctex_fixture.h"
#include "texture/png_file.h"

namespace fs = std::filesystem;

namespace {
// The status stays -1 if the pipe cannot be opened, so that is not mistaken for success. Otherwise
// it is the raw value from pclose, not the plain exit code, which is why the tests compare it only
// with 0.
struct ToolRun {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// The arguments pass through the shell unquoted, so the paths in them must hold no blanks or shell
// characters.
ToolRun tool(const std::string& args) {
    ToolRun run;
    std::string command = std::string(TOVEXA_BIN_DIR) + "/tovexa-tex " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, n);
    // The output is read to its end before closing; a child still writing to a full pipe would
    // otherwise be cut off.
    run.status = pclose(pipe);
    return run;
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// the callers first assert that the tool succeeded.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

fs::path scratchDir() {
    // One folder per test: ctest runs the tests of this file side by side.
    fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "proctex-tool" /
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Files left by an earlier run would satisfy the existence checks and add to the picture
    // count.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

class TexTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip returns from SetUp at once, and the test body then does not run, so dir is
        // never used unset.
        if (!fs::exists(fs::path(TOVEXA_BIN_DIR) / "tovexa-tex")) GTEST_SKIP() << "tovexa-tex is not built";
        dir = scratchDir();
    }
    fs::path dir;
};
}  // namespace

TEST_F(TexTool, CompileDecompileCompileIsByteExact) {
    fs::path source = fs::path(TOVEXA_SOURCE_DIR) / "demo/textures/marble.txt";
    ToolRun first = tool("compile " + source.string() + " " + (dir / "a.tex").string());
    ASSERT_EQ(first.status, 0) << first.output;
    EXPECT_EQ(fs::file_size(dir / "a.tex"), uintmax_t(GEN_PROGRAM_BYTES));
    ToolRun text = tool("decompile " + (dir / "a.tex").string());
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("fractalNoise dst=0 step=64 seed=1107"), std::string::npos) << text.output;
    std::ofstream(dir / "b.txt") << text.output;
    ASSERT_EQ(tool("compile " + (dir / "b.txt").string() + " " + (dir / "b.tex").string()).status, 0);
    EXPECT_EQ(slurp(dir / "a.tex"), slurp(dir / "b.tex"));
}

TEST_F(TexTool, ErrorsNameFileLineAndColumn) {
    std::ofstream(dir / "bad.txt") << "layer 0\n  blurr 0 1\n";
    ToolRun run = tool("compile " + (dir / "bad.txt").string() + " " + (dir / "bad.tex").string());
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.output.find("bad.txt:2:3: unknown operation \"blurr\"; did you mean \"blur\"?"), std::string::npos)
        << run.output;
    // A failed compile must leave no output file behind.
    EXPECT_FALSE(fs::exists(dir / "bad.tex"));
    EXPECT_NE(tool("compile " + (dir / "missing.txt").string() + " x.tex").status, 0);
    EXPECT_NE(tool("render " + (dir / "bad.txt").string() + " x.png --size 100").status, 0);
}

TEST_F(TexTool, RenderWritesThePictureAndOnePerOperation) {
    fs::path source = fs::path(TOVEXA_SOURCE_DIR) / "demo/textures/tiles.txt";
    ToolRun run = tool("render " + source.string() + " " + (dir / "tiles.png").string() + " --size 64 --each " +
                   (dir / "steps").string());
    ASSERT_EQ(run.status, 0) << run.output;
    PngImage image;
    ASSERT_TRUE(pngRead((dir / "tiles.png").string(), image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 64);
    int steps = 0;
    // The test does not create this folder, so the tool has to. Each entry adds 1 if it is a PNG
    // and 0 otherwise.
    for (const auto& entry : fs::directory_iterator(dir / "steps")) steps += entry.path().extension() == ".png";
    EXPECT_EQ(steps, 10);  // the operations of tiles.txt
    EXPECT_TRUE(fs::exists(dir / "steps" / "001-layer0-checker.png"));
    // A compiled program renders the same picture.
    ASSERT_EQ(tool("compile " + source.string() + " " + (dir / "tiles.tex").string()).status, 0);
    // This run has no --each, so the comparison also shows that writing the steps does not alter
    // the final picture. Comparing whole files relies on equal pixels being encoded to equal
    // bytes.
    ASSERT_EQ(tool("render " + (dir / "tiles.tex").string() + " " + (dir / "again.png").string() + " --size 64").status, 0);
    EXPECT_EQ(slurp(dir / "tiles.png"), slurp(dir / "again.png"));
}
