// The SPRITES and MOVELISTS sections: records, defaults, grids, colours, pictures and maps.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fx2d/fx2d.h"
#include "pack/pack.h"
#include "script/material.h"
#include "script/script_reader.h"
#include "fx2d/sprites_section.h"
#include "texture/wavelet_encode.h"

namespace {
// The span only borrows the string's bytes, so the text has to live until the call returns, which
// a temporary argument does. Parse errors pass straight through to the calling test.
void load(const std::string& text) {
    loadSpritesAndMoveListsText(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                                "script.ini");
}

// The sprite, move-list and material lists are global, so every test starts by resetting them and
// ends by emptying the materials it put in.
class SpritesSection : public ::testing::Test {
protected:
    void SetUp() override {
        fx2dReset();
        packReset();
        // The 5 in WOOD is the number the tests expect back as the texture of a sprite or move
        // list that names it. A name missing from this list, such as NONE, gives texture 0.
        materialList().items = {{"WOOD", 0, 5, 64, 64}, {"STONE", 0, 9, 64, 64}};
    }
    void TearDown() override { materialList().items.clear(); }
};

// Six lines go in and three sprites come out, in script order. SHORT has four values where five
// are the least accepted, OTHER is not a PARAM key, and S stands under another section.
TEST_F(SpritesSection, SpritesWithAndWithoutGrids) {
    load("[SPRITES]\r\n"
         "PARAM=STAR,WOOD,MODULATE,0.5,0.25\r\n"
         "PARAM=BAR,STONE,REPLACE,1,1,6\r\n"        // 6 values: no grid
         "PARAM=NET,NONE,DECAL,1,1,4,3\r\n"         // a 4 x 3 grid; unknown word modulates
         "PARAM=SHORT,WOOD,MODULATE,1\r\n"          // too few values
         "OTHER=X,WOOD,MODULATE,1,1\r\n"
         "[OBJS]\r\nPARAM=S,WOOD,MODULATE,1,1\r\n");  // a sprite line in another section
    auto& sprites = spriteList();
    ASSERT_EQ(sprites.size(), 3u);
    EXPECT_EQ(sprites[0].name, "STAR");
    EXPECT_EQ(sprites[0].texture, 5);
    EXPECT_EQ(sprites[0].envMode, GL_MODULATE);
    EXPECT_FLOAT_EQ(sprites[0].width, 0.5f);
    EXPECT_FLOAT_EQ(sprites[0].height, 0.25f);
    EXPECT_EQ(sprites[0].gridColumns, 0);
    EXPECT_TRUE(sprites[0].gridColours.empty());
    EXPECT_EQ(sprites[1].envMode, GL_REPLACE);
    EXPECT_EQ(sprites[1].gridColumns, 0);
    EXPECT_TRUE(sprites[1].gridTexCoords.empty());

    const Sprite& net = sprites[2];
    EXPECT_EQ(net.texture, 0);  // no such material
    EXPECT_EQ(net.envMode, GL_MODULATE);
    EXPECT_EQ(net.gridColumns, 4);
    EXPECT_EQ(net.gridRows, 3);
    // 4 x 3 gives 12 cells, with four colour floats, two texture coordinates, one placement and
    // one motion for each cell.
    ASSERT_EQ(net.gridColours.size(), 12u * 4);
    ASSERT_EQ(net.gridTexCoords.size(), 12u * 2);
    ASSERT_EQ(net.piecePlacement.size(), 12u);
    ASSERT_EQ(net.pieceMotion.size(), 12u);
    for (float c : net.gridColours) EXPECT_EQ(c, 1.0f);
    for (float t : net.gridTexCoords) EXPECT_EQ(t, 0.0f);
    EXPECT_FALSE(net.flipX || net.flipY || net.exploded);

    // Default keys: one key at the centre (0.66665, not 2/3) and white corners.
    ASSERT_EQ(net.placementKeys.count, 1u);
    EXPECT_EQ(net.placementKeys.keys[0].value[0], 0.66665f);
    EXPECT_EQ(net.placementKeys.keys[0].value[1], 0.5f);
    EXPECT_EQ(net.placementKeys.keys[0].tension, 0.5f);
    for (const KeyList& k : net.cornerColourKeys) {
        ASSERT_EQ(k.count, 1u);
        EXPECT_EQ(k.keys[0].value[0], 1.0f);
        EXPECT_EQ(k.keys[0].value[2], 1.0f);
    }
}

// 100000 x 100000 would be ten thousand million cells. The sprite ends up with 0 columns, just
// like one that never asked for a grid.
TEST_F(SpritesSection, HugeGridsAreRefusedButTheSpriteStays) {
    load("[SPRITES]\r\nPARAM=BIG,WOOD,MODULATE,1,1,100000,100000\r\n");
    ASSERT_EQ(spriteList().size(), 1u);
    EXPECT_EQ(spriteList()[0].gridColumns, 0);
}

// Pixels hold red in the lowest byte, then green, then blue, with 0xFF on top. For 0.25,0.75,1
// that is 40, BF and FF in hex, so 0xFFFFBF40. An overflowing component must not carry into its
// neighbour: 2 x 255 is 0x1FE, red keeps FE and green stays 0.
struct ColourCase {
    const char* line;
    uint32_t pixel;
};

TEST_F(SpritesSection, MoveListBaseColours) {
    const ColourCase cases[] = {
        {"PARAM=M,WOOD,16,8", 0xFF000000u},                  // 4 values: black
        {"PARAM=M,WOOD,16,8,0.5,1,0", 0xFF00FF80u},          // 127.5 rounds to the even 128
        {"PARAM=M,WOOD,16,8,0.25,0.75,1", 0xFFFFBF40u},      // 63.75 -> 64, 191.25 -> 191
        {"PARAM=M,WOOD,16,8,2,0,0", 0xFF0000FEu},            // 510 keeps its low 8 bits
    };
    for (const ColourCase& c : cases) {
        // Loading appends, so without this reset the second case would find two move lists. The
        // materials survive it, as each case still expects texture 5.
        fx2dReset();
        load(std::string("[MOVELISTS]\r\n") + c.line + "\r\n");
        ASSERT_EQ(moveListList().size(), 1u) << c.line;
        const MoveList& ml = moveListList()[0];
        EXPECT_EQ(ml.frontImage[0], c.pixel) << c.line;
        // 16 x 8 is 128 pixels, so 127 is the last one. Checking the first pixel of the front
        // image and the last of the back shows that both were filled.
        EXPECT_EQ(ml.backImage[127], c.pixel) << c.line;
        EXPECT_TRUE(ml.picture.empty());
        EXPECT_EQ(ml.texture, 5);
        EXPECT_EQ(ml.width, 16);
        EXPECT_EQ(ml.height, 8);
    }
}

TEST_F(SpritesSection, MoveListMapsAfterLoading) {
    load("[MOVELISTS]\r\nPARAM=TUNNEL,WOOD,32,16\r\n");
    const MoveList& ml = moveListList()[0];
    MoveList front, back;
    // A build that covers all 512 pixels in one call finishes at once and swaps its result into
    // frontMap. Each reference therefore needs a move list of its own, and the loaded backMap is
    // compared with the frontMap of the second.
    moveListInit(front, 32, 16, 0);
    moveListInit(back, 32, 16, 0);
    buildWarpMap(front, 512, 0.1f, 0.5f, 0);
    buildWarpMap(back, 512, 2.5f, 0.1f, 1);
    EXPECT_EQ(ml.buildProgress, 0);
    for (size_t i = 0; i < 512; i++) {
        ASSERT_EQ(ml.frontMap[i].row, front.frontMap[i].row) << i;
        ASSERT_EQ(ml.frontMap[i].col, front.frontMap[i].col) << i;
        ASSERT_EQ(ml.backMap[i].row, back.frontMap[i].row) << i;
        ASSERT_EQ(ml.backMap[i].col, back.frontMap[i].col) << i;
    }
}

// Sizes 2 and 256 are still accepted, while 300, 1 and -4 are not. A refused line is skipped
// without stopping the load, so MAX and MIN follow as entries 0 and 1.
TEST_F(SpritesSection, MoveListsOfUnaddressableSizesAreLeftOut) {
    load("[MOVELISTS]\r\nPARAM=WIDE,WOOD,300,16\r\nPARAM=THIN,WOOD,1,16\r\nPARAM=NEG,WOOD,-4,16\r\n"
         "PARAM=MAX,WOOD,256,256\r\nPARAM=MIN,WOOD,2,2\r\n");
    ASSERT_EQ(moveListList().size(), 2u);
    EXPECT_EQ(moveListList()[0].name, "MAX");
    EXPECT_EQ(moveListList()[1].name, "MIN");
}

TEST_F(SpritesSection, InvalidNumbersStopLoadingWithTheValue) {
    try {
        load("[SPRITES]\r\nPARAM=A,WOOD,MODULATE,1,1\r\nPARAM=B,WOOD,MODULATE,1,WIDE\r\n");
        FAIL() << "no error";
    } catch (const ScriptNumberError& e) {
        EXPECT_STREQ(e.what(), "\"WIDE\" is an invalid float");
        EXPECT_EQ(e.lineNumber, 3);
    }
    EXPECT_EQ(spriteList().size(), 1u);  // what came before stays
    // Move-list sizes are read as whole numbers, so a fraction is an error and is not rounded.
    EXPECT_THROW(load("[MOVELISTS]\r\nPARAM=M,WOOD,1.5,8\r\n"), ScriptNumberError);
}

// Loose files in a folder of their own, found by the pack layer below the working directory.
class MoveListPictures : public SpritesSection {
protected:
    std::filesystem::path previous, dir;
    void SetUp() override {
        SpritesSection::SetUp();
        // The working directory belongs to the whole process, so it is saved before the change and
        // TearDown can put it back even when a later assertion here fails.
        previous = std::filesystem::current_path();
        dir = std::filesystem::path(TOVEXA_TEST_OUTPUT) / "fx2d_pictures";
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        // A 16 x 8 picture: pure red on the left half, pure blue on the right.
        std::vector<uint8_t> rgb(16 * 8 * 3, 0);
        // Pixel i starts at byte 3i, and its column i % 16 picks the channel: pixel 8 sets byte
        // 26, the blue of the first right-half pixel.
        for (int i = 0; i < 16 * 8; i++) rgb[size_t(i) * 3 + ((i % 16) < 8 ? 0 : 2)] = 255;
        WaveletEncodeOptions options;
        options.quality = 100;
        const WaveletEncodeResult encoded = imageEncode(rgb.data(), 16, 8, 3, options);
        ASSERT_EQ(encoded.error, "");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // a test loads it.
        std::ofstream(dir / "STAMP.PIC", std::ios::binary)
            .write(reinterpret_cast<const char*>(encoded.bytes.data()), std::streamsize(encoded.bytes.size()));
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        SpritesSection::TearDown();
    }
};

TEST_F(MoveListPictures, PicturesKeepRedInTheLowestByteAndTakeTheirBlendWord) {
    load("[MOVELISTS]\r\n"
         "PARAM=A,WOOD,32,32,0,0,0,STAMP.PIC\r\n"    // 8 values: picture, SOLID
         "PARAM=B,WOOD,32,32,STAMP.PIC,ADD\r\n"      // short form with a blend word
         "PARAM=C,WOOD,32,32,STAMP.PIC,FANCY\r\n"    // unknown word: SOLID
         "PARAM=D,WOOD,32,32,1,1,1,STAMP.PIC,TRANS\r\n");
    auto& lists = moveListList();
    ASSERT_EQ(lists.size(), 4u);
    const PictureBlend blends[] = {PictureBlend::Solid, PictureBlend::Add, PictureBlend::Solid, PictureBlend::Trans};
    for (size_t i = 0; i < 4; i++) {
        const MoveList& ml = lists[i];
        ASSERT_EQ(ml.pictureWidth, 16) << i;
        ASSERT_EQ(ml.pictureHeight, 8) << i;
        // The picture keeps its own 16 x 8 size and is not stretched to the 32 x 32 move list.
        ASSERT_EQ(ml.picture.size(), 128u);
        EXPECT_EQ(ml.pictureBlend, blends[i]) << i;
        // Row 2, columns 2 and 13, each five columns away from the red and blue seam. The limits
        // of 240 and 16 leave room for coding loss.
        const uint32_t left = ml.picture[2 * 16 + 2], right = ml.picture[2 * 16 + 13];
        EXPECT_GT(left & 0xFF, 240u) << std::hex << left;  // red, lowest byte
        EXPECT_LT((left >> 16) & 0xFF, 16u) << std::hex << left;
        EXPECT_GT((right >> 16) & 0xFF, 240u) << std::hex << right;  // blue, third byte
        EXPECT_EQ(left >> 24, 0u);
    }
    // The three colours before the picture name still set the base colour.
    EXPECT_EQ(lists[3].frontImage[0], 0xFFFFFFFFu);
}

TEST_F(MoveListPictures, AMissingPictureLeavesNoStamp) {
    // A picture that cannot be found is no error: the move list stays, with an empty picture of
    // width 0.
    load("[MOVELISTS]\r\nPARAM=A,WOOD,32,32,NOWHERE.PIC,ADD\r\n");
    ASSERT_EQ(moveListList().size(), 1u);
    EXPECT_TRUE(moveListList()[0].picture.empty());
    EXPECT_EQ(moveListList()[0].pictureWidth, 0);
}
}  // namespace

namespace {
// The show's own 2D script parses: every sprite and move list is accepted.
TEST_F(SpritesSection, TheShowsSpritesScriptLoads) {
    std::ifstream in(std::string(TOVEXA_SOURCE_DIR) + "/demo/script/20-sprites.ini", std::ios::binary);
    ASSERT_TRUE(in) << "demo/script/20-sprites.ini";
    std::string text;
    // getline drops the newline, so each line gets a full CR LF back, the last one included.
    for (std::string line; std::getline(in, line);) text += line + "\r\n";  // as the assembly writes it
    load(text);
    // These counts and the blend order below mirror the demo script and have to change along with
    // it.
    EXPECT_EQ(spriteList().size(), 12u);
    ASSERT_EQ(moveListList().size(), 4u);
    EXPECT_EQ(moveListList()[0].pictureBlend, PictureBlend::Chroma);
    EXPECT_EQ(moveListList()[1].pictureBlend, PictureBlend::Add);
    EXPECT_EQ(moveListList()[2].pictureBlend, PictureBlend::Solid);
    EXPECT_EQ(moveListList()[3].pictureBlend, PictureBlend::Trans);
    EXPECT_EQ(spriteList()[4].gridColumns, 16);
}
}  // namespace
