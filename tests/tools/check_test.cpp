// The validator over the sample show and a table of broken shows, each with the messages it must
// give (file:line:col: level: text).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "check_show.h"
#include "model3ds/writer3ds.h"
#include "proctex/program_text.h"
#include "support/flex_scene.h"

namespace fs = std::filesystem;

namespace {

// Replaces whatever the file held and makes its folders first, since a stream does not create
// them. The stream is a temporary, so the text is on disk when the call returns. Empty text leaves
// an empty file, which is how the tests supply a soundtrack.
void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The script with CR LF line ends, as the reader wants it.
std::string crlf(const std::string& text) {
    // Expects bare LF ends: a line that already ends in CR LF would get a second CR. For example
    // "a\nb" grows from three characters to four.
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Keeps the order of the entries, so a comparison with an expected list also checks how the report
// is sorted.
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
    // Printed with each failure, to tell which case of the table it came from.
    const char* what;
    std::string script;    // added after kScript
    std::string commands;  // lines of the one event, from line 7
    // The complete report in its sorted order, not a selection: a message too many fails as well
    // as one too few.
    std::vector<std::string> expected;
};

}  // namespace

TEST(Check, SampleShowIsClean) {
    // An empty second value names no timeline, and the check then reads the show's own
    // scripts\script.sqp.
    CheckResult r = checkShow({TOVEXA_SHOW_DIR, ""});
    EXPECT_EQ(r.errors, 0) << ::testing::PrintToString(formatted(r));
    EXPECT_EQ(r.warnings, 0) << ::testing::PrintToString(formatted(r));
}

TEST(Check, SampleShowTextTimelineIsClean) {
    // The text timeline lies beside the show's folder, not in it. The folder's path must not end
    // in a slash, or parent_path would drop just the slash and look inside the show.
    CheckResult r = checkShow({TOVEXA_SHOW_DIR, fs::path(TOVEXA_SHOW_DIR).parent_path() / "show-timeline.txt"});
    EXPECT_EQ(r.errors + r.warnings, 0) << ::testing::PrintToString(formatted(r));
}

// The sample show is the engine's demonstration: it uses every command, value, key and operation.
TEST(Check, SampleShowUsesEverything) {
    CheckOptions options{TOVEXA_SHOW_DIR, ""};
    options.coverage = true;
    CheckResult r = checkShow(options);
    // Guards the next check: an empty list has nothing missing and would pass it without having
    // looked at anything.
    ASSERT_FALSE(r.coverage.empty());
    EXPECT_EQ(coverageMissing(r.coverage), 0u) << coverageFormat(r.coverage, true);
}

TEST(Check, BrokenShows) {
    // The first case has no mistakes and shows that the shared parts add no messages of their own.
    // The others put many mistakes into one show, so they also check that one mistake does not
    // hide the next. Columns count from 1 and point at the faulty part: in the first GL STATE line
    // NAME starts at column 12, while a missing NAME is reported at column 3, where the command
    // starts. A keyed value is reported just past the limit, 4.5124 (which rounds to 5), not at
    // its last key, 6.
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
          "scripts\\script.ini:12: error: sprite S3: texture mode \"MULTIPLY\" is none of MODULATE, REPLACE; "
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
          "t.txt:10:51: error: SPRITE MATERIAL ENV \"ADD\" is none of MODULATE, REPLACE; MODULATE is used",
          "t.txt:11:44: error: MOVELIST RENDER2PIC STYLE reaches 3; the player accepts 0 to 1 (rounded)",
          "t.txt:12:18: error: SCENE3D RENDER NAME \"CITY\" matches no scene",
          "t.txt:13:3: error: SPRITE has no action \"JUMP\" (it has RENDER, ANIMATE, COLOR1, COLOR2, STATE, EXPLODE, "
          "EXTENDED, MATERIAL)",
          "t.txt:14:3: error: unknown command kind \"LASER\" (the kinds are GL, SCENE3D, SPRITE, MOVELIST)",
          "t.txt:15:15: warning: GL VIEWPORT gives X more than once; the last one is used",
          "t.txt:16:3: error: GL STATE has no NAME, so it does nothing"}},
        {"scene sections: numbers, words, names and files",
         "[OBJS]\nCURRENTOBJ = RING\nTEXTUREMAP = STAR\n"
         "[3DS]\nSCENENAME = MODELS\\LIGHTS.3DS\nSHADOWSTRENGTH = 1.5\nFOG = 0, 0, 0, 0.5, 20, 10\nLODTERRAIN = NOWHERE\n"
         "PARSYS = SPARK, NOPE, ?, ?, 1, 0,0,0, 0,0,0, 0,0,0, 10, 30, 10, 0.2, 0.1, 0.1, 0, 1\n"
         "PARSYS = RED, STAR, 1, 1, 1, 0,0,0, 0,0,0, 0,0,0, 0, 1, 0, 0.2, 0.1, 0.1, 0, 1\n"
         "[OBJS]\nTEXTUREMAP = STAR\nCURRENTOBJ = RING\nBLENDFUNC = SRCA, ONEX\nTEXTUREMAP = STAR, MULTIPLY\n"
         "SURFACE = 1,1,1,1,1,1,1,1,1,2\nFLEX = BOX\nENVMAP = STAR, PLANAR\nSILHOUETTE = -2\nGLOSSMAP = NOPE\n"
         "CURRENTOBJ = TEAPOT\nSHADOW = 1\n"
         "[LIGHTS]\nSIZE = 2\nCURRENTLIGHT = YELLOW\nCURRENTLIGHT = RED\nTEXTUREMAP = NOPE, STAR\n"
         "[3DS]\nSCENENAME = MODELS\\GONE.3DS\nMORPH = 10\n[3DS]\nSCENENAME = MODELS\\MORPH.3DS\nMORPH = 0\n"
         "[OBJS]\nCURRENTOBJ = KNOT\nFLEX = 2000, 4, 9, 1, 1, 0, 0, -0.25, 0.08, 1, 5\n",
         "",
         {"scripts\\script.ini:9: error: [OBJS] comes before any scene (a SCENENAME line or a LODTERRAIN section); "
          "its lines change nothing",
          "scripts\\script.ini:12: warning: light RED of scene MODELS\\LIGHTS.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:12: warning: light GREEN of scene MODELS\\LIGHTS.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:12: warning: light BLUE of scene MODELS\\LIGHTS.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:12: warning: light WHITE of scene MODELS\\LIGHTS.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:13: warning: SHADOWSTRENGTH: strength 1.5 is outside 0..1 and the shadow's alpha is "
          "held there",
          "scripts\\script.ini:14: warning: FOG: the fog starts at 20 and ends at 10; it thickens from its start to "
          "its end, so the start must come first",
          "scripts\\script.ini:15: error: LODTERRAIN: no terrain is called \"NOWHERE\" (no terrain is defined before "
          "this line); the scene shows none",
          "scripts\\script.ini:16: error: PARSYS: no material is called \"NOPE\"; the last material, TARGET, is used",
          "scripts\\script.ini:16: error: PARSYS: no light of scene MODELS\\LIGHTS.3DS has \"SPARK\" in its name, so "
          "the line makes one free system, whose colours are numbers (\"?\" takes the colour of a light)",
          "scripts\\script.ini:16: error: \"?\" is an invalid float",
          "scripts\\script.ini:17: warning: PARSYS: particle count 0 makes no particles",
          "scripts\\script.ini:17: warning: PARSYS: life 1 and random life 0 do not give particles an age to fade "
          "over (the random life must not be negative and the two must add up to at least 2)",
          "scripts\\script.ini:19: error: TEXTUREMAP: no CURRENTOBJ comes before this line, so it changes no object",
          "scripts\\script.ini:21: error: BLENDFUNC: destination \"ONEX\" is none of ONE, SRCC, ONEM; the factor "
          "stays as it was",
          "scripts\\script.ini:22: error: TEXTUREMAP: texture mode \"MULTIPLY\" is none of MODULATE, REPLACE; the "
          "mode stays as it was",
          "scripts\\script.ini:23: warning: SURFACE: shininess 2 is outside 0..1 and is held there",
          "scripts\\script.ini:24: error: FLEX: mode \"BOX\" is none of BBOX, VERTEX, NONE; the line only switches "
          "the soft body off (a soft body takes 11 values)",
          "scripts\\script.ini:25: error: ENVMAP: \"PLANAR\" is not LINEAR; only the material is read",
          "scripts\\script.ini:26: warning: SILHOUETTE: width -2 draws no outline (0 is none, 1 and more draw one)",
          "scripts\\script.ini:27: error: GLOSSMAP: no material is called \"NOPE\"; the texture stays as it was",
          "scripts\\script.ini:28: error: CURRENTOBJ: no object of scene MODELS\\LIGHTS.3DS has \"TEAPOT\" in its "
          "name",
          "scripts\\script.ini:31: error: SIZE: the filter \"TEAPOT\" of the last CURRENTOBJ matches no light of "
          "scene MODELS\\LIGHTS.3DS; the LIGHTS lines after it change nothing",
          "scripts\\script.ini:32: error: CURRENTLIGHT: no light of scene MODELS\\LIGHTS.3DS has \"YELLOW\" in its "
          "name",
          "scripts\\script.ini:34: error: TEXTUREMAP: no material is called \"NOPE\"; the texture stays as it was",
          "scripts\\script.ini:36: error: 3DS file MODELS\\GONE.3DS: missing or empty file; the scene is empty",
          "scripts\\script.ini:39: warning: light WARM of scene MODELS\\MORPH.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:39: warning: light COLD of scene MODELS\\MORPH.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:40: warning: MORPH: period 0 is not positive; the shapes never change",
          "scripts\\script.ini:43: warning: FLEX: value 3 (bounce) 9 is outside 0.6 ... 1.5 at 60 frames per second: "
          "the body does not come to rest",
          // a knot of 2093 points is no soft body at all
          "scripts\\script.ini:43: warning: FLEX object KNOTA is not made flexible: its 2093 control points are more "
          "than the 162 a soft body may have (bodies of 42 to 162 points come to rest); it stays rigid"}},
        {"terrain lines and the scene commands",
         "[3DS]\nSCENENAME = MODELS\\LIGHTS.3DS\n[3DS]\nSCENENAME = MODELS\\HIERARCHY.3DS\n[LODTERRAIN]\n"
         "PARAM = VALE, 32, 32, 1, 0.5, 0.5, 0.5, 0, 2, NOPE, 10, 10, 2, 0, GLOW\n"
         "PARAM = HILL, 32, 32, 1, 0.5, 0.5, 0.5, 0, 2, 1.5, 0, 10, 2, 12, MODULATE, MODELS\\LIGHTS.3DS\n"
         "PARAM = DALE, 32, 32, 1, 0.5, 0.5, 0.5, 0, 2, 1, 10, 10, 2, 0, MODULATE, ROCKS\n",
         "  SCENE3D RENDER NAME=\"LIGHTS\"\n"
         "  SCENE3D CAM NAME=\"LIGHTS\" CNAME=\"CAMERA1\" ZSCALE=1\n"
         "  SCENE3D LIGHT NAME=\"LIGHTS\" LNAME=\"YELLOW\" R=1 G=1 B=1 SIZE=1\n"
         "  SCENE3D OBJDISTORT NAME=\"LIGHTS\" ONAME=\"TEAPOT\" STYLE=0\n"
         "  SCENE3D OBJDISTORT NAME=\"HIERARCHY\" ONAME=\"PIVOT\" STYLE=2\n"
         "  SCENE3D OBJDISTORT NAME=\"HIERARCHY\" ONAME=\"MOON\" STYLE=linear(0:0, 1:4)\n"
         "  SCENE3D LIGHT LNAME=\"RED\" R=1 G=0 B=0 SIZE=1\n"
         "  SCENE3D OBJ NAME=\"NOWHERE\" ONAME=\"X\"\n"
         "  SCENE3D RENDER NAME=\"VALE\"\n"
         "  SCENE3D OBJDISTORT NAME=\"HILL\" ONAME=\"HILL\" STYLE=1\n"
         "  SCENE3D CAM NAME=\"LIGHTS\" CNAME=\"CAMERA01\" ZSCALE=1\n"
         "  SCENE3D RENDER NAME=\"\"\n"
         "  SCENE3D LIGHT NAME=\"LIGHTS\" LNAME=\"\" R=1 G=1 B=1 SIZE=1\n",
         {// the timeline is named by its absolute path, which sorts before the script
          "t.txt:8:29: error: SCENE3D CAM CNAME \"CAMERA1\" matches no camera of its scenes (cameras are matched by "
          "their exact name)",
          "t.txt:9:31: error: SCENE3D LIGHT LNAME \"YELLOW\" matches no light of its scenes",
          "t.txt:10:36: error: SCENE3D OBJDISTORT ONAME \"TEAPOT\" matches no object of its scenes",
          "t.txt:11:39: error: SCENE3D OBJDISTORT ONAME \"PIVOT\" matches no object it can deform (dummies, "
          "terrains, morphing and soft-body objects keep the shape they are given every frame)",
          "t.txt:12:52: error: SCENE3D OBJDISTORT STYLE reaches 2.5124; the player accepts -1 to 2 (rounded)",
          "t.txt:13:3: error: SCENE3D LIGHT has no NAME, so it matches nothing",
          "t.txt:14:15: error: SCENE3D OBJ NAME \"NOWHERE\" matches no scene",
          "t.txt:15:18: error: SCENE3D RENDER NAME \"VALE\" matches only the scene of terrain VALE, which is drawn by "
          "the scenes that name the terrain with LODTERRAIN, never by RENDER",
          "t.txt:16:34: error: SCENE3D OBJDISTORT ONAME \"HILL\" matches no object it can deform (dummies, terrains, "
          "morphing and soft-body objects keep the shape they are given every frame)",
          "t.txt:18:18: error: SCENE3D RENDER NAME \"\" matches no scene (an empty name matches nothing)",
          "t.txt:19:31: error: SCENE3D LIGHT LNAME \"\" matches no light of its scenes (an empty name matches "
          "nothing)",
          "scripts\\script.ini:9: warning: light RED of scene MODELS\\LIGHTS.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:9: warning: light GREEN of scene MODELS\\LIGHTS.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:9: warning: light BLUE of scene MODELS\\LIGHTS.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:9: warning: light WHITE of scene MODELS\\LIGHTS.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:11: warning: light SUN of scene MODELS\\HIERARCHY.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:11: warning: light FILL of scene MODELS\\HIERARCHY.3DS: no TEXTUREMAP line "
          "of a LIGHTS section gives its flare's streaks and glow a texture, so they draw as untextured squares (SIZE = 0 hides the flare)",
          "scripts\\script.ini:13: error: terrain \"VALE\": no material is called \"NOPE\"; the last material, "
          "TARGET, is used",
          "scripts\\script.ini:13: error: terrain \"VALE\": value 15 \"GLOW\" is none of MODULATE, REPLACE or a .3DS "
          "file; MODULATE is used",
          "scripts\\script.ini:14: warning: terrain \"HILL\": extent 0 x 10 is not positive on both axes; the ground "
          "is flat or mirrored",
          "scripts\\script.ini:14: warning: terrain \"HILL\": scatter threshold 12 is outside 0..8; it is held there",
          "scripts\\script.ini:14: warning: terrain \"HILL\": opacity 1.5 is outside 0..1; it is held there",
          "scripts\\script.ini:15: error: terrain \"DALE\": value 16 \"ROCKS\" is no .3DS file; no objects are "
          "scattered"}},
    };
    // Each test that builds a show has a folder of its own under the test output, so tests running
    // side by side do not delete each other's files.
    const fs::path root = fs::path(TOVEXA_TEST_OUTPUT) / "check";
    for (const BrokenShow& c : cases) {
        SCOPED_TRACE(c.what);
        // More than tidying: copy_file throws when its target exists, so without this the second
        // case would stop at STAR.PIC. It also keeps files of an earlier run from satisfying a
        // name that should be missing.
        fs::remove_all(root);
        // The case's own lines follow the seven shared ones, and the whole script is converted at
        // once, so both parts get the same line ends.
        writeFile(root / "scripts" / "script.ini", crlf(kScript + c.script));
        // The timeline keeps its LF ends; only the script goes through crlf.
        writeFile(root / "t.txt", kTimelineHead + c.commands);
        // Its presence is enough: an empty soundtrack draws no message, while a missing one would
        // add an error to each case.
        writeFile(root / "quillomera.mp3", "");
        // The folder beside the show that holds its pictures and models as loose files.
        const fs::path stage = fs::path(TOVEXA_SHOW_DIR).parent_path() / "show-stage";
        // Stored under the name the shared script gives it, at the top of the show, so the STAR
        // material loads in each case.
        fs::copy_file(stage / "fx2d" / "star.pic", root / "STAR.PIC");
        fs::create_directories(root / "models");
        // The scripts write MODELS\LIGHTS.3DS while the disk has models/lights.3ds, so the
        // expected light and object messages also depend on names being found whatever their case
        // and with a backslash as separator. The files called GONE and NONE are never created,
        // because their cases expect them to be missing.
        for (const char* model : {"lights.3ds", "hierarchy.3ds", "morph.3ds"})
            fs::copy_file(stage / "models" / model, root / "models" / model);
        // The timeline is passed by its full path, so the report names it that way and sorts it by
        // that path.
        CheckResult r = checkShow({root.string(), (root / "t.txt").string()});
        std::vector<std::string> got = formatted(r);
        // Shortens the path after the report was sorted, so the order is still that of the full
        // path. Only a path at the very start of a message is replaced, and the line and column
        // after it stay.
        for (std::string& g : got) {  // the timeline is named by the path it was given
            size_t at = g.find((root / "t.txt").string());
            if (at == 0) g = "t.txt" + g.substr((root / "t.txt").string().size());
        }
        // Compares count, text and order in one go.
        EXPECT_EQ(got, c.expected);
        int errors = 0;
        // Adds 1 for each expected line that carries the error level, so the table needs no
        // separate total. The second case lists five messages, one a warning, and so expects four
        // errors. The colons keep the word error inside a message from being counted.
        for (const std::string& e : c.expected) errors += e.find(": error: ") != std::string::npos;
        EXPECT_EQ(r.errors, errors);
    }
}

TEST(Check, MissingTimelineAndSoundtrackAreErrors) {
    const fs::path root = fs::path(TOVEXA_TEST_OUTPUT) / "check-empty";
    // Starts from an empty folder, so the soundtrack, the script and the timeline are all absent
    // at once.
    fs::remove_all(root);
    fs::create_directories(root);
    CheckResult r = checkShow({root.string(), ""});
    // Three messages and no more: an absent script does not bring further complaints about names.
    // They stand in order of file name and have no line number, because each concerns a whole
    // file.
    EXPECT_EQ(formatted(r),
              (std::vector<std::string>{
                  "quillomera.mp3: error: the soundtrack is missing: the player cannot start the show",
                  "scripts\\script.ini: error: the scene script is missing or empty: the show has no materials, "
                  "sprites or scenes",
                  "scripts\\script.sqp: error: the timeline is missing or empty: the show ends at once"}));
}

// Bodies whose FLEX values were not measured to come to rest get one warning each, naming the
// value, its range and the lowest failing frame rate; values inside the ranges pass.
TEST(Check, SoftBodiesOutsideTheirRestingRanges) {
    const fs::path root = fs::path(TOVEXA_TEST_OUTPUT) / "check-flex";
    fs::remove_all(root);
    std::vector<std::string> errors;
    // CALM and WILD come from the same helper with the same second argument and differ only in
    // name and place, so a difference in the report must come from their FLEX lines. TABLE gets no
    // FLEX line and must draw no warning.
    const std::vector<uint8_t> model = compile3dsDescription(
        "mesh TABLE\n  box 4 4 1\n" + flexIcosphereMesh("CALM", 1, {-2, 0, 3}) + flexIcosphereMesh("WILD", 1, {2, 0, 3}),
        "JELLY.3DS", errors);
    // A description that did not compile would leave a broken model, and the check would then
    // report that in place of the soft bodies.
    ASSERT_TRUE(errors.empty());
    // The stream below would fail without a message if this folder did not exist.
    fs::create_directories(root / "models");
    std::ofstream(root / "models" / "jelly.3ds", std::ios::binary).write(reinterpret_cast<const char*>(model.data()),
                                                                        std::streamsize(model.size()));
    // Both FLEX lines hold the same eleven values except the first, the stiffness: 2000 lies
    // inside the range 1280 to 3000 that the warning gives, and 4000 lies above it. Each line
    // applies to the object of the CURRENTOBJ before it, so the order of these lines matters. The
    // shared script is not used, since no material is needed.
    writeFile(root / "scripts" / "script.ini",
              crlf("[3DS]\nSCENENAME = MODELS\\JELLY.3DS\n[OBJS]\nCURRENTOBJ = CALM\n"
                   "FLEX = 2000, 4, 0.9, 1, 1, 0, 0, -0.25, 0.08, 1, 5\nCURRENTOBJ = WILD\n"
                   "FLEX = 4000, 4, 0.9, 1, 1, 0, 0, -0.25, 0.08, 1, 5\n"));
    // The scene is found by the name of its model file without folder and extension.
    writeFile(root / "t.txt", std::string(kTimelineHead) + "  SCENE3D RENDER NAME=\"JELLY\"\n");
    writeFile(root / "quillomera.mp3", "");
    CheckResult r = checkShow({root.string(), (root / "t.txt").string()});
    // A single entry proves two things: WILD gets one warning, not one for each frame rate it
    // fails at, and CALM gets none.
    EXPECT_EQ(formatted(r), std::vector<std::string>{
                                "scripts\\script.ini: warning: FLEX object WILD of MODELS\\JELLY.3DS: value 1 (stiffness) "
                                "4000 per unit mass is outside 1280 ... 3000 at 15 frames per second: the body does not "
                                "come to rest"});
}

namespace {

// Returns a pointer into the result's own list, so the result must outlive it and its list must
// not change meanwhile. Group and name must both match exactly.
const CoverageItem* coverageItem(const CheckResult& r, const std::string& group, const std::string& name) {
    for (const CoverageItem& i : r.coverage)
        if (i.group == group && i.name == name) return &i;
    // Null means that the coverage does not know the item at all. An item that is known but unused
    // is found, with an empty place.
    return nullptr;
}

}  // namespace

// Coverage counts what runs: an event hidden by an earlier one on its layer and an event on a layer
// the show does not draw use nothing; values count at the ticks they run (a keyed style passes
// through every style between its keys); script keys count with their modes, and texture
// operations count in the programs that materials load.
TEST(Check, CoverageOfASmallShow) {
    const fs::path root = fs::path(TOVEXA_TEST_OUTPUT) / "check-coverage";
    fs::remove_all(root);
    // The texture is written as text, parsed and encoded here, so the check reads a real program
    // file. It uses layers 0 and 2 and leaves layer 1 out, which shows that the reported layer is
    // the number in the program and not a running count.
    GenProgram program;
    std::vector<GenTextMessage> messages;
    // An operation that did not parse would be absent from the file and look like missing coverage
    // later.
    ASSERT_TRUE(genProgramParse("layer 0\nfill dst=4 r=10\nlayer 2\ntwirl src=4 dst=4 angle=1 radius=0.5\n", program,
                                messages));
    const std::vector<uint8_t> tex = genProgramEncode(program);
    fs::create_directories(root / "textures");
    std::ofstream(root / "textures" / "swirl.tex", std::ios::binary)
        .write(reinterpret_cast<const char*>(tex.data()), std::streamsize(tex.size()));
    fs::copy_file(fs::path(TOVEXA_SHOW_DIR).parent_path() / "show-stage" / "fx2d" / "star.pic", root / "STAR.PIC");
    writeFile(root / "scripts" / "script.ini",
              crlf(std::string(kScript) + "[MATERIALS]\nPARAM = SWIRL, TEXTURES\\SWIRL.TEX, 64, RGB, MIP, REPEAT, 1, 0, 0\n"));
    // The first event runs from 0 to 2 s on layer 0. The second, from 1 to 2 s on the same layer,
    // lies wholly inside it, so SPRITE STATE never runs; MOVELIST RENDER sits on layer 20, which
    // is not drawn. The style goes from 1 to 3 and passes 2 on the way. CLEAR is 6 = 4 + 2, so it
    // sets two of the three bits and leaves bit 1 unused.
    writeFile(root / "t.txt", std::string(kTimelineHead) +
                                  "  SPRITE RENDER NAME=\"STAR\" DEPTH=0 STYLE=linear(0:1, 1:3)\n"
                                  "  GL STATE NAME=\"CLEAR\" VALUE=6\n"
                                  "event \"hidden by the first\"\n  layer 0\n  start 1\n  length 1\n"
                                  "  SPRITE STATE NAME=\"STAR\" FLIPX=1 FLIPY=1\n"
                                  "event \"not drawn\"\n  layer 20\n  start 0\n  length 2\n"
                                  "  MOVELIST RENDER NAME=\"ML\" NAME2=\"ML\" SPEED=1\n");
    writeFile(root / "quillomera.mp3", "");
    CheckOptions options{root.string(), (root / "t.txt").string()};
    // Coverage is off unless asked for, as the last check of this test confirms.
    options.coverage = true;
    CheckResult r = checkShow(options);
    // Stops on a mistake in the show itself, which would otherwise show up as confusing gaps in
    // the coverage.
    ASSERT_EQ(r.errors, 0) << ::testing::PrintToString(formatted(r));
    // Here the path stays as given, since places are compared one by one and their sorting does
    // not matter.
    const std::string timeline = (root / "t.txt").string();
    struct Expect {
        const char* group;
        const char* name;
        std::string where;  // empty: missing
    };
    const std::vector<Expect> expected = {
        {"command", "SPRITE RENDER", timeline + ":7"},
        {"value", "SPRITE RENDER STYLE=1", timeline + ":7"},
        {"value", "SPRITE RENDER STYLE=2", timeline + ":7"},
        {"value", "SPRITE RENDER STYLE=3", timeline + ":7"},
        {"value", "SPRITE RENDER STYLE=0", ""},
        {"value", "SPRITE RENDER STYLE=4", ""},
        {"value", "SPRITE RENDER DEPTH=0", timeline + ":7"},
        {"value", "SPRITE RENDER DEPTH=1", ""},
        {"value", "GL STATE CLEAR bit 2 (depth)", timeline + ":8"},
        {"value", "GL STATE CLEAR bit 4 (stencil)", timeline + ":8"},
        {"value", "GL STATE CLEAR bit 1 (colour)", ""},
        {"command", "SPRITE STATE", ""},
        {"command", "MOVELIST RENDER", ""},
        {"command", "SCENE3D CAM", ""},
        {"key", "MATERIALS PARAM", "scripts\\script.ini:2"},
        {"key value", "MATERIALS PARAM a texture program", "scripts\\script.ini:9"},
        {"key value", "MATERIALS PARAM a render target", "scripts\\script.ini:3"},
        {"key value", "SPRITES PARAM MODULATE", "scripts\\script.ini:5"},
        {"key value", "SPRITES PARAM REPLACE", ""},
        {"key value", "MOVELISTS PARAM a stamp ADD", ""},
        {"key", "OBJS FLEX", ""},
        {"operation", "fill", "TEXTURES\\SWIRL.TEX layer 0"},
        {"operation", "twirl", "TEXTURES\\SWIRL.TEX layer 2"},
        {"operation", "noise", ""},
    };
    for (const Expect& e : expected) {
        const CoverageItem* item = coverageItem(r, e.group, e.name);
        // Tells an item that is not listed from one that is listed as missing, and protects the
        // access that follows.
        ASSERT_NE(item, nullptr) << e.group << " " << e.name;
        EXPECT_EQ(item->where, e.where) << e.group << " " << e.name;
    }
    // Every command of the table is listed, and the summary counts what is missing.
    EXPECT_NE(coverageItem(r, "command", "SCENE3D OBJDISTORT"), nullptr);
    // The styles of this command start at -1, so the listed values must include the negative one.
    EXPECT_NE(coverageItem(r, "value", "SCENE3D OBJDISTORT STYLE=-1"), nullptr);
    // With true the list leaves out what is used, so a used style must not appear in it while an
    // unused command must.
    const std::string list = coverageFormat(r.coverage, true);
    EXPECT_EQ(list.find("SPRITE RENDER STYLE=1"), std::string::npos);
    EXPECT_NE(list.find("missing  command    SCENE3D CAM"), std::string::npos) << list;
    // The total is taken from the same coverage, so the check holds when commands or values are
    // added to the engine.
    EXPECT_NE(list.find(std::to_string(coverageMissing(r.coverage)) + " missing\n"), std::string::npos);
    // Without the option nothing is collected.
    EXPECT_TRUE(checkShow({root.string(), (root / "t.txt").string()}).coverage.empty());
}
