// Realistic multi-layer programs rendered at 256x256 and compared exactly with stored pictures:
// the sample show's texture programs and a fixture that runs most warps and filters.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "proctex/program_text.h"
#include "proctex_fixture.h"
#include "support/golden.h"

namespace {
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a text program from a fresh generator and returns buffer 4 as RGBA rows.
std::vector<uint8_t> renderProgram(const std::filesystem::path& path, int size) {
    GenProgram program;
    std::vector<GenTextMessage> messages;
    EXPECT_TRUE(genProgramParse(readText(path), program, messages)) << path;
    for (const GenTextMessage& m : messages) ADD_FAILURE() << path << ":" << m.line << ":" << m.column << ": " << m.text;
    genStart(size, size);
    genRunProgram(genProgramEncode(program));
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < buf(4).size(); i += 3) rgba.insert(rgba.end(), {buf(4)[i], buf(4)[i + 1], buf(4)[i + 2], 255});
    return rgba;
}

std::vector<std::filesystem::path> goldenPrograms() {
    std::vector<std::filesystem::path> out = {std::filesystem::path(TOVEXA_TEST_DATA) / "proctex" / "warps.txt"};
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TOVEXA_SOURCE_DIR) / "demo/textures"))
        if (entry.path().extension() == ".txt" && entry.path().filename() != "CMakeLists.txt") out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

TEST(Golden, ProgramsRenderExactly) {
    std::vector<std::filesystem::path> programs = goldenPrograms();
    ASSERT_GE(programs.size(), 7u);
    for (const auto& path : programs) {
        std::vector<uint8_t> rgba = renderProgram(path, 256);
        std::string name = "proctex_" + path.stem().string();
        EXPECT_EQ(goldenCompare(name, rgba, 256, 256, 0, 0), "") << path;
    }
}

TEST(Golden, SameProgramSameStateSamePixels) {
    std::filesystem::path path = std::filesystem::path(TOVEXA_TEST_DATA) / "proctex" / "warps.txt";
    EXPECT_EQ(renderProgram(path, 64), renderProgram(path, 64));
}
