// tovexa-img end to end: encode a PNG, decode it back, describe it, refuse bad input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "texture/png_file.h"
#include "texture/wavelet_image.h"

namespace fs = std::filesystem;

namespace {

// Drives the image tool through the shell on a small generated picture: encode, decode, info, then
// calls that must be refused. The steps build on each other, since decode and info read the file
// that encode wrote. The decoded PNG is compared with what the library decodes from the same file,
// not with the source, because coding at quality 90 need not return the exact pixels.
struct ToolRun {
    int code;
    std::string output;
};

// Returns code -1 when the command could not be started or did not exit by itself, so such a run
// matches neither 0 nor 1.
ToolRun run(const std::string& args) {
    std::string cmd = std::string(TOVEXA_BIN_DIR) + "/tovexa-img " + args + " 2>&1";
    ToolRun r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) r.output += buf;
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(ImgTool, EncodeDecodeInfo) {
    if (!fs::exists(fs::path(TOVEXA_BIN_DIR) / "tovexa-img")) GTEST_SKIP() << "tovexa-img is not built";
    fs::path dir = fs::path(TOVEXA_TEST_OUTPUT) / "img_tool";
    fs::create_directories(dir);
    PngImage src{64, 32, 3, std::vector<uint8_t>(64 * 32 * 3)};
    // The largest possible value is 199 + 40 = 239, so the cast to a byte never wraps.
    for (size_t i = 0; i < src.pixels.size(); i++) src.pixels[i] = uint8_t((i * 7) % 200 + (i % 3) * 20);
    ASSERT_TRUE(pngWrite((dir / "in.png").string(), src));
    std::string pic = (dir / "out.pic").string(), back = (dir / "back.png").string();

    ToolRun enc = run("encode '" + (dir / "in.png").string() + "' '" + pic + "' --quality 90");
    ASSERT_EQ(enc.code, 0) << enc.output;
    EXPECT_NE(enc.output.find("64x32 colour"), std::string::npos) << enc.output;
    EXPECT_NE(enc.output.find("deflated in the archive), PSNR"), std::string::npos) << enc.output;

    ToolRun dec = run("decode '" + pic + "' '" + back + "'");
    ASSERT_EQ(dec.code, 0) << dec.output;
    std::ifstream in(pic, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<uint8_t> pixels;
    WaveletHeader header;
    ASSERT_EQ(imageDecode(bytes, pixels, header), "");
    PngImage decoded;
    ASSERT_TRUE(pngRead(back, decoded));
    ASSERT_EQ(decoded.channels, 3);
    // The library's pixels take 4 bytes with blue first, the PNG's 3 with red first: c = 0 reads
    // byte 2, c = 2 reads byte 0.
    for (size_t i = 0; i < 64 * 32; i++)
        for (int c = 0; c < 3; c++) ASSERT_EQ(decoded.pixels[i * 3 + c], pixels[i * 4 + 2 - c]) << i;

    ToolRun info = run("info '" + pic + "'");
    EXPECT_EQ(info.code, 0) << info.output;
    EXPECT_NE(info.output.find("64 x 32"), std::string::npos) << info.output;

    // A PNG is not a picture file of the tool's own kind, so info has to refuse it.
    EXPECT_EQ(run("info '" + (dir / "in.png").string() + "'").code, 1);
    EXPECT_EQ(run("encode '" + (dir / "missing.png").string() + "' '" + pic + "'").code, 1);
    EXPECT_EQ(run("encode '" + (dir / "in.png").string() + "' '" + pic + "' --levels 5").code, 1);
    // Without arguments just any failure code is accepted, not 1 in particular.
    EXPECT_NE(run("").code, 0);
}

}  // namespace
