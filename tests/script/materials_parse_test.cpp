// MATERIALS lines read into requests: which lines count, word tables, opacity, names and
// render-target sizes.
#include <gtest/gtest.h>

#include "script/material.h"
#include "script/materials.h"
#include "texture/texture_settings.h"

namespace {

// A view, not a copy: the string must live as long as the span is used.
std::span<const uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Every request the MATERIALS lines of a script make, for an 800 x 600 window.
std::vector<MaterialRequest> parse(const std::string& text) {
    std::vector<MaterialRequest> out;
    // Shared by the lines of one call, so format, filter and wrap words can carry over from line
    // to line, and new for each call, so one test's script does not colour the next.
    MaterialWords words;
    scriptReadText(asBytes(text), [&](const ScriptEntry& e) {
        MaterialRequest r;
        // A false return means the line makes no material, and its request is dropped.
        if (materialParseLine(e, words, 800, 600, r)) out.push_back(r);
    });
    return out;
}

// Restores the process-wide texture settings at the end of the scope; declare it before changing
// them.
struct SettingsGuard {
    TextureSettings saved = textureSettings();
    ~SettingsGuard() { textureSettings() = saved; }
};

TEST(MaterialsParse, OnlyParamLinesWithNineValuesInMaterials) {
    auto got = parse(
        "PARAM=A,PIC,?,RGB,NORMAL,REPEAT,1,0,0\r\n"  // before any section
        "[MATERIALS]\r\n"
        "PARAM=B,PIC,?,RGB,NORMAL,REPEAT,1,0\r\n"  // 8 values
        "PARAMS=C,PIC,?,RGB,NORMAL,REPEAT,1,0,0\r\n"
        "PARAM=D,PIC,?,RGB,NORMAL,REPEAT,1,0,0\r\n"
        "PARAM=E,PIC,?,RGB,NORMAL,REPEAT,1,0,0,EXTRA\r\n"
        "[SPRITES]\r\n"
        "PARAM=F,PIC,?,RGB,NORMAL,REPEAT,1,0,0\r\n");
    // A stands before the section, B is one value short, C has the wrong keyword and F is in
    // another section. E stays: values after the ninth are ignored.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].name, "D");
    EXPECT_EQ(got[1].name, "E");
}

struct OpacityCase {
    const char* value;
    uint8_t alpha;
};
TEST(MaterialsParse, OpacityRoundsHalvesToEven) {
    // The value is scaled by 255 and rounded: 0.999 gives 254.745, so 255, and 0.5 gives 127.5,
    // which goes to the even 128. Values outside 0 to 1 are clamped, so 2 gives 255 and -1 gives
    // 0.
    for (OpacityCase c : {OpacityCase{"1", 255}, {"0.999", 255}, {"0.998", 254}, {"0", 0}, {"0.5", 128},
                          {"0.501960784", 128}, {"2", 255}, {"-1", 0}})
        EXPECT_EQ(materialOpacityByte(std::stof(c.value)), c.alpha) << c.value;
    auto got = parse("[MATERIALS]\r\nPARAM=A,PIC,?,RGB,NORMAL,REPEAT,0.998,0,0\r\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].alpha, 254);
    EXPECT_EQ(got[0].source, MaterialSource::Picture);
}

TEST(MaterialsParse, SourcesAndSwitches) {
    auto got = parse(
        "[materials]\r\n"
        "param = Wood, textures\\wood.tex, 256, RGBA, MIP, CLAMP, 0.5, 1, 0.5\r\n"
        "param = Grab, ?, ?, RGB, NEAREST, REPEAT, 1, 0, 0\r\n"
        "param = Small, ?, 64, RGB, NEAREST, REPEAT, 1, 0, 0\r\n"
        "param = Logo, pictures\\logo, pictures\\logo_mask, RGBA, NORMAL, CLAMP, NOT A NUMBER, 0, 1\r\n");
    // The file and size values choose the source: a .TEX file is a generator program, "?" as the
    // file a render target, and a picture whose third value is not "?" has that value as its mask.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].name, "WOOD");
    EXPECT_EQ(got[0].source, MaterialSource::Generator);
    EXPECT_EQ(got[0].file, "TEXTURES\\WOOD.TEX");
    EXPECT_EQ(got[0].width, 256);
    EXPECT_EQ(got[0].format, GLenum(GL_RGBA));
    // Compared with the setting, not a GL constant, because the filter behind MIP is configurable.
    EXPECT_EQ(got[0].filter, textureSettings().mipFilter);
    EXPECT_EQ(got[0].wrap, GLenum(GL_CLAMP));
    EXPECT_EQ(got[0].alpha, 128);
    EXPECT_TRUE(got[0].invert);
    // The ninth value is 0.5: a fraction is enough to switch it on.
    EXPECT_TRUE(got[0].compressible);
    EXPECT_EQ(got[1].source, MaterialSource::RenderTarget);
    // The limit is whatever the settings hold at this point, so the expected width, 1024 for an
    // 800-wide window, is cut by the same limit.
    EXPECT_EQ(got[1].width, std::min(1024, textureSettings().maxTextureSize));
    EXPECT_EQ(got[2].width, 64);
    EXPECT_EQ(got[2].height, 64);
    // With a mask the opacity is not read at all.
    EXPECT_EQ(got[3].source, MaterialSource::PictureWithMask);
    EXPECT_EQ(got[3].file, "PICTURES\\LOGO");
    EXPECT_EQ(got[3].mask, "PICTURES\\LOGO_MASK");
    EXPECT_FALSE(got[3].invert);
    EXPECT_TRUE(got[3].compressible);
}

TEST(MaterialsParse, WordsCarryOverFromTheLastAcceptedLine) {
    SettingsGuard guard;
    // Fixes what the default filter resolves to, so the first request can be checked against
    // GL_LINEAR.
    textureSettings().normalFilter = GL_LINEAR;
    auto got = parse(
        "[MATERIALS]\r\n"
        "PARAM=A,P,?,BGR,SHARP,MIRROR,1,0,0\r\n"  // nothing listed: the defaults
        "PARAM=B,P,?,RGBA4,NEAREST,CLAMP,1,0,0\r\n"
        "PARAM=SHORT,P,?,RGB8,MIP,REPEAT,1,0\r\n"  // not accepted: changes nothing
        "PARAM=C,P,?,X,Y,Z,1,0,0\r\n"
        "PARAM=D,P,?,RGB8,X,REPEAT,1,0,0\r\n");
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].format, GLenum(GL_RGB));
    EXPECT_EQ(got[0].filter, GLenum(GL_LINEAR));
    EXPECT_EQ(got[0].wrap, GLenum(GL_REPEAT));
    // C lists only unknown words and so keeps B's. Had the rejected SHORT line been remembered,
    // RGB8 and GL_REPEAT would show up here.
    EXPECT_EQ(got[2].format, GLenum(GL_RGBA4));
    EXPECT_EQ(got[2].filter, GLenum(GL_NEAREST));
    EXPECT_EQ(got[2].wrap, GLenum(GL_CLAMP));
    // D replaces the format and wrap but not the filter, which still comes from B by way of C.
    EXPECT_EQ(got[3].format, GLenum(GL_RGB8));
    EXPECT_EQ(got[3].filter, GLenum(GL_NEAREST));
    EXPECT_EQ(got[3].wrap, GLenum(GL_REPEAT));
}

TEST(MaterialsParse, NamesAreCutTo100Characters) {
    std::string name(120, 'N');
    auto got = parse("[MATERIALS]\r\nPARAM=" + name + ",P,?,RGB,NORMAL,REPEAT,1,0,0\r\n");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].name, std::string(100, 'N'));
    // Goes into the shared list, because findMaterial searches only there.
    materialList().items.push_back(Material{got[0].name});
    // The name searched for is not cut, so the full 120 characters do not match the stored 100.
    EXPECT_EQ(findMaterial(name), -1);
    EXPECT_EQ(findMaterial(std::string(100, 'N')), int(materialList().items.size()) - 1);
    // Leaves the list as it was for later tests. The checks since the push are EXPECTs, which do
    // not return early, so this line is reached.
    materialList().items.pop_back();
}

struct TargetCase {
    const char* value;
    int windowW, windowH, maxSize, wantW, wantH;
};
TEST(MaterialsParse, RenderTargetSizes) {
    // "?" rounds each window side up to a power of two, then applies the limit: 1280 x 1024 gives
    // 2048 x 1024, or 1024 x 1024 under a limit of 1024. Sides that are already powers of two, as
    // in 256 x 128, stay. A number gives a square, cut the same way.
    const TargetCase cases[] = {
        {"?", 800, 600, 4096, 1024, 1024}, {"?", 640, 480, 4096, 1024, 512}, {"?", 1280, 1024, 4096, 2048, 1024},
        {"?", 1280, 1024, 1024, 1024, 1024}, {"?", 200, 100, 4096, 256, 128}, {"?", 256, 128, 4096, 256, 128},
        {"512", 800, 600, 256, 256, 256}, {"128", 800, 600, 256, 128, 128},
    };
    for (const auto& c : cases) {
        int w = 0, h = 0;
        materialRenderTargetSize(c.value, c.windowW, c.windowH, c.maxSize, w, h);
        EXPECT_EQ(w, c.wantW) << c.value << " " << c.windowW << "x" << c.windowH;
        EXPECT_EQ(h, c.wantH) << c.value << " " << c.windowW << "x" << c.windowH;
    }
}

TEST(MaterialsParse, InvalidNumbersStopWithTheirMessage) {
    struct Case {
        const char* line;
        const char* message;
    };
    // A null message marks a line that must parse: its tenth value is ignored. The line with mask
    // M fails on YES, not on its opacity, as the value after the opacity is read even with a mask.
    for (Case c : {Case{"PARAM=A,W.TEX,2.5,RGB,NORMAL,REPEAT,1,0,0", "\"2.5\" is an invalid integer"},
                   Case{"PARAM=A,?,BIG,RGB,NORMAL,REPEAT,1,0,0", "\"BIG\" is an invalid integer"},
                   Case{"PARAM=A,P,?,RGB,NORMAL,REPEAT,,0,0", "\"\" is an invalid float"},
                   Case{"PARAM=A,P,M,RGB,NORMAL,REPEAT,1,YES,0", "\"YES\" is an invalid float"},
                   Case{"PARAM=A,P,?,RGB,NORMAL,REPEAT,1,0,0,5", nullptr}}) {
        std::string text = std::string("[MATERIALS]\r\n") + c.line + "\r\n";
        if (!c.message) {
            EXPECT_NO_THROW(parse(text));
            continue;
        }
        try {
            parse(text);
            // Reached only when parse did not throw; without it a number wrongly accepted would
            // pass unnoticed.
            ADD_FAILURE() << "no error for " << c.line;
        } catch (const ScriptNumberError& e) {
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.lineNumber, 2);
        }
    }
}

}  // namespace
