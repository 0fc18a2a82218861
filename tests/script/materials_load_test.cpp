// The MATERIALS loader end to end: a script and pictures as loose files, textures on a real GL
// context; the sample show's materials; the invalid-number exit.
#include <gtest/gtest.h>
#include <unistd.h>  // chdir, getcwd

#include <filesystem>
#include <fstream>

#include "pack/pack.h"
#include "script/material.h"
#include "script/script.h"
#include "script/script_reader.h"
#include "support/gl_context.h"
#include "texture/texture.h"
#include "texture/wavelet_encode.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder that is the working directory while the test runs (loose files are found
// relative to it).
struct ScratchDir {
    // The initializer runs before the constructor's body, so this holds the folder the test was
    // started in, not the scratch folder.
    fs::path old = fs::current_path();
    fs::path dir;
    explicit ScratchDir(const std::string& name) {
        // The folder is emptied and made anew so that nothing from an earlier run can be found as
        // a loose file. The material list is emptied too, which lets the tests count items and
        // expect the first material at index 0. Later writes join paths to dir after the working
        // directory has changed, so TOVEXA_TEST_OUTPUT has to be an absolute path.
        dir = fs::path(TOVEXA_TEST_OUTPUT) / name;
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        packReset();
        materialList().items.clear();
    }
    // Runs on an early return from a failed ASSERT as well, so the next test gets the old folder,
    // a reset pack and an empty list.
    ~ScratchDir() {
        fs::current_path(old);
        packReset();
        materialList().items.clear();
    }
    void write(const std::string& path, const std::vector<uint8_t>& bytes) const {
        fs::create_directories((dir / path).parent_path());
        std::ofstream(dir / path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The text goes out byte for byte: the CR LF and lone LF endings that the tests spell out
    // reach the loader unchanged.
    void write(const std::string& path, const std::string& text) const {
        write(path, std::vector<uint8_t>(text.begin(), text.end()));
    }
};

// Copies the global texture settings and puts them back at the end of the scope, so a test can
// change the limits freely, even if an ASSERT leaves it early.
struct SettingsGuard {
    TextureSettings saved = textureSettings();
    ~SettingsGuard() { textureSettings() = saved; }
};

// Encodes a picture of flat 4 x 4 blocks whose channels differ, so that swapped channels show. The
// pixel at x 5, y 9 has 1 * 40 + 2 * 20 = 80 in channel 0 and 80 + 140 = 220 in channel 2; larger
// sums wrap at 256.
std::vector<uint8_t> encodeBlocks(int w, int h, int channels) {
    std::vector<uint8_t> p(size_t(w) * h * channels);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            for (int c = 0; c < channels; c++) p[(size_t(y) * w + x) * channels + c] = uint8_t((x / 4 * 40 + y / 4 * 20 + c * 70) % 256);
    WaveletEncodeOptions options;
    options.quality = 100;
    return imageEncode(p.data(), w, h, channels, options).bytes;
}

// Looks a material up by its upper-case name, as the loader stores it. An ASSERT cannot be used in
// a function that returns a value, so a missing name records a failure and yields an empty
// material instead of indexing with -1. The reference points into the list and must not be kept
// across a load or a clear.
const Material& material(const std::string& name) {
    int i = findMaterial(name);
    EXPECT_GE(i, 0) << name;
    static Material none;
    return i >= 0 ? materialList().items[size_t(i)] : none;
}

// Reads level 0 back as RGBA. GL writes the whole level whatever w and h say, so they must be the
// texture's real size or the buffer is overrun. A texture without alpha reads back as 255 there.
// The texture stays bound afterwards.
std::vector<uint8_t> textureTexels(int32_t texture, int w, int h) {
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    std::vector<uint8_t> t(size_t(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.data());
    return t;
}

TEST(MaterialsLoad, PicturesMasksTargetsAndDamage) {
    TEST_GL_CONTEXT(800, 600);
    SettingsGuard guard;
    textureSettings().maxTextureSize = 2048;
    textureSettings().textureDepth = 0;
    ScratchDir scratch("materials_load");
    auto colour = encodeBlocks(32, 16, 3);
    scratch.write("pics/colour.pic", colour);
    scratch.write("pics/mask.pic", encodeBlocks(32, 16, 1));
    scratch.write("pics/smallmask.pic", encodeBlocks(16, 16, 1));
    auto damaged = colour;
    damaged[7] = 16;  // bits neither 8 nor 24
    scratch.write("pics/damaged.pic", damaged);
    // Each entry takes one path through the loader: plain, faded by its alpha value, masked, a
    // mask of the wrong size, no file, a damaged file, a render target, one value too few, and a
    // repeated name.
    scratch.write("scripts/script.ini",
                  "[MATERIALS]\r\n"
                  "PARAM = Colour, pics\\colour.pic, ?, RGB, NEAREST, CLAMP, 1, 0, 0\r\n"
                  "PARAM = Veil, pics\\colour.pic, ?, RGBA, NEAREST, CLAMP, 0.998, 0, 0\r\n"
                  "PARAM = Masked, pics\\colour.pic, pics\\mask.pic, RGBA, NEAREST, CLAMP, 1, 0, 0\r\n"
                  "PARAM = BadMask, pics\\colour.pic, pics\\smallmask.pic, RGBA, NEAREST, CLAMP, 1, 0, 0\r\n"
                  "PARAM = Missing, pics\\none.pic, ?, RGB, NEAREST, CLAMP, 1, 0, 0\r\n"
                  "PARAM = Damaged, pics\\damaged.pic, ?, RGB, NEAREST, CLAMP, 1, 0, 0\r\n"
                  "PARAM = Target, ?, ?, RGB, NORMAL, CLAMP, 1, 0, 0\r\n"
                  "PARAM = Short, pics\\colour.pic, ?, RGB, NEAREST, CLAMP, 1, 0\r\n"
                  "PARAM = Colour, ?, 16, RGB, NEAREST, CLAMP, 1, 0, 0\r\n");
    scriptLoadTarget() = ScriptLoadTarget{800, 600, false};  // the player loads for its window
    loadMaterials("scripts\\script.ini");
    scriptLoadTarget() = ScriptLoadTarget{};
    // Nine entries make eight materials: Short has eight values instead of nine and is left out.
    // The missing and the damaged picture still count, and each has a texture.
    ASSERT_EQ(materialList().items.size(), 8u);
    for (const auto& m : materialList().items) EXPECT_NE(m.texture, 0) << m.name;

    // The texture holds the decoded picture in red, green, blue order.
    std::vector<uint8_t> decoded;
    WaveletHeader header;
    ASSERT_EQ(imageDecode(colour, decoded, header), "");
    const Material& c = material("COLOUR");
    EXPECT_EQ(c.translucent, 0);
    EXPECT_EQ(c.width, 32);
    EXPECT_EQ(c.height, 16);
    auto t = textureTexels(c.texture, 32, 16);
    // The decoder gives four bytes a pixel with blue first, even for a picture of three channels,
    // so red is compared with byte 2 and blue with byte 0.
    for (size_t i = 0; i < 32 * 16; i++) {
        ASSERT_EQ(t[i * 4], decoded[i * 4 + 2]) << i;
        ASSERT_EQ(t[i * 4 + 1], decoded[i * 4 + 1]) << i;
        ASSERT_EQ(t[i * 4 + 2], decoded[i * 4]) << i;
    }
    EXPECT_EQ(material("VEIL").translucent, 1);
    // 0.998 * 255 is 254.49, which ends as 254 in the first texel's alpha.
    EXPECT_EQ(textureTexels(material("VEIL").texture, 32, 16)[3], 254);

    std::vector<uint8_t> mask;
    ASSERT_EQ(imageDecode(encodeBlocks(32, 16, 1), mask, header), "");
    const Material& masked = material("MASKED");
    EXPECT_EQ(masked.translucent, 1);
    t = textureTexels(masked.texture, 32, 16);
    // A picture of one channel decodes to one byte a pixel, and that byte becomes the alpha. This
    // material is translucent through its mask alone, as its own alpha value is 1.
    for (size_t i = 0; i < 32 * 16; i++) ASSERT_EQ(t[i * 4 + 3], mask[i]) << i;

    EXPECT_EQ(material("BADMASK").translucent, 0);  // its mask does not fit and was dropped: opaque
    EXPECT_EQ(textureTexels(material("BADMASK").texture, 32, 16)[3], 255);
    // A picture that cannot be loaded is replaced by one opaque black texel, so a width of 1 is
    // the mark of a failed load.
    for (const char* name : {"MISSING", "DAMAGED"}) {
        EXPECT_EQ(material(name).width, 1) << name;
        EXPECT_EQ(textureTexels(material(name).texture, 1, 1), (std::vector<uint8_t>{0, 0, 0, 255})) << name;
    }
    // The "?" size comes from the 800 x 600 window, each side raised to the next power of two:
    // both become 1024.
    EXPECT_EQ(material("TARGET").width, 1024);
    EXPECT_EQ(material("TARGET").height, 1024);
    // Two materials of one name: both exist, the first is found.
    EXPECT_EQ(materialList().items.back().name, "COLOUR");
    EXPECT_EQ(findMaterial("COLOUR"), 0);
}

TEST(MaterialsLoad, GeneratorProgramsGetTheirSize) {
    TEST_GL_CONTEXT(800, 600);
    SettingsGuard guard;
    textureSettings().maxTextureSize = 256;
    ScratchDir scratch("materials_generator");
    // The programs do not exist: the generator's picture stays black, the size is the script's
    // (not limited here; the upload squashes it to the largest texture).
    scratch.write("scripts/script.ini",
                  "[MATERIALS]\r\n"
                  "PARAM = Gen, textures\\none.tex, 64, RGBA, NEAREST, REPEAT, 0.5, 0, 0\r\n"
                  "PARAM = Big, textures\\none.tex, 512, RGB, NEAREST, REPEAT, 1, 0, 0\r\n"
                  "PARAM = Huge, textures\\none.tex, 100000, RGB, NEAREST, REPEAT, 1, 0, 0\r\n"
                  "PARAM = Empty, textures\\none.tex, 0, RGB, NEAREST, REPEAT, 1, 0, 0\r\n");
    // The capture has to start before the load, since the message about the limited size is
    // written while loading.
    testing::internal::CaptureStderr();
    loadMaterials("scripts\\script.ini");
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_EQ(materialList().items.size(), 4u);
    EXPECT_EQ(material("GEN").width, 64);
    EXPECT_EQ(material("GEN").translucent, 1);
    // Half of 255 is 127.5, which ends as 128.
    EXPECT_EQ(textureTexels(material("GEN").texture, 64, 64)[3], 128);
    EXPECT_EQ(material("BIG").width, 256);
    // Beyond the generator's own limit a size is limited to the largest texture (and that limit).
    EXPECT_NE(material("HUGE").texture, 0);
    EXPECT_EQ(material("HUGE").width, 256);
    EXPECT_EQ(material("HUGE").height, 256);
    EXPECT_NE(said.find("material HUGE: size 100000 x 100000 is limited to 256 x 256"), std::string::npos) << said;
    EXPECT_NE(material("EMPTY").texture, 0);
    // A size of 0 still gives a usable texture, one texel wide.
    EXPECT_EQ(material("EMPTY").width, 1);
}

TEST(MaterialsLoad, RenderTargetsFollowTheWindowAndTheLimit) {
    SettingsGuard guard;
    struct Case {
        int windowW, windowH, maxSize;
        const char* size;
        int wantW, wantH;
    };
    // Without a given size, 640 x 480 goes up to 1024 x 512. A given size ignores the window but
    // not the limit: 512 under a limit of 256 becomes 256, while 8192 under a limit of 8192 stays.
    for (Case c : {Case{800, 600, 2048, "?", 1024, 1024}, Case{640, 480, 2048, "?", 1024, 512},
                   Case{640, 480, 256, "512", 256, 256}, Case{640, 480, 8192, "8192", 8192, 8192}}) {
        TEST_GL_CONTEXT(c.windowW, c.windowH);
        textureSettings().maxTextureSize = c.maxSize;
        // Made anew in each round, so the list is empty before the load and item 0 is this round's
        // material.
        ScratchDir scratch("materials_targets");
        scratch.write("scripts/script.ini",
                      std::string("[MATERIALS]\r\nPARAM=T,?,") + c.size + ",RGB,NORMAL,CLAMP,1,0,0\r\n");
        scriptLoadTarget() = ScriptLoadTarget{c.windowW, c.windowH, false};
        loadMaterials("scripts\\script.ini");
        scriptLoadTarget() = ScriptLoadTarget{};
        ASSERT_EQ(materialList().items.size(), 1u);
        const Material& m = materialList().items[0];
        EXPECT_EQ(m.width, c.wantW) << c.windowW << "x" << c.windowH;
        EXPECT_EQ(m.height, c.wantH) << c.windowW << "x" << c.windowH;
        glBindTexture(GL_TEXTURE_2D, GLuint(m.texture));
        GLint w = 0;
        // Asks GL itself, so that the width kept in the material is known to be that of the real
        // texture.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        EXPECT_EQ(w, c.wantW);
    }
}

// A texture alone proves nothing, because a failed picture gets one too; the width above 1 tells a
// loaded picture from its one-texel replacement.
void expectShowMaterials() {
    EXPECT_GE(materialList().items.size(), 10u);
    for (const auto& m : materialList().items) {
        EXPECT_NE(m.texture, 0) << m.name;
        EXPECT_GT(m.width, 1) << m.name << " did not load";
    }
}

TEST(MaterialsLoad, EveryMaterialOfTheShowHasATexture) {
    TEST_GL_CONTEXT(800, 600);
    SettingsGuard guard;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    textureSettings().maxTextureSize = maxSize;
    fs::path archive = fs::path(TOVEXA_SHOW_DIR) / "343.dat";
    // The suffix is joined to the string, not added as a path part: the staged pictures lie in a
    // folder beside the show's, not inside it.
    fs::path pictures = fs::path(std::string(TOVEXA_SHOW_DIR) + "-stage") / "pictures";
    if (fs::exists(archive)) {
        // Must come before the archive is opened, because its constructor resets the pack. It also
        // changes the working directory, so the archive's path has to be absolute.
        ScratchDir scratch("show_materials");
        packOpenArchive(archive.string());
        loadMaterials("scripts\\script.ini");
        expectShowMaterials();
        return;
    }
    // Not packed yet: the MATERIALS section from its source next to the staged pictures.
    if (!fs::exists(pictures)) GTEST_SKIP() << "the sample show's pictures are not built";
    // If this source cannot be opened the text stays empty, and the check for at least ten
    // materials fails.
    std::ifstream in(fs::path(TOVEXA_SOURCE_DIR) / "demo" / "script" / "10-materials.ini", std::ios::binary);
    std::string text, line;
    while (std::getline(in, line)) text += line + "\r\n";
    ScratchDir scratch("show_materials");
    scratch.write("scripts/script.ini", text);
    // The script names its pictures relative to the working directory; the link makes the staged
    // ones appear there without a copy. Clearing the scratch folder later removes the link, not
    // what it points to.
    fs::create_directory_symlink(pictures, scratch.dir / "pictures");
    loadMaterials("scripts\\script.ini");
    expectShowMaterials();
}

TEST(ScriptFile, PackFileLinesMatchLinesFromMemory) {
    ScratchDir scratch("script_pack_lines");
    // Seven lines of text: the blank one and the remark give nothing, and the 300 x come in two
    // pieces, which makes six. The last line has no line end.
    std::string text = "  [Lights]  // hall\r\nK = 1, 2\n\r\n// c\r\n" + std::string(300, 'x') + "\nM\r\nLAST";
    scratch.write("scripts/script.ini", text);
    PackFile file;
    packFileOpen(file, "scripts\\script.ini");
    ScriptText memory{std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())};
    int lines = 0;
    // The file alone decides when to stop while both readers advance in step; the check after the
    // loop that memory is at its end too shows that it holds no further lines.
    while (file.position < file.end) {
        ScriptLine a = scriptNextLine(file), b = scriptNextLine(memory);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.isSection, b.isSection);
        lines++;
    }
    packFileClose(file);
    EXPECT_TRUE(scriptAtEnd(memory));
    EXPECT_EQ(lines, 6);  // LIGHTS, K = 1, 2, two pieces of x, M, LAST (LF and CR LF alike)
}

TEST(MaterialsNoWindowDeathTest, RenderTargetsWithoutAWindowTakeTheSmallestSize) {
    // Death tests run first, in a child without a GLUT window: "?" render targets still load.
    ScratchDir scratch("materials_no_window");
    scratch.write("scripts/script.ini", "[MATERIALS]\r\nPARAM=T,?,?,RGB,NORMAL,CLAMP,1,0,0\r\n");
    // The load happens in the child process, whose list the parent never sees, so the child judges
    // the result itself and reports it by its exit code.
    EXPECT_EXIT(
        {
            textureSettings().maxTextureSize = 4096;
            loadMaterials("scripts\\script.ini");
            const auto& items = materialList().items;
            bool ok = items.size() == 1 && items[0].width == 256 && items[0].height == 128;
            std::fprintf(stderr, "loaded %zu\n", items.size());
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "loaded 1");
}

TEST(ScriptFileDeathTest, InvalidNumberEndsTheProgramNamingFileAndLine) {
    ScratchDir scratch("script_invalid_number");
    scratch.write("scripts/script.ini", "[MATERIALS]\r\n// remark\r\nPARAM=A,?,1O,RGB,NORMAL,CLAMP,1,0,0\r\n");
    EXPECT_EXIT(scriptReadFile("scripts\\script.ini",
                               [](const ScriptEntry& e) {
                                   // Value 0 is the name, 1 the picture and 2 the size; only the
                                   // size is converted, and that conversion ends the process. Were
                                   // it to return, the test would fail for want of an exit.
                                   for (size_t i = 2; i < e.statement.values.size(); i++)
                                       if (i == 2) scriptInt(e.statement.values[i]);
                               }),
                testing::ExitedWithCode(1), "\"1O\" is an invalid integer\nscripts.script.ini, line 3");
}

}  // namespace
