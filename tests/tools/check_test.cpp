// The validator over the sample show and a table of broken shows, each with the messages it must
// give (file:line:col: level: text).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "check_show.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The script with CR LF line ends, as the reader wants it.
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::vector<std::string> formatted(const CheckResult& r) {
    std::vector<std::string> out;
    for (const ReportEntry& e : r.entries) out.push_back(reportFormat(e));
    return out;
}

const char* kScript = R"([MATERIALS]
PARAM = STAR, STAR.PIC, ?, RGB, NORMAL, CLAMP, 1, 0, 0
PARAM = TARGET, ?, 256, RGB, NORMAL, CLAMP, 1, 0, 0
[SPRITES]
PARAM = STAR1, STAR, MODULATE, 0.4, 0.4
[MOVELISTS]
PARAM = ML, TARGET, 64, 64
)";

const char* kTimelineHead = "timeline \"t\"\nend 10\nevent \"e\"\n  layer 0\n  start 0\n  length 2\n";

struct BrokenShow {
    const char* what;
    std::string script;    // added after kScript
    std::string commands;  // lines of the one event, from line 7
    std::vector<std::string> expected;
};

}  // namespace

TEST(Check, SampleShowIsClean) {
    CheckResult r = checkShow({TOVEXA_SHOW_DIR, ""});
    EXPECT_EQ(r.errors, 0) << ::testing::PrintToString(formatted(r));
    EXPECT_EQ(r.warnings, 0) << ::testing::PrintToString(formatted(r));
}

TEST(Check, SampleShowTextTimelineIsClean) {
    CheckResult r = checkShow({TOVEXA_SHOW_DIR, fs::path(TOVEXA_SHOW_DIR).parent_path() / "show-timeline.txt"});
    EXPECT_EQ(r.errors + r.warnings, 0) << ::testing::PrintToString(formatted(r));
}

TEST(Check, BrokenShows) {
    const std::vector<BrokenShow> cases = {
        {"a clean show", "", "  SPRITE RENDER NAME=\"STAR\" STYLE=1\n", {}},
        {"unknown section, key and too few values",
         "[EXTRAS]\nFOO = 1\n[SPRITES]\nSIZE = 2\nPARAM = S2, STAR\n[3DS]\nFOG = 1, 2, 3\nAMBIENT = 1, 2\n", "",
         {"scripts\\script.ini:8: warning: no loader reads the section [EXTRAS] (the sections are MATERIALS, 3DS, "
          "LODTERRAIN, OBJS, LIGHTS, SPRITES, MOVELISTS)",
          "scripts\\script.ini:11: error: [SPRITES] has no key \"SIZE\" (it reads PARAM)",
          "scripts\\script.ini:12: error: PARAM in [SPRITES] needs at least 5 values, this line has 2; the line is "
          "not read",
          "scripts\\script.ini:14: error: FOG in [3DS] needs at least 6 values, this line has 3; the line is not read",
          "scripts\\script.ini:15: error: AMBIENT in [3DS] needs no value or at least 3 values, this line has 2; the "
          "line is not read"}},
        {"words, ranges, numbers and names in the script",
         "[MATERIALS]\nPARAM = BAD, STAR.PIC, ?, RGBX, MIP, REPEAT, 1.5, 0, 0\nPARAM = GEN, NONE.TEX, 100, RGB, MIP, "
         "REPEAT, 1, 0, 0\n[SPRITES]\nPARAM = S3, NOPE, MULTIPLY, 0.5, 0.5\nPARAM = S4, STAR, MODULATE, 0.5, HALF\n"
         "[MOVELISTS]\nPARAM = ML2, TARGET, 64, 64, 2, 0, 0, GONE.PIC, GLOW\n",
         "",
         {"scripts\\script.ini:9: error: format \"RGBX\" is none of RGBA, RGB, RGBA4, RGB4, RGBA8, RGB8; the format "
          "of the material before is used",
          "scripts\\script.ini:9: warning: material BAD: opacity 1.5 is outside 0..1 and is held there",
          "scripts\\script.ini:10: warning: texture generator: size 100x100 refused (each edge must be a power of "
          "two from 1 to 8192)",
          "scripts\\script.ini:10: error: texture program NONE.TEX: missing or empty file; the texture stays black",
          "scripts\\script.ini:12: error: sprite S3: material \"NOPE\" matches no material of the MATERIALS "
          "section; it has no texture",
          "scripts\\script.ini:12: error: sprite S3: texture mode \"MULTIPLY\" is neither MODULATE nor REPLACE; "
          "MODULATE is used",
          "scripts\\script.ini:13: error: \"HALF\" is an invalid float",
          "scripts\\script.ini:15: warning: move list ML2: colour 2 is outside 0..1; its byte wraps around",
          "scripts\\script.ini:15: error: picture GONE.PIC: missing or empty file; using a black picture",
          "scripts\\script.ini:15: error: move list ML2: blend \"GLOW\" is none of SOLID, CHROMA, TRANS, ADD; "
          "SOLID is used"}},
        {"commands, parameters, values and names in the timeline", "",
         "  GL STATE NAME=\"BLENDX\" VALUE=1\n"
         "  GL STATE NAME=\"BLENDFUNC\" VALUE=linear(0:0, 1:6)\n"
         "  SPRITE RENDER NAME=\"MOON\" STYLE=1 SPIN=2\n"
         "  SPRITE MATERIAL NAME=\"STAR\" MATERIALN=\"TARGETS\" ENV=\"ADD\"\n"
         "  MOVELIST RENDER2PIC NAME=\"ML\" AMOUNT=100 STYLE=3\n"
         "  SCENE3D RENDER NAME=\"CITY\"\n"
         "  SPRITE JUMP NAME=\"STAR\"\n"
         "  LASER FIRE\n"
         "  GL VIEWPORT X=0 X=1 Y=0 DX=10 DY=10\n"
         "  GL STATE VALUE=1\n",
         {"t.txt:7:12: error: GL STATE NAME \"BLENDX\" is none of BLEND, BLENDFUNC, ALPHA, CLEAR, STENCIL, STIPPLE; "
          "the command does nothing",
          "t.txt:8:29: error: GL STATE BLENDFUNC VALUE reaches 4.5124; the player accepts 0 to 4 (rounded)",
          "t.txt:9:17: error: SPRITE RENDER NAME \"MOON\" matches no sprite",
          "t.txt:9:37: error: SPRITE RENDER takes no parameter SPIN (it reads NAME, DEPTH, STYLE, PATTERNS, SPEED, "
          "SCALING)",
          "t.txt:10:31: error: SPRITE MATERIAL MATERIALN \"TARGETS\" matches no material (materials are matched by "
          "their exact name)",
          "t.txt:10:51: error: SPRITE MATERIAL ENV \"ADD\" is neither MODULATE nor REPLACE; MODULATE is used",
          "t.txt:11:44: error: MOVELIST RENDER2PIC STYLE reaches 3; the player accepts 0 to 1 (rounded)",
          "t.txt:12:18: error: SCENE3D RENDER NAME \"CITY\" matches no scene",
          "t.txt:13:3: error: SPRITE has no action \"JUMP\" (it has RENDER, ANIMATE, COLOR1, COLOR2, STATE, EXPLODE, "
          "EXTENDED, MATERIAL)",
          "t.txt:14:3: error: unknown command kind \"LASER\" (the kinds are GL, SCENE3D, SPRITE, MOVELIST)",
          "t.txt:15:15: warning: GL VIEWPORT gives X more than once; the last one is used",
          "t.txt:16:3: error: GL STATE has no NAME, so it does nothing"}},
    };
    const fs::path root = fs::path(TOVEXA_TEST_OUTPUT) / "check";
    for (const BrokenShow& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        writeFile(root / "scripts" / "script.ini", crlf(kScript + c.script));
        writeFile(root / "t.txt", kTimelineHead + c.commands);
        writeFile(root / "quillomera.mp3", "");
        fs::copy_file(fs::path(TOVEXA_SHOW_DIR).parent_path() / "show-stage" / "fx2d" / "star.pic", root / "STAR.PIC");
        CheckResult r = checkShow({root.string(), (root / "t.txt").string()});
        std::vector<std::string> got = formatted(r);
        for (std::string& g : got) {  // the timeline is named by the path it was given
            size_t at = g.find((root / "t.txt").string());
            if (at == 0) g = "t.txt" + g.substr((root / "t.txt").string().size());
        }
        EXPECT_EQ(got, c.expected);
        int errors = 0;
        for (const std::string& e : c.expected) errors += e.find(": error: ") != std::string::npos;
        EXPECT_EQ(r.errors, errors);
    }
}

TEST(Check, MissingTimelineAndSoundtrackAreErrors) {
    const fs::path root = fs::path(TOVEXA_TEST_OUTPUT) / "check-empty";
    fs::remove_all(root);
    fs::create_directories(root);
    CheckResult r = checkShow({root.string(), ""});
    EXPECT_EQ(formatted(r),
              (std::vector<std::string>{
                  "quillomera.mp3: error: the soundtrack is missing: the player cannot start the show",
                  "scripts\\script.ini: error: the scene script is missing or empty: the show has no materials, "
                  "sprites or scenes",
                  "scripts\\script.sqp: error: the timeline is missing or empty: the show ends at once"}));
}
