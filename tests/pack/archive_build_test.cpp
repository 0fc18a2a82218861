// The archive builder and the tovexa-pack tool: archives that standard tools and the player read.
#include <gtest/gtest.h>

#include <algorithm>

#include "pack/archive_tool.h"
#include "pack_test_util.h"

namespace {

// Packs a small staged folder into 343.dat and reads it back through the player's loader, unzip,
// Python's zipfile and the command-line tool. A test fills the stage folder, builds, then opens
// the archive, which joins the shared packState() list where its directory, checkpoints and bytes
// are checked. Damage is made on a copy of the finished bytes. The tool runs as its own process,
// so it shares files with the test but not packState().
struct ArchiveBuildTest : PackTest {
    // The staged tree of a small show.
    void writeTree() {
        writeText(dir + "/stage/scripts/script.ini", "[MATERIALS]\r\nWOOD textures\\Wood.tex\r\n");
        writeFile(dir + "/stage/textures/Wood.tex", sampleBytes(400000, 21));
        writeFile(dir + "/stage/music/theme.mp3", sampleBytes(20000, 22));
        writeFile(dir + "/stage/a/b/c/deep.bin", sampleBytes(100, 23));
        writeFile(dir + "/stage/empty.txt", {});
    }
    // The archive goes beside the stage folder, not into it, so it cannot pack itself. A failure
    // is recorded here with the builder's message, but only the caller's ASSERT_TRUE stops the
    // test.
    bool build(const PackBuildOptions& options, PackBuildReport& report) {
        std::string error;
        bool ok = packBuildArchive(dir + "/343.dat", dir + "/stage", options, report, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // Runs the tool with arguments; its exit status, standard output in out, errors in err.
    int tool(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
        std::string command = std::string(TOVEXA_BIN_DIR) + "/tovexa-pack " + args + " >'" + dir + "/out.txt' 2>'" + dir +
                              "/err.txt'";
        int status = runShell(command);
        Bytes o = readFile(dir + "/out.txt"), e = readFile(dir + "/err.txt");
        if (out) *out = std::string(o.begin(), o.end());
        if (err) *err = std::string(e.begin(), e.end());
        // The wait status has to be unpacked to get the exit code. A tool killed by a signal gives
        // -1, which matches no expected 0 or 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    bool haveTool() { return std::filesystem::exists(std::string(TOVEXA_BIN_DIR) + "/tovexa-pack"); }
};

TEST_F(ArchiveBuildTest, BuiltArchiveReadsInThePlayerAndInStandardTools) {
    writeTree();
    PackBuildOptions options;
    // The staged file is theme.mp3, so it is stored only if patterns ignore case.
    options.storeGlobs = {"*.MP3"};
    PackBuildReport report;
    ASSERT_TRUE(build(options, report));
    EXPECT_EQ(report.members, 5u);
    EXPECT_EQ(runShell("unzip -tqq '" + dir + "/343.dat' >/dev/null 2>&1"), 0);
    EXPECT_EQ(runShell("/usr/bin/python3 -c \"import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).testzip() is not "
                       "None)\" '" + dir + "/343.dat'"),
              0);

    packOpenArchive(dir + "/343.dat");
    EXPECT_EQ(packLastError(), PACK_OK);
    const PackArchive& archive = *packState().archives.at(0);
    std::vector<std::string> names;
    for (const PackEntry& e : archive.directory) names.push_back(e.name);
    // Names come out sorted, with backslashes. The indexes below rest on this order: 2 is the
    // music file, 4 the texture.
    EXPECT_EQ(names, (std::vector<std::string>{"a\\b\\c\\deep.bin", "empty.txt", "music\\theme.mp3",
                                               "scripts\\script.ini", "textures\\Wood.tex"}));
    EXPECT_EQ(archive.directory[2].method, 0);
    EXPECT_EQ(archive.directory[4].method, 8);
    // 400,000 bytes hold six multiples of the default 65,536. Five are enough, since a record
    // whose compressed offset has the low byte 0xFF would read as the end mark and is left out of
    // the comment.
    EXPECT_GE(archive.directory[4].checkpoints.size(), 5u);
    EXPECT_TRUE(packVerifyArchive(archive).problems.empty());

    ScopedChdir cd(dir);  // no loose files of these names here
    EXPECT_EQ(loadWhole("TEXTURES\\WOOD.TEX"), readFile("stage/textures/Wood.tex"));
    EXPECT_EQ(loadWhole("SCRIPTS\\SCRIPT.INI"), readFile("stage/scripts/script.ini"));
    EXPECT_EQ(loadWhole("A\\B\\C\\DEEP.BIN"), readFile("stage/a/b/c/deep.bin"));
    EXPECT_EQ(loadWhole("MUSIC\\THEME.MP3"), readFile("stage/music/theme.mp3"));
}

// A staged file may be a link to a file elsewhere: it is stored under the link's own path in the
// tree, so member names never climb out of the archive with "..".
TEST_F(ArchiveBuildTest, LinksAreStoredUnderTheirOwnPath) {
    writeTree();
    writeText(dir + "/outside/secret.txt", "from outside the staged folder");
    std::filesystem::create_directories(dir + "/stage/links");
    std::filesystem::create_symlink(dir + "/outside/secret.txt", dir + "/stage/links/absolute.txt");
    // A relative link is resolved from its own folder: two steps up from stage/links is dir, so
    // both text links reach the same file.
    std::filesystem::create_symlink("../../outside/secret.txt", dir + "/stage/links/relative.txt");
    std::filesystem::create_symlink("../textures/Wood.tex", dir + "/stage/links/wood.tex");
    PackBuildReport report;
    ASSERT_TRUE(build(PackBuildOptions{}, report));
    packOpenArchive(dir + "/343.dat");
    ASSERT_EQ(packState().archives.size(), 1u);
    std::vector<std::string> names;
    for (const PackEntry& e : packState().archives[0]->directory) {
        names.push_back(e.name);
        EXPECT_EQ(e.name.find(".."), std::string::npos) << e.name;
    }
    for (const char* name : {"links\\absolute.txt", "links\\relative.txt", "links\\wood.tex"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    ScopedChdir cd(dir);
    EXPECT_EQ(loadWhole("LINKS\\RELATIVE.TXT"), textBytes("from outside the staged folder"));
    EXPECT_EQ(loadWhole("LINKS\\WOOD.TEX"), readFile(dir + "/stage/textures/Wood.tex"));
}

TEST_F(ArchiveBuildTest, CheckpointsBeyondTheCommentLimitAreThinned) {
    writeFile(dir + "/stage/big.bin", sampleBytes(600000, 24));
    PackBuildOptions options;
    options.checkpointEvery = 64;  // about 9,400 records: far more than 65,535 bytes
    PackBuildReport report;
    ASSERT_TRUE(build(options, report));
    ASSERT_EQ(report.warnings.size(), 1u);
    // A record without a window takes 16 bytes, so 9,375 of them need 150,000, while the comment
    // has room for about 4,000. More than 1,000 must survive: the list is thinned, not dropped.
    EXPECT_GT(report.checkpoints, 1000u);
    packOpenArchive(dir + "/343.dat");
    const PackArchive& archive = *packState().archives.at(0);
    EXPECT_EQ(archive.directory[0].checkpoints.size(), report.checkpoints);
    EXPECT_TRUE(packVerifyArchive(archive).problems.empty());
}

TEST_F(ArchiveBuildTest, VerifyFindsASpoiledCheckpoint) {
    writeFile(dir + "/stage/big.bin", sampleBytes(300000, 25));
    PackBuildReport report;
    ASSERT_TRUE(build(PackBuildOptions{}, report));
    Bytes bytes = readFile(dir + "/343.dat");
    packOpenArchiveBytes(bytes);
    const PackEntry& entry = packState().archives[0]->directory[0];
    ASSERT_GE(entry.checkpoints.size(), 2u);
    // The first record follows "ZIZ" and the name; spoil its compressed offset.
    size_t comment = bytes.size() - packCheckpointComment({entry}).size();
    // The comment ends the file, so its rebuilt length gives its start. ZIZ takes three bytes,
    // big.bin seven and the zero after it one, which puts the low byte of the first compressed
    // offset at comment + 11.
    bytes[comment + 3 + entry.name.size() + 1] ^= 0x01;
    // Without the reset, archives[0] would still be the unspoiled archive. The reference entry
    // points into the list emptied here and must not be used afterwards.
    packReset();
    packOpenArchiveBytes(bytes);
    PackVerifyReport verify = packVerifyArchive(*packState().archives[0]);
    ASSERT_EQ(verify.problems.size(), 1u);
    EXPECT_NE(verify.problems[0].find("big.bin: checkpoint at uncompressed offset 65536"), std::string::npos)
        << verify.problems[0];
}

TEST_F(ArchiveBuildTest, ToolCommandsAndTheirErrors) {
    if (!haveTool()) GTEST_SKIP() << "tovexa-pack is not built";
    writeTree();
    std::string out, err;
    ASSERT_EQ(tool("build '" + dir + "/343.dat' '" + dir + "/stage' --store '*.mp3' --checkpoint-every 100000", &out, &err),
              0) << err;
    EXPECT_EQ(tool("list '" + dir + "/343.dat'", &out), 0);
    EXPECT_NE(out.find("stored"), std::string::npos) << out;
    EXPECT_NE(out.find("textures\\Wood.tex"), std::string::npos) << out;
    EXPECT_EQ(tool("cat '" + dir + "/343.dat' 'SCRIPTS\\SCRIPT.INI'", &out), 0);
    EXPECT_EQ(textBytes(out), readFile(dir + "/stage/scripts/script.ini"));
    EXPECT_EQ(tool("verify '" + dir + "/343.dat'", &out), 0);
    // Only the texture is larger than 100,000 bytes. Its checkpoints fall at 100,000, 200,000 and
    // 300,000; the next multiple is its end, where nothing is left to resume.
    EXPECT_NE(out.find("5 members, 3 checkpoints verified"), std::string::npos) << out;

    EXPECT_EQ(tool("cat '" + dir + "/343.dat' NOPE.TXT", nullptr, &err), 1);
    EXPECT_NE(err.find("343.dat: no member NOPE.TXT"), std::string::npos) << err;
    EXPECT_EQ(tool("list '" + dir + "/missing.dat'", nullptr, &err), 1);
    EXPECT_NE(err.find("missing.dat: No such file or directory"), std::string::npos) << err;
    EXPECT_NE(tool("build '" + dir + "/x.dat' '" + dir + "/no-such-folder'"), 0);
    EXPECT_NE(tool("frobnicate"), 0);
    EXPECT_EQ(tool("--help", &out), 0);

    // A damaged archive: the second member's local header loses its signature.
    Bytes bytes = readFile(dir + "/343.dat");
    packOpenArchiveBytes(bytes);
    const PackEntry& second = packState().archives[0]->directory[1];
    // A local header is 30 fixed bytes and the name, here with no extra field, so stepping back
    // over both reaches the P of the signature. For empty.txt that is 39 bytes before its data.
    bytes[second.dataOffset - 30 - second.name.size()] = 'X';
    writeFile(dir + "/bad.dat", bytes);
    EXPECT_EQ(tool("verify '" + dir + "/bad.dat'", nullptr, &err), 1);
    EXPECT_NE(err.find("bad.dat: bad local header signature at offset"), std::string::npos) << err;
    EXPECT_EQ(tool("list '" + dir + "/bad.dat'", &out, &err), 1);

    // Nothing to verify is no success: an empty file, and archives cut before or inside the
    // central directory.
    const uint8_t centralSignature[4] = {'P', 'K', 1, 2};
    // The damage above changed one byte and no lengths, so offsets found here also hold for the
    // intact 343.dat that the loop cuts.
    const size_t central = size_t(std::search(bytes.begin(), bytes.end(), centralSignature, centralSignature + 4) - bytes.begin());
    ASSERT_LT(central, bytes.size());
    // The cuts leave an empty file, then end after the second local header, just before the
    // central directory, and inside it, as five records of at least 46 bytes reach past 60.
    const size_t cuts[] = {0, size_t(second.dataOffset), central, central + 60};
    for (size_t cut : cuts) {
        Bytes whole = readFile(dir + "/343.dat");
        whole.resize(cut);
        writeFile(dir + "/cut.dat", whole);
        EXPECT_EQ(tool("verify '" + dir + "/cut.dat'", &out, &err), 1) << "cut at " << cut << ": " << out;
        EXPECT_NE(err.find("cut.dat: "), std::string::npos) << err;
        EXPECT_NE(err.find("the archive is damaged"), std::string::npos) << err;
        EXPECT_EQ(out.find("verified"), std::string::npos) << out;
    }
}

}  // namespace
