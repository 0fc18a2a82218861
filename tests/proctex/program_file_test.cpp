// genRunProgramFile through the pack layer, with loose files in a scratch working directory.
#include <unistd.h>  // chdir, getcwd

#include <filesystem>
#include <fstream>

#include "pack/pack.h"
#include "proctex/program_text.h"
#include "proctex_fixture.h"

namespace fs = std::filesystem;

namespace {
// Runs the test in an empty working directory of its own and comes back afterwards.
class ProgramFile : public ::testing::Test {
protected:
    void SetUp() override {
        before = fs::current_path();
        dir = fs::path(TOVEXA_TEST_OUTPUT) / "proctex-files" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir / "textures");
        fs::current_path(dir);
        packReset();
    }
    void TearDown() override {
        fs::current_path(before);
        packReset();
    }
    void write(const fs::path& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                           std::streamsize(bytes.size()));
    }
    fs::path before, dir;
};

std::vector<uint8_t> fillProgram(float r, float g, float b) {
    GenProgram program;
    program.layers[0] = {1, {4}, {{4, r, g, b}}};
    return genProgramEncode(program);
}
}  // namespace

TEST_F(ProgramFile, RunsALooseFileByItsScriptName) {
    write("textures/wood.tex", fillProgram(120, 80, 40));
    genStart(8, 8);
    genRunProgramFile("TEXTURES\\WOOD.TEX");
    EXPECT_TRUE(uniform(4, {120, 80, 40}));
}

TEST_F(ProgramFile, ShortAndMissingFiles) {
    std::vector<uint8_t> bytes = fillProgram(9, 9, 9);
    bytes.resize(404 + 16);  // the op's record ends after its parameters
    write("textures/short.tex", bytes);
    genStart(8, 8);
    genRunProgramFile("TEXTURES\\SHORT.TEX");
    EXPECT_TRUE(uniform(4, {9, 9, 9}));
    genStart(8, 8);
    genRunProgramFile("TEXTURES\\NONE.TEX");
    EXPECT_TRUE(uniform(4, {0, 0, 0}));
}
