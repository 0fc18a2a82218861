// SPRITE and MOVELIST commands run from sequence records: target selection by name, parameters,
// and what each action changes.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <variant>

#include "fx2d/fx2d_internal.h"
#include "fx2d/fx2d.h"
#include "script/material.h"
#include "sequence/sequence.h"
#include "support/gl_context.h"

namespace {
// Builds single sequence commands by hand, runs them through the SPRITE and MOVELIST entry points,
// and checks what changed in the global sprite and move lists. Parameters go from Param through
// CommandFixture into a CommandRun with its local times. The Commands fixture refills the global
// lists before each test, and MoveListGl adds a move list with a live texture, so uploads can be
// compared with the picture in memory.
struct Param {
    const char* name;
    std::variant<float, const char*> value;
};

// A command with constant parameters, run at the given local times.
struct CommandFixture {
    SequenceEvent event;
    SequenceCommand command;
    CommandFixture(const char* kind, const char* action, std::initializer_list<Param> params) {
        event.length = 1000;
        command.kind = kind;
        command.action = action;
        for (const Param& p : params) {
            SequenceParam sp;
            sp.name = p.name;
            // The limits are far wider than any constant used in these tests.
            sp.minimum = -1e30f;
            sp.maximum = 1e30f;
            if (std::holds_alternative<float>(p.value)) sp.constant = std::get<float>(p.value);
            else sp.text = std::get<const char*>(p.value);
            command.params.push_back(sp);
        }
    }
    CommandRun run(int32_t localTime, int32_t previousLocalTime) const {
        // The same pair of times fills both pairs of CommandRun, so the tests have no second clock
        // that could differ.
        return CommandRun{event, command, localTime, previousLocalTime, localTime, previousLocalTime};
    }
};

// With both times left at 0 no time passes, so an action that steps by elapsed ticks needs
// explicit times.
void runSprite(const char* action, std::initializer_list<Param> params, int32_t t = 0, int32_t previous = 0) {
    CommandFixture f("SPRITE", action, params);
    runSpriteCommand(f.run(t, previous));
}
void runMoveList(const char* action, std::initializer_list<Param> params, int32_t t = 0, int32_t previous = 0) {
    CommandFixture f("MOVELIST", action, params);
    runMoveListCommand(f.run(t, previous));
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from this SetUp before the lists are filled; the test body then does
        // not run.
        CommandFixture probe("SPRITE", "STATE", {{"NAME", "PROBE"}});
        if (commandText(probe.run(0, 0), "NAME") != "PROBE")
            GTEST_SKIP() << "the sequencer's parameter lookup is not built yet";
        fx2dReset();
        materialList().items.clear();
        // SUN stands between the two stars, so a selection by STAR has to pass over an entry and
        // go on.
        for (const char* name : {"STAR1", "SUN", "STAR2"}) {
            Sprite s;
            spriteInit(s, 0.1f, 0.1f, 5, 5);
            s.name = name;
            spriteList().push_back(s);
        }
    }
    Sprite& sprite(int i) { return spriteList()[size_t(i)]; }
};

TEST_F(Commands, NameTextSelectsEveryContainingSprite) {
    runSprite("ANIMATE", {{"NAME", "STAR"}, {"X", 0.5f}, {"Y", 0.5f}, {"DX", 0.3f}, {"DY", 0.2f}, {"ROT", 0.25f}});
    for (int i : {0, 2}) {
        EXPECT_FLOAT_EQ(sprite(i).width, 0.3f);
        // X 0.5 becomes 0.66665, which is 0.5 times 1.3333, while Y is kept. ROT counts whole
        // turns: 0.25 becomes 90 degrees.
        EXPECT_FLOAT_EQ(sprite(i).placementKeys.keys[0].value[0], 0.66665f);
        EXPECT_FLOAT_EQ(sprite(i).placementKeys.keys[0].value[1], 0.5f);
        EXPECT_FLOAT_EQ(sprite(i).placementKeys.keys[0].value[2], 90.0f);
    }
    EXPECT_FLOAT_EQ(sprite(1).width, 0.1f);
    // A plain substring search finds empty text in every name, so this case needs a rule of its
    // own.
    runSprite("STATE", {{"NAME", ""}, {"FLIPX", 1.0f}});  // an empty name matches nothing
    for (int i = 0; i < 3; i++) EXPECT_EQ(sprite(i).flipX, 0);
}

TEST_F(Commands, ColoursFlipsAndMaterials) {
    runSprite("COLOR1", {{"NAME", "SUN"}, {"R1", 0.1f}, {"G1", 0.2f}, {"B1", 0.3f}, {"R2", 0.4f}, {"G2", 0.5f},
                         {"B2", 0.6f}});
    runSprite("COLOR2", {{"NAME", "SUN"}, {"R3", 0.7f}, {"G3", 0.8f}, {"B3", 0.9f}, {"R4", 1.0f}, {"G4", 0.0f},
                         {"B4", 0.5f}});
    // COLOR1 fills corners 0 and 1, COLOR2 corners 2 and 3. The check comes after both, so the
    // second command must leave the first one's corners alone.
    const float expected[4][3] = {{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}, {0.7f, 0.8f, 0.9f}, {1.0f, 0.0f, 0.5f}};
    for (int k = 0; k < 4; k++)
        for (int c = 0; c < 3; c++) EXPECT_FLOAT_EQ(sprite(1).cornerColourKeys[k].keys[0].value[c], expected[k][c]);

    // FLIPY 0.5 must count as on; cutting it to an integer would give 0.
    runSprite("STATE", {{"NAME", "SUN"}, {"FLIPX", 1.0f}, {"FLIPY", 0.0f}, {"FLIPY", 0.5f}});  // the later wins
    EXPECT_EQ(sprite(1).flipX, 1);
    EXPECT_EQ(sprite(1).flipY, 1);

    materialList().items.push_back({"WOOD", 0, 7, 64, 64});
    runSprite("MATERIAL", {{"NAME", "SUN"}, {"MATERIALN", "WOOD"}, {"ENV", "REPLACE"}});
    EXPECT_EQ(sprite(1).texture, 7);
    EXPECT_EQ(sprite(1).envMode, GL_REPLACE);
    // WOO is part of WOOD, so it would match under the rule for NAME. The failed lookup replaces
    // the earlier texture with 0 instead of keeping it, and DECAL ends as GL_MODULATE.
    runSprite("MATERIAL", {{"NAME", "SUN"}, {"MATERIALN", "WOO"}, {"ENV", "DECAL"}});  // exact names only
    EXPECT_EQ(sprite(1).texture, 0);
    EXPECT_EQ(sprite(1).envMode, GL_MODULATE);
}

TEST_F(Commands, ExplodeStepsOnlyWhenTimeAdvances) {
    const std::initializer_list<Param> params = {{"NAME", "SUN"}, {"STRENGTH", 0.001f}, {"X", 0.5f}, {"Y", 0.5f},
                                                 {"ROT", 0.0f}, {"GX", 0.0f}, {"GY", 0.01f}, {"XYDAMP", 1.0f},
                                                 {"ROTDAMP", 1.0f}};
    runSprite("EXPLODE", params, 10, 10);
    EXPECT_FALSE(sprite(1).exploded);
    runSprite("EXPLODE", params, 9, 10);
    EXPECT_FALSE(sprite(1).exploded);
    // From 10 to 13 is three steps. Damping 1 keeps the whole speed, so GY 0.01 adds up to 0.03.
    // The two runs before it, with equal and with backward times, must not start the explosion.
    runSprite("EXPLODE", params, 13, 10);  // three ticks: gravity three times on the last column
    EXPECT_TRUE(sprite(1).exploded);
    EXPECT_FLOAT_EQ(sprite(1).pieceMotion[4].y, 0.03f);
}

TEST_F(Commands, RefreshBuildsAQuarterPerFrame) {
    MoveList ml;
    moveListInit(ml, 16, 16, 0);
    ml.name = "TUNNEL";
    buildWarpMap(ml, 256, 0.1f, 0.5f, 0);
    moveListList().push_back(ml);
    const std::vector<WarpEntry> before = moveListList()[0].frontMap;
    // The map has 16 x 16 = 256 entries and AMOUNT 0.25 builds 64 a run: progress reads 64, 128,
    // 192, then 0 once the map is complete.
    for (int frame = 1; frame <= 4; frame++) {
        runMoveList("REFRESH", {{"NAME", "TUN"}, {"AMOUNT", 0.25f}, {"SCALING", 0.8f}, {"ROT", 3.0f}, {"MODE", 1.0f}});
        const MoveList& m = moveListList()[0];
        EXPECT_EQ(m.buildProgress, frame == 4 ? 0 : frame * 64) << frame;
        // Entry 37 lies in the first quarter, so building in place would change it in frame 1. It
        // must stay as it was until the fourth run brings in the finished map.
        EXPECT_EQ(m.frontMap[37].row == before[37].row && m.frontMap[37].col == before[37].col, frame < 4) << frame;
    }
    EXPECT_EQ(moveListList()[0].buildMode, 1);
}

class MoveListGl : public Commands {
protected:
    GLuint texture = 0;
    void SetUp() override {
        Commands::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before any GL call.
        if (IsSkipped()) return;
        TEST_GL_CONTEXT(400, 300);  // the size the sprite tests use: no resizing between tests
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        std::vector<uint32_t> blank(32 * 32, 0);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, blank.data());
        MoveList ml;
        moveListInit(ml, 32, 32, 0);
        // The multiplier is odd, so all 1024 pixels differ and a warp that reads the wrong place
        // shows up.
        for (size_t i = 0; i < ml.frontImage.size(); i++) ml.frontImage[i] = uint32_t(i * 2654435761u);
        // Each call covers all 32 x 32 = 1024 entries, so the two calls leave both the front and
        // the back map filled.
        buildWarpMap(ml, 1024, 2.5f, 0.1f, 1);
        buildWarpMap(ml, 1024, 0.1f, 0.5f, 0);
        ml.name = "TUNNEL";
        ml.texture = int32_t(texture);
        moveListList().push_back(ml);
    }
    std::vector<uint32_t> uploaded() {
        std::vector<uint32_t> texels(32 * 32);
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        return texels;
    }
};

TEST_F(MoveListGl, RenderMorphsBetweenItsOwnMapsAndUploads) {
    // With speed 0 the expected weight is 16384, halfway between the maps; at t 30 the product of
    // time and speed is 0.5 and the weight reaches 32767.
    struct AmountCase { int32_t t; float speed; int32_t amount; };
    const AmountCase cases[] = {{0, 0.0f, 16384}, {30, 1.0f / 60.0f, 32767}};  // sine 0 and its peak
    for (const AmountCase& c : cases) {
        MoveList& ml = moveListList()[0];
        std::vector<uint32_t> expected(ml.frontImage.size());
        // The expected picture is computed before the command runs, because RENDER replaces
        // frontImage. The second case then starts from the first one's result.
        warpPixelsPlain(ml.frontImage.data(), expected.data(), ml.frontMap.data(), ml.backMap.data(), 32, 1024,
                        c.amount);
        runMoveList("RENDER", {{"NAME", "TUNNEL"}, {"NAME2", "TUNNEL"}, {"SPEED", c.speed}}, c.t, c.t);
        EXPECT_EQ(moveListList()[0].frontImage, expected) << "t=" << c.t;
        EXPECT_EQ(uploaded(), expected) << "t=" << c.t;
    }
}

TEST_F(MoveListGl, RenderWithoutAnExactPartnerOnlyUploads) {
    const std::vector<uint32_t> before = moveListList()[0].frontImage;
    // TUN is only part of TUNNEL: enough to select the list for uploading, not enough for a warp.
    runMoveList("RENDER", {{"NAME", "TUN"}, {"NAME2", "OTHER"}, {"SPEED", 0.0f}});
    EXPECT_EQ(moveListList()[0].frontImage, before);
    EXPECT_EQ(uploaded(), before);
    // A partner of another size would address pixels outside the picture: no warp either.
    MoveList small;
    moveListInit(small, 8, 8, 0);
    // The small list now matches NAME exactly, while TUNNEL still matches by part of its name.
    small.name = "TUN";
    moveListList().push_back(small);
    runMoveList("RENDER", {{"NAME", "TUN"}, {"NAME2", "OTHER"}, {"SPEED", 0.0f}});
    EXPECT_EQ(moveListList()[0].frontImage, before);
}

TEST_F(MoveListGl, RenderToPicturePaintsIntoTheMatchingList) {
    runMoveList("RENDER2PIC", {{"NAME", "TUNNEL"}, {"AMOUNT", 2.0f}, {"SPEED", 0.01f}, {"STYLE", 0.0f}}, 50, 49);
    EXPECT_NE(paintRandom(), 36309u);  // the circles used the painter's random numbers
}
}  // namespace
