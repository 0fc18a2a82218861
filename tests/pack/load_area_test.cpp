// The load area: slots, sequential and line reading, and loose files found on disk.
#include <gtest/gtest.h>

#include "pack/pack_internal.h"
#include "pack_test_util.h"

namespace {

// Exercises opening, reading, seeking and closing through PackFile handles, whose position and end
// are offsets into one shared area rather than into the file. The tests write their inputs below
// the fixture's scratch folder and make it the working directory, since loose names are looked up
// from there. A close gives the slot back, so the order of opens and closes decides where a file
// lands. PackTest resets the pack layer around each test, so a handle left open does not reach the
// next one.
struct LoadAreaTest : PackTest {};

TEST_F(LoadAreaTest, NestedOpenUsesSlotOneAndKeepsTheFirstFile) {
    ScopedChdir cd(dir);
    writeText("a.txt", "first file");
    writeText("b.txt", "second");
    PackFile a, b;
    packFileOpen(a, "A.TXT");
    EXPECT_EQ(a.position, 0);
    EXPECT_EQ(a.end, 10);
    packFileOpen(b, "B.TXT");
    // Positions are area offsets, so a file in the second slot starts at that slot's base and its
    // 6 bytes end at base + 6.
    EXPECT_EQ(b.position, PACK_SLOT1_BASE);
    EXPECT_EQ(b.end, PACK_SLOT1_BASE + 6);
    char text[6];
    packFileRead(b, text, 6);
    EXPECT_EQ(std::string(text, 6), "second");
    packFileClose(b);
    char first[10];
    // Reading the first file only now, after the second was loaded and closed, shows that neither
    // step touched its bytes.
    packFileRead(a, first, 10);
    EXPECT_EQ(std::string(first, 10), "first file");
    packFileClose(a);
    // Both slots free again: the next open goes to slot 0.
    packFileOpen(b, "b.txt");
    EXPECT_EQ(b.position, 0);
    packFileClose(b);
}

TEST_F(LoadAreaTest, MissingFileLoadsEmpty) {
    ScopedChdir cd(dir);
    PackFile f;
    packFileOpen(f, "NOT\\THERE.BIN");
    // A failed open still leaves a usable handle: position equals end, so loops that run to the
    // end stop at once, and the reason is in packLastError. Closing such a handle is allowed.
    EXPECT_EQ(f.position, f.end);
    EXPECT_EQ(packLastError(), PACK_NOT_FOUND);
    EXPECT_TRUE(packFileBytes(f).empty());
    packFileClose(f);
}

// A file larger than a slot gets room of its own: the second slot's file stays intact and the
// first file's bytes beyond 1,000,000 are still its own.
TEST_F(LoadAreaTest, BigFileDoesNotOverwriteTheOtherSlot) {
    ScopedChdir cd(dir);
    // Different seeds give the two files different contents, so bytes of one showing up in the
    // other fail the comparison.
    Bytes big = sampleBytes(2500000, 7), small = sampleBytes(1000, 8);
    writeFile("big.bin", big);
    writeFile("small.bin", small);
    PackFile a, b;
    packFileOpen(a, "small.bin");
    packFileOpen(b, "big.bin");
    // Only the length is checked, because where an oversized file is placed is not part of what
    // this test fixes.
    EXPECT_EQ(b.end - b.position, int32_t(big.size()));
    std::span<const uint8_t> bigBytes = packFileBytes(b);
    EXPECT_TRUE(std::equal(bigBytes.begin(), bigBytes.end(), big.begin(), big.end()));
    std::span<const uint8_t> smallBytes = packFileBytes(a);
    EXPECT_TRUE(std::equal(smallBytes.begin(), smallBytes.end(), small.begin(), small.end()));
    packFileClose(b);
    packFileClose(a);

    // The same check in the other order, with the big file opened first. The first slot starts at
    // 0, so area position 2000000 is also the offset in the file.
    packFileOpen(a, "big.bin");
    packFileOpen(b, "small.bin");
    packFileSeek(a, 2000000);
    uint8_t piece[16];
    packFileRead(a, piece, 16);
    EXPECT_TRUE(std::equal(piece, piece + 16, big.begin() + 2000000));
    packFileRead(b, piece, 16);
    EXPECT_TRUE(std::equal(piece, piece + 16, small.begin()));
}

TEST_F(LoadAreaTest, ReadPastEndDeliversZeros) {
    ScopedChdir cd(dir);
    // The long file leaves 'x' bytes in the slot, so a read that ran past the short file's end
    // would return them instead of zeros.
    writeText("long.txt", std::string(5000, 'x'));
    writeText("short.txt", "abc");
    PackFile f;
    packFileOpen(f, "long.txt");
    packFileClose(f);
    packFileOpen(f, "short.txt");  // the slot still holds the longer file's bytes
    uint8_t out[8];
    // The nonzero fill proves that the read itself writes the zeros and does not just leave the
    // tail of the buffer alone.
    std::memset(out, 0x55, sizeof out);
    packFileRead(f, out, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "abc");
    for (int i = 3; i < 8; i++) EXPECT_EQ(out[i], 0) << i;
    EXPECT_EQ(f.position, 8);  // the position advances by the request, as loaders expect
    // Positions outside the slot altogether read as zero too.
    packFileSeek(f, -100);
    packFileRead(f, out, 8);
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], 0) << i;
    // Seeks are absolute. Adding the 8 requested bytes to INT32_MAX - 4 would overflow by 4, so
    // the position must stop at INT32_MAX.
    packFileSeek(f, INT32_MAX - 4);
    packFileRead(f, out, 8);
    EXPECT_EQ(f.position, INT32_MAX);
}

// One text and the lines that repeated reads must deliver until the position reaches the end.
struct LineCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST_F(LoadAreaTest, LineReading) {
    const std::string s255(255, 'a'), s300(300, 'b');
    // One call returns at most 255 characters. After exactly 255 the line break is still unread,
    // so the next call returns an empty line; 300 characters come as 255 and then 45, whose call
    // also takes the line break.
    const LineCase cases[] = {
        {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
        {"no final cr", "one\r\nlast", {"one", "last"}},
        {"bare lf stays in the line", "a\nb\r\nc", {"a\nb", "c"}},
        {"255 then crlf", s255 + "\r\nx", {s255, "", "x"}},
        {"300 in pieces", s300 + "\r\n", {s300.substr(0, 255), s300.substr(255)}},
        {"lone cr at end", "x\r", {"x"}},
        {"empty lines", "\r\n\r\nz", {"", "", "z"}},
    };
    ScopedChdir cd(dir);
    for (const LineCase& c : cases) {
        writeText("t.txt", c.text);
        PackFile f;
        packFileOpen(f, "t.txt");
        std::vector<std::string> got;
        std::string line;
        // The guard ends the loop after 100 lines, so a reader that stops advancing fails the
        // comparison instead of hanging the test.
        for (int guard = 0; f.position < f.end && guard < 100; guard++) {
            packFileReadLine(f, line);
            got.push_back(line);
        }
        EXPECT_EQ(got, c.lines) << c.name;
        EXPECT_EQ(f.position, f.end) << c.name;
        // The string still holds the last line here, so a read at the end has to clear it.
        packFileReadLine(f, line);
        EXPECT_EQ(line, "") << c.name;
        packFileClose(f);
    }
}

TEST_F(LoadAreaTest, LooseFileNamesMatchIgnoringCase) {
    ScopedChdir cd(dir);
    writeText("Scripts/Script.ini", "mixed");
    // These three names differ only in case, so the test needs a file system that keeps them
    // apart.
    writeText("textures/wood.tex", "lower");
    writeText("textures/WOOD.TEX", "upper");
    writeText("textures/Wood.Tex", "capitalised");
    // This file sits inside the working folder, so the name that goes through SCRIPTS and back up
    // would reach it if dot-dot parts were followed.
    writeText("outside.txt", "outside");
    std::filesystem::create_directories("data");
    struct NameCase {
        const char* name;
        const char* content;  // nullptr: not found on disk
    };
    const NameCase cases[] = {
        {"SCRIPTS\\SCRIPT.INI", "mixed"},
        {"scripts/script.ini", "mixed"},
        {"textures\\WOOD.TEX", "upper"},      // exact match preferred
        {"TEXTURES\\wood.tex", "lower"},
        {"TEXTURES\\WOOD.tex", "upper"},  // else the first in byte order: "WOOD.TEX" < "Wood.Tex"
        {".\\SCRIPTS\\\\SCRIPT.INI", "mixed"},
        {"SCRIPTS\\..\\OUTSIDE.TXT", nullptr},
        {"..\\OUTSIDE.TXT", nullptr},
        {"/etc/passwd", nullptr},
        {"\\etc\\passwd", nullptr},
        {"C:\\OUTSIDE.TXT", nullptr},
        {"SCRIPTS", nullptr},  // a directory is not a file
        {"DATA", nullptr},
        {"", nullptr},
    };
    for (const NameCase& c : cases) {
        std::string path;
        bool found = packFindLooseFile(c.name, path);
        EXPECT_EQ(found, c.content != nullptr) << c.name;
        // The content tells which of the similar names was picked. Testing it for null also keeps
        // a null pointer from being turned into a string.
        if (found && c.content) {
            EXPECT_EQ(readFile(path), textBytes(c.content)) << c.name;
        }
    }
}

TEST_F(LoadAreaTest, LooseFileOverridesArchiveMember) {
    ZipParts zip = assembleZip({{"SCRIPTS/SCRIPT.INI", textBytes("from archive")}, {"other.txt", textBytes("only")}});
    packOpenArchiveBytes(zip.bytes);
    ScopedChdir cd(dir);
    // No loose file exists yet, so the archive answers, and its member is found despite the other
    // case and the backslash.
    EXPECT_EQ(loadWhole("scripts\\script.ini"), textBytes("from archive"));
    // Created after the first load, so the next load must look at the disk again and not reuse the
    // earlier result.
    writeText("scripts/Script.INI", "loose");
    EXPECT_EQ(loadWhole("SCRIPTS\\SCRIPT.INI"), textBytes("loose"));
    EXPECT_EQ(loadWhole("OTHER.TXT"), textBytes("only"));
    // A name that leaves the folder is still looked up in the archive.
    writeText("../other.txt", "escaped");
    // The file one folder up exists, so the empty result shows that the name was not followed on
    // disk. The archive's other.txt does not match it either.
    EXPECT_EQ(loadWhole("..\\other.txt"), Bytes{});
    EXPECT_EQ(packLastError(), PACK_NOT_FOUND);
}

TEST_F(LoadAreaTest, ReleaseFreesTheSlots) {
    ScopedChdir cd(dir);
    writeText("a.txt", "abc");
    PackFile f;
    packFileOpen(f, "a.txt");
    // The handle is still open and keeps its old position, so later calls on it must notice that
    // the area is gone.
    packReleaseLoadArea();
    EXPECT_TRUE(packFileBytes(f).empty());
    // Starting from nonzero bytes, the combined value is 0 only if the read cleared all three.
    uint8_t out[3] = {1, 2, 3};
    packFileRead(f, out, 3);
    EXPECT_EQ(out[0] | out[1] | out[2], 0);
}

}  // namespace
