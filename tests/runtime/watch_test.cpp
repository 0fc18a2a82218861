// Live editing: which sources make which members, and a show reloaded from its source folder
// over and over — memory stays flat and every frame equals the frame of a fresh start at the
// same tick; a source that fails keeps the last good show and names the place.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's own count of live heap bytes (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "pack/pack.h"
#include "pack/report.h"
#include "render/gl_context.h"
#include "runtime/overlay.h"
#include "runtime/runtime.h"
#include "runtime/watch.h"
#include "sequence/sequence.h"
#include "support/gl_context.h"
#include "support/golden.h"
#include "texture/png_file.h"
#include "texture/texture.h"
#include "texture/texture_settings.h"

namespace fs = std::filesystem;

struct MemberCase {
    const char* source;
    const char* member;
};
const MemberCase kMemberCases[] = {
    {"timeline/show.txt", "scripts/script.sqp"},  {"Timeline/Other.TXT", "scripts/script.sqp"},
    {"script/20-sprites.ini", "scripts/script.ini"}, {"textures/Wood.txt", "textures/wood.tex"},
    {"models/room.scene", "models/room.3ds"},     {"pictures/nebula.png", "pictures/nebula.pic"},
    {"fx2d/Star.PNG", "fx2d/star.pic"},           {"textures/CMakeLists.txt", ""},
    {"pictures/make_pictures.py", ""},            {"show.txt", ""},
    {"pictures/sub/deep.png", ""},                {"pictures/.hidden.png", ""},
    {"script/notes.txt", ""},
};

TEST(Watch, SourcesMakeTheirMembers) {
    for (const MemberCase& c : kMemberCases) EXPECT_EQ(watchMemberOf(c.source), c.member) << c.source;
}

TEST(Watch, TimelineEventsAreFoundByLine) {
    std::string text = "timeline \"x\"\nend 9\n\nevent \"a\"\n  layer 0\n  # event in a comment\n\tevent\neventful 3\n";
    EXPECT_EQ(watchTimelineEventLines(text), (std::vector<int>{4, 7}));
}

// A timeline in parts: joined in name order; a message names the part and its own line, and
// the event places the overlay shows do too.
TEST(Watch, TimelinePartsJoinAndPlaceTheirMessages) {
    fs::path root = fs::path(TOVEXA_TEST_OUTPUT) / "watch" / "parts";
    fs::remove_all(root);
    fs::create_directories(root / "src" / "timeline");
    std::ofstream(root / "src" / "timeline" / "00-header.txt") << "timeline \"parts\"\nend 10\n";
    std::ofstream(root / "src" / "timeline" / "10-one.txt") << "event \"a\"\n  layer 1\n  start 0\n  length 2\n";
    std::ofstream(root / "src" / "timeline" / "CMakeLists.txt") << "not a part\n";
    std::vector<std::string> problems;
    ASSERT_TRUE(watchBuildMember((root / "src").string(), "scripts/script.sqp", (root / "cache").string(), problems))
        << (problems.empty() ? "" : problems[0]);
    EXPECT_TRUE(fs::exists(root / "cache" / "scripts" / "script.sqp"));
    std::ofstream(root / "src" / "timeline" / "20-two.txt") << "# two\nevent \"b\"\n  layer 2\n  start x\n";
    problems.clear();
    EXPECT_FALSE(watchBuildMember((root / "src").string(), "scripts/script.sqp", (root / "cache").string(), problems));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].rfind("timeline/20-two.txt:4:9: ", 0), 0u) << problems[0];
    WatchJoined joined = watchJoin((root / "src").string(), "scripts/script.sqp");
    std::vector<int> events = watchTimelineEventLines(joined.text);
    ASSERT_EQ(events.size(), 2u);
    std::string source;
    int line = 0;
    ASSERT_TRUE(watchJoinedPlace(joined, events[1], source, line));
    EXPECT_EQ(source + ":" + std::to_string(line), "timeline/20-two.txt:2");
}

// Symbolic link loops in the source folder, at the top and inside the folders: left out, never
// an exception that ends the show.
TEST(Watch, SymlinkLoopsInTheSourceFolderAreLeftOut) {
    fs::path src = fs::path(TOVEXA_TEST_OUTPUT) / "watch" / "loops" / "src";
    fs::remove_all(src.parent_path());
    fs::create_directories(src / "script");
    fs::create_directories(src / "models");
    std::ofstream(src / "script" / "10-a.ini") << "[3DS]\r\n";
    fs::create_symlink("99-loop.ini", src / "script" / "99-loop.ini");
    fs::create_symlink("b.scene", src / "models" / "a.scene");
    fs::create_symlink("a.scene", src / "models" / "b.scene");
    fs::create_symlink("textures", src / "textures");
    std::vector<std::string> members;
    ASSERT_NO_THROW(members = watchMembers(src.string()));
    EXPECT_EQ(members, (std::vector<std::string>{"scripts/script.ini"}));
    std::vector<std::string> problems;
    ASSERT_NO_THROW(EXPECT_TRUE(watchBuildMember(src.string(), "scripts/script.ini", (src.parent_path() / "cache").string(), problems)));
    EXPECT_TRUE(problems.empty()) << problems[0];
    EXPECT_EQ(watchListFolder(src / "models", false).size(), 0u);
}

namespace {

constexpr int kW = 200, kH = 150;

const char* kScript =
    "[MATERIALS]\n"
    "PARAM=DOT,PICTURES\\DOT.PIC,?,RGB,NORMAL,CLAMP,1,0,0\n"
    "PARAM=GLOW,TEXTURES\\GLOW.TEX,64,RGB,NORMAL,CLAMP,1,0,0\n"
    "PARAM=FEED,?,64,RGBA,NORMAL,REPEAT,1,0,0\n"
    "[SPRITES]\n"
    "PARAM=SDOT,DOT,MODULATE,0.5,0.5,8,8\n"
    "PARAM=SGLOW,GLOW,MODULATE,0.4,0.4\n"
    "PARAM=SFEED,FEED,REPLACE,0.6,0.6\n"
    "[MOVELISTS]\n"
    "PARAM=MLFEED,FEED,64,64,PICTURES\\DOT.PIC,CHROMA\n";

// Everything that carries state from frame to frame: random stipple, an explosion, a painted
// feedback picture, a generated texture.
const char* kTimeline =
    "timeline \"reload\"\nstart 0\nend 20\n"
    "event \"clear\"\n  layer 0\n  start 0\n  length 20\n"
    "  GL CLEARCOLOR R=0.1 G=0.1 B=0.2 A=1\n  GL STATE NAME=\"CLEAR\" VALUE=7\n"
    "event \"static\"\n  layer 1\n  start 0\n  length 20\n"
    "  GL STATE NAME=\"STIPPLE\" VALUE=-1\n  GL FULLSCREENPOLY R=0.5 G=0.5 B=0.5 A=1\n"
    "  GL STATE NAME=\"STIPPLE\" VALUE=0\n"
    "event \"sprites\"\n  layer 2\n  start 0\n  length 20\n"
    "  SPRITE ANIMATE NAME=\"SDOT\" X=0.35 Y=0.5 DX=0.5 DY=0.5 ROT=0\n"
    "  SPRITE EXTENDED NAME=\"SDOT\" STYLE=0 X=0 Y=0 R=0 G=0 B=0 A=0 SPEED=0\n"
    "  SPRITE EXPLODE NAME=\"SDOT\" STRENGTH=0.0003 X=0.4 Y=0.5 ROT=0.05 GX=0 GY=0.00002 XYDAMP=0.985 ROTDAMP=0.99\n"
    "  SPRITE RENDER NAME=\"SDOT\" DEPTH=0 STYLE=1 PATTERNS=1 SPEED=0 SCALING=0\n"
    "  MOVELIST RENDER2PIC NAME=\"MLFEED\" AMOUNT=2 SPEED=0.01 STYLE=0\n"
    "  MOVELIST RENDER NAME=\"MLFEED\" NAME2=\"MLFEED\" SPEED=0.004\n"
    "  SPRITE ANIMATE NAME=\"SFEED\" X=1.0 Y=0.5 DX=0.6 DY=0.6 ROT=0\n"
    "  SPRITE RENDER NAME=\"SFEED\" DEPTH=0 STYLE=0 PATTERNS=1 SPEED=0 SCALING=0\n"
    "  SPRITE ANIMATE NAME=\"SGLOW\" X=0.7 Y=0.8 DX=0.4 DY=0.4 ROT=0\n"
    "  SPRITE RENDER NAME=\"SGLOW\" DEPTH=0 STYLE=0 PATTERNS=1 SPEED=0 SCALING=0\n";

// A 3D scene over a generated terrain scattered with pebbles, whose commands change the scene's
// records for the rest of the run: a camera switch, a recoloured light, a distortion that keeps
// the undistorted shape in the object. The terrain's heights and scattering draw random numbers.
const char* kSceneScript =
    "[LODTERRAIN]\n"
    "PARAM=DUNES,32,32,1,0.8,0.6,0.3,0.5,2,1,24,24,1,0,MODULATE,MODELS\\PEBBLE.3DS\n"
    "[3DS]\n"
    "SCENENAME=MODELS\\ORB.3DS\n"
    "LODTERRAIN=DUNES\n"
    "FOG=0.1,0.1,0.2,0.5,6,30\n"
    "[OBJS]\n"
    "CURRENTOBJ=ORB\n"
    "TEXTUREMAP=GLOW\n";
const char* kOrb =
    "frames 0 600\nambient 0.2 0.2 0.2\n"
    "mesh ORB\n  sphere 1 16 10\n"
    "node ORB\n  rot 0 0 0 0 1\n  rot 600 360 0 0 1\n"
    "light KEY 4 -4 4 1 0.9 0.8\n"
    "camera NEAR 0 -14 9 0 0 0 0 40\ncamera FAR 0 -5 2 0 0 0 0 40\n";
const char* kPebble = "mesh PEBBLE\n  sphere 0.4 6 4\n";
const char* kSceneTimeline =
    "event \"scene\"\n  layer 3\n  start 0\n  length 20\n"
    "  GL STATE NAME=\"CLEAR\" VALUE=2\n"
    "  GL VIEWPORT X=80 Y=5 DX=116 DY=87\n"
    "  SCENE3D CAM NAME=\"ORB\" CNAME=\"FAR\" ZSCALE=1\n"
    "  SCENE3D LIGHT NAME=\"ORB\" LNAME=\"KEY\" R=0.3 G=1 B=0.5 SIZE=1\n"
    "  SCENE3D OBJDISTORT NAME=\"ORB\" ONAME=\"ORB\" STYLE=1 AX=0.01 AY=0.02 AZ=0.015 SX=0.4 SY=0.3 SZ=0.2\n"
    "  SCENE3D RENDER NAME=\"ORB\"\n"
    "  GL VIEWPORT X=0 Y=0 DX=0 DY=0\n";

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

size_t allocatedBytes() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

class WatchShow : public ::testing::Test {
protected:
    fs::path src, cache, before;

    void SetUp() override {
        if (!testGlContext(kW, kH)) GTEST_SKIP() << "no X display";
        renderStartState();  // as the player sets it up before the first frame
        textureSettings().maxTextureSize = 1024;
        before = fs::current_path();
        fs::path root = fs::path(TOVEXA_TEST_OUTPUT) / "watch" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
        src = root / "src";
        cache = root / "cache";
        writeText(src / "script" / "10-show.ini", kScript);
        writeText(src / "timeline" / "show.txt", kTimeline);
        writeText(src / "script" / "30-scene.ini", kSceneScript);
        writeText(src / "timeline" / "show2.txt", kSceneTimeline);
        writeText(src / "models" / "orb.scene", kOrb);
        writeText(src / "models" / "pebble.scene", kPebble);
        // Seed 0 draws from the generator's running random state, which the seeded noise after it
        // leaves set: a reload must start the generator afresh.
        writeText(src / "textures" / "glow.txt",
                  "layer 0\nnoise dst=4 step=4 seed=0 range=256 colour=1\nnoise dst=0 step=8 seed=7 range=256 colour=1\n"
                  "blend a=4 b=0 dst=4 wa=1 wb=0.5\n");
        PngImage dot{32, 32, 3, std::vector<uint8_t>(32 * 32 * 3)};
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) {
                uint8_t* p = &dot.pixels[size_t(y * 32 + x) * 3];
                p[0] = uint8_t(x * 8), p[1] = uint8_t(y * 8), p[2] = uint8_t((x ^ y) * 8);
            }
        fs::create_directories(src / "pictures");
        ASSERT_TRUE(pngWrite((src / "pictures" / "dot.png").string(), dot));
        packReset();
        runtimeUnloadShow();
        overlayState() = OverlayState{};
        ASSERT_TRUE(watchStart(src.string(), cache.string(), (root / "no-data").string()));
        ASSERT_TRUE(overlayState().message.empty()) << overlayState().message;
        watchLoadShow();
    }

    void TearDown() override {
        if (!before.empty()) fs::current_path(before);
        runtimeUnloadShow();
        packReset();
    }

    // Three frames from tick 300 on, as a show started (or reloaded) at tick 300 draws them.
    std::vector<uint8_t> framesAt300() {
        runSequence(rootSequence(), {300, 300});
        runSequence(rootSequence(), {301, 300});
        runSequence(rootSequence(), {302, 301});
        glFinish();
        return testGlReadFrame();
    }
};

// The rows of two frames that differ (for the failure message).
int differingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

}  // namespace

TEST_F(WatchShow, FiftyReloadsKeepMemoryFlatAndFramesExact) {
    std::vector<uint8_t> fresh = framesAt300();
    testOutputPng("watch/fresh.png", fresh, kW, kH);
    size_t textures = textureLiveCount();
    EXPECT_GE(textures, 3u);
    // Memory is sampled at five reloads. The GL and the C library make some caches of their own
    // once, at a moment that depends on timing (a step of about 2 MB on two cores), and a few
    // toggle back and forth; a leak grows between every pair of samples.
    const int samples[] = {5, 16, 27, 38, 50};
    std::vector<size_t> allocated;
    for (int reload = 1; reload <= 50; reload++) {
        // The script too now and then, so the scenes and the terrain are rebuilt from source.
        watchRebuild(reload % 10 == 1 ? std::vector<std::string>{"scripts/script.ini", "scripts/script.sqp"}
                                      : std::vector<std::string>{"scripts/script.sqp"});
        std::vector<uint8_t> frame = framesAt300();
        ASSERT_EQ(differingPixels(frame, fresh), 0) << "reload " << reload;
        ASSERT_EQ(textureLiveCount(), textures) << "reload " << reload;
        if (std::find(std::begin(samples), std::end(samples), reload) != std::end(samples))
            allocated.push_back(allocatedBytes());
    }
    bool grewEachTime = true;
    for (size_t i = 0; i < allocated.size(); i++) {
        std::printf("allocated after %d reloads: %zu bytes\n", samples[i], allocated[i]);
        if (i == 0) continue;
        grewEachTime = grewEachTime && allocated[i] > allocated[i - 1] + 64 * 1024;
    }
    EXPECT_FALSE(grewEachTime) << "memory grows with reloads";
}

TEST_F(WatchShow, BadNumberInTheScriptKeepsTheLastGoodShow) {
    std::vector<uint8_t> good = framesAt300();
    std::string broken = kScript;
    broken.replace(broken.find("0.5,0.5,8,8"), 3, "0.5x");
    writeText(src / "script" / "10-show.ini", broken);
    watchRebuild({"scripts/script.ini"});
    EXPECT_EQ(overlayState().message, "script/10-show.ini:6:25: \"0.5X\" is an invalid float");
    EXPECT_EQ(differingPixels(framesAt300(), good), 0) << "the last good show plays on";
    writeText(src / "script" / "10-show.ini", kScript);
    watchRebuild({"scripts/script.ini"});
    EXPECT_EQ(overlayState().message, "");
}

// A name that matches nothing is said over the picture at its place in the source text.
TEST_F(WatchShow, TimelineNameThatMatchesNothingIsShownAtItsLine) {
    std::string broken = kSceneTimeline;
    const std::string render = "RENDER NAME=\"ORB\"";
    broken.replace(broken.find(render), render.size(), "RENDER NAME=\"KNOTT\"");
    writeText(src / "timeline" / "show2.txt", broken);
    watchRebuild({"scripts/script.sqp"});
    EXPECT_EQ(overlayState().message, "timeline/show2.txt:10:18: error: SCENE3D RENDER NAME \"KNOTT\" matches no scene");
    writeText(src / "timeline" / "show2.txt", kSceneTimeline);
    watchRebuild({"scripts/script.sqp"});
    EXPECT_EQ(overlayState().message, "");
}

TEST_F(WatchShow, TimelineErrorIsPlacedAndTheShowPlaysOn) {
    std::string broken = kTimeline;
    broken.replace(broken.find("layer 2"), 7, "layer 999");
    writeText(src / "timeline" / "show.txt", broken);
    watchRebuild({"scripts/script.sqp"});
    EXPECT_EQ(overlayState().message, "timeline/show.txt:18:9: the layer must be from 0 to 255");
    EXPECT_EQ(rootSequence().events.size(), 4u) << "the loaded show stays";
    EXPECT_EQ(rootSequence().events[2].layer, 2);
    // The overlay names events by their line in the last good text.
    ASSERT_EQ(overlayState().eventPlaces.size(), 4u);
    EXPECT_EQ(overlayState().eventPlaces[2], "timeline/show.txt:17");
}

TEST_F(WatchShow, SymlinkLoopMadeWhileThePlayerPlaysChangesNothing) {
    std::vector<uint8_t> good = framesAt300();
    fs::create_symlink("99-loop.ini", src / "script" / "99-loop.ini");
    fs::create_symlink("loop.png", src / "pictures" / "loop.png");
    fs::create_symlink("newfolder", src / "newfolder");
    ASSERT_NO_THROW(watchPoll());
    ASSERT_NO_THROW(watchRebuild(watchMembers(src.string())));
    EXPECT_EQ(overlayState().message, "");
    EXPECT_EQ(differingPixels(framesAt300(), good), 0);
}

// A script problem other than a number names the section file and its own line, on standard
// error and over the picture alike.
TEST_F(WatchShow, ScriptErrorsNameTheSourceFileAndLine) {
    std::string broken = kSceneScript;
    broken.replace(broken.find("CURRENTOBJ=ORB"), 14, "CURRENTOBJ=NOPE");
    writeText(src / "script" / "30-scene.ini", broken);
    watchRebuild({"scripts/script.ini"});
    EXPECT_EQ(overlayState().message.rfind("script/30-scene.ini:8: error: CURRENTOBJ: no object", 0), 0u)
        << overlayState().message;
    bool placed = false;
    for (const ReportEntry& e : reportState().entries) placed = placed || (e.file == "script/30-scene.ini" && e.line == 8);
    EXPECT_TRUE(placed);
}
