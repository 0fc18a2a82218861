// The archive scan: archives of real ZIP producers, and damaged archives.
#include <gtest/gtest.h>

#include "pack/pack_internal.h"
#include "pack_test_util.h"

namespace {

// Gives the archive reader ZIP files from real tools and ones assembled in memory, many of them
// damaged at known offsets, then checks the error the open leaves, the directory it builds and the
// bytes each load returns. Opened archives pile up in packState() and the earliest match wins, so
// tests that loop over cases call packReset() before each open. Loads run from the test's own
// folder, where no loose file can answer in place of a member. The last error has to be read
// before the next pack call replaces it.
struct ArchiveScanTest : PackTest {};

// The tree every producer packs: script names are asked for upper case with "\".
struct TreeFile {
    const char* path;
    const char* scriptName;
    Bytes bytes;
};
// Raw.bin has mixed case on disk and is the file that the "zip mixed" producer leaves stored. The
// texture is large enough to need real inflating, and the empty file tests a member of no bytes.
std::vector<TreeFile> sampleTree() {
    return {
        {"scripts/script.ini", "SCRIPTS\\SCRIPT.INI", textBytes("[MATERIALS]\r\nWOOD textures\\wood.tex\r\n")},
        {"textures/wood.tex", "TEXTURES\\WOOD.TEX", sampleBytes(300000, 1)},
        {"Data/Raw.bin", "DATA\\RAW.BIN", sampleBytes(5000, 2)},
        {"empty.txt", "EMPTY.TXT", {}},
    };
}

struct Producer {
    const char* name;
    std::string command;  // run in the tree's folder; writes ../out.zip
};

TEST_F(ArchiveScanTest, ArchivesOfInfoZipAndPythonReadByteExact) {
    const std::string script = std::string(TOVEXA_TEST_DATA) + "/pack/make_zip.py";
    // Between them these give deflated, stored and mixed members. The ones sent through cat write
    // to a pipe, where a producer cannot go back to fill in a local header, so sizes and CRC
    // follow the data in a descriptor instead.
    const Producer producers[] = {
        {"zip deflated", "zip -q -r -X -9 ../out.zip ."},
        {"zip stored", "zip -q -r -X -0 ../out.zip ."},
        {"zip mixed", "zip -q -r -X -n .bin ../out.zip ."},
        {"zip to a pipe", "zip -q -r -X - . | cat > ../out.zip"},
        {"python deflated", "/usr/bin/python3 " + script + " ../out.zip . deflated"},
        {"python mixed", "/usr/bin/python3 " + script + " ../out.zip . mixed"},
        {"python to a pipe", "/usr/bin/python3 " + script + " - . stream | cat > ../out.zip"},
        {"python zip64 to a pipe", "/usr/bin/python3 " + script + " - . stream64 | cat > ../out.zip"},
    };
    std::vector<TreeFile> tree = sampleTree();
    for (const TreeFile& f : tree) writeFile(dir + "/tree/" + f.path, f.bytes);
    for (const Producer& p : producers) {
        SCOPED_TRACE(p.name);
        // zip adds to an archive that already exists, so the previous producer's members would
        // remain without this.
        std::filesystem::remove(dir + "/out.zip");
        ASSERT_EQ(runShell("cd '" + dir + "/tree' && " + p.command), 0);
        packReset();
        packOpenArchive(dir + "/out.zip");
        ASSERT_EQ(packState().archives.size(), 1u);
        EXPECT_EQ(packLastError(), PACK_BAD_COMMENT);  // no checkpoint comment: only recorded
        size_t files = 0;
        // zip -r also writes entries for folders, whose names end in a slash; they are not files
        // of the tree.
        for (const PackEntry& e : packState().archives[0]->directory)
            if (e.name.back() != '/') files++;
        EXPECT_EQ(files, tree.size());
        ScopedChdir cd(dir);  // no loose files here
        for (const TreeFile& f : tree) {
            EXPECT_EQ(loadWhole(f.scriptName), f.bytes) << f.scriptName;
            // The open left PACK_BAD_COMMENT, so a load has to clear the old error as well as
            // succeed.
            EXPECT_EQ(packLastError(), PACK_OK) << f.scriptName;
        }
    }
}

Bytes commentOf(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Builds a 16-byte record. The low half of bits is the bit buffer and the high half the bit count,
// so 3 << 16 | 5 means three bits holding 5. The last two fields are zero and no window bytes
// follow.
Bytes checkpointRecord(uint32_t compressedOffset, uint32_t uncompressedOffset, uint32_t bits = 0) {
    Bytes r;
    putU32(r, compressedOffset);
    putU32(r, uncompressedOffset);
    putU32(r, bits);
    putU16(r, 0);
    putU16(r, 0);
    return r;
}

// The first member is deflated and the second stored, so each damage case tries both ways of
// reading.
std::vector<ZipMember> twoMembers() {
    return {{"first.txt", sampleBytes(20000, 3)}, {"second.bin", sampleBytes(3000, 4), 0}};
}

// How each damage shows: the error the open leaves and which members still read whole.
struct DamageCase {
    const char* name;
    void (*damage)(ZipParts& zip);
    int32_t openError;
    bool firstReads, secondReads;
};

// Little-endian, as ZIP fields are. Both helpers overwrite in place and never grow the buffer, so
// the whole field must already lie inside it.
void writeU16At(Bytes& b, size_t at, uint32_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }
void writeU32At(Bytes& b, size_t at, uint32_t v) { writeU16At(b, at, v & 0xFFFF); writeU16At(b, at + 2, v >> 16); }

// Offsets from a local header's start are 18 for the compressed size, 22 for the uncompressed
// size, 26 for the name length and 28 for the extra length. Lengths of 300 and 256 are above the
// limit of 255. The size 0xFFFFFFF0 is so close to the top that adding 16 to it in 32 bits wraps
// to zero.
const DamageCase kDamageCases[] = {
    {"intact", [](ZipParts&) {}, PACK_OK, true, true},
    {"truncated in the second header", [](ZipParts& z) { z.bytes.resize(z.localOffsets[1] + 17); }, PACK_OK, true, false},
    {"truncated in the first member's data", [](ZipParts& z) { z.bytes.resize(z.dataOffsets[0] + 100); }, PACK_OK,
     false, false},
    {"empty file", [](ZipParts& z) { z.bytes.clear(); }, PACK_OK, false, false},
    // The central directory still finds a member whose header lost only its signature.
    {"bad second signature", [](ZipParts& z) { z.bytes[z.localOffsets[1] + 2] = 9; }, PACK_BAD_SIGNATURE, true, true},
    {"name too long", [](ZipParts& z) { writeU16At(z.bytes, z.localOffsets[1] + 26, 300); }, PACK_NAME_TOO_LONG, true,
     false},
    {"extra too long", [](ZipParts& z) { writeU16At(z.bytes, z.localOffsets[1] + 28, 256); }, PACK_EXTRA_TOO_LONG, true,
     false},
    {"compressed size past the end", [](ZipParts& z) { writeU32At(z.bytes, z.localOffsets[0] + 18, 0xFFFFFFF0); },
     PACK_OK, true, true},
    {"uncompressed size far too big", [](ZipParts& z) { writeU32At(z.bytes, z.localOffsets[0] + 22, 0xFFFFFFF0); },
     PACK_OK, false, true},
    {"comment without ZIZ",
     [](ZipParts& z) {
         // The last five bytes are the two-byte comment length and ZIZ. Both go, so that the new
         // length agrees with the five letters of hello.
         z.bytes.resize(z.bytes.size() - 5);
         putU16(z.bytes, 5);
         z.bytes.insert(z.bytes.end(), {'h', 'e', 'l', 'l', 'o'});
     },
     PACK_BAD_COMMENT, true, true},
};

TEST_F(ArchiveScanTest, DamagedArchivesKeepWhatCanBeRead) {
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        std::vector<ZipMember> members = twoMembers();
        // A bare ZIZ is a valid comment with no checkpoints, so an intact archive opens with
        // PACK_OK and other errors come from the damage.
        ZipParts zip = assembleZip(members, textBytes("ZIZ"));
        c.damage(zip);
        packReset();
        packOpenArchiveBytes(zip.bytes);
        EXPECT_EQ(packLastError(), c.openError);
        ScopedChdir cd(dir);
        Bytes first = loadWhole("FIRST.TXT"), second = loadWhole("SECOND.BIN");
        EXPECT_EQ(first == members[0].data, c.firstReads);
        EXPECT_EQ(second == members[1].data, c.secondReads);
        // Deflate expands by at most about 1032 to 1. For 20,000 bytes the bound is 20,641,032,
        // far below the nearly 4 GB that the edited size claims.
        EXPECT_LE(first.size(), members[0].data.size() * 1032 + 1032);
    }
}

// When the walk of local headers stops early, the members it did not reach come from the central
// directory, and the archive says what is damaged and where.
TEST_F(ArchiveScanTest, AWalkStoppedEarlyFallsBackToTheCentralDirectory) {
    std::vector<ZipMember> members = {{"first.txt", sampleBytes(20000, 3)},
                                      {"second.bin", sampleBytes(3000, 4), 0},
                                      {"third.txt", sampleBytes(9000, 5)}};
    struct FallbackCase {
        const char* name;
        void (*damage)(ZipParts& zip);
        bool reads[3];
        const char* says;
    };
    // The counts show where the walk stopped. With only the first signature hit it reaches
    // nothing, and the central directory supplies all three. With the whole first header zeroed
    // the first member is lost too, leaving two. In the last case the walk already has the first
    // member, though the final 8 bytes of its data are zeroed, the second has no header, and only
    // the third is added.
    const FallbackCase cases[] = {
        {"first header zeroed", [](ZipParts& z) { std::fill_n(z.bytes.begin(), 30, 0); }, {false, true, true},
         "bad local header signature at offset 0: the archive is damaged; 2 more of its 3 members"},
        {"first signature hit", [](ZipParts& z) { z.bytes[0] = 'Q'; }, {true, true, true},
         "3 more of its 3 members were found through its central directory (3 in all)"},
        {"second name length edited", [](ZipParts& z) { writeU16At(z.bytes, z.localOffsets[1] + 26, 300); },
         {true, false, true}, "member name longer than 255 bytes at offset"},
        {"first member's data zeroed across the second header",
         [](ZipParts& z) { std::fill(z.bytes.begin() + long(z.localOffsets[1]) - 8, z.bytes.begin() + long(z.dataOffsets[1]), 0); },
         {false, false, true}, "1 more of its 3 members"},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        ZipParts zip = assembleZip(members, textBytes("ZIZ"));
        c.damage(zip);
        writeFile(dir + "/damaged.dat", zip.bytes);
        packReset();
        // Capture covers the open alone, so the comparison below proves that it prints exactly one
        // warning line.
        testing::internal::CaptureStderr();
        packOpenArchive(dir + "/damaged.dat");
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(packState().archives.size(), 1u);
        const PackArchive& archive = *packState().archives[0];
        EXPECT_NE(archive.damage.find(c.says), std::string::npos) << archive.damage;
        EXPECT_EQ(said, dir + "/damaged.dat: warning: " + archive.damage + "\n");
        ScopedChdir cd(dir);
        const char* names[3] = {"FIRST.TXT", "SECOND.BIN", "THIRD.TXT"};
        for (int k = 0; k < 3; k++) EXPECT_EQ(loadWhole(names[k]) == members[size_t(k)].data, c.reads[k]) << names[k];
    }
    // An intact archive says nothing.
    writeFile(dir + "/intact.dat", assembleZip(members, textBytes("ZIZ")).bytes);
    packReset();
    testing::internal::CaptureStderr();
    packOpenArchive(dir + "/intact.dat");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(packState().archives[0]->damage, "");
}

TEST_F(ArchiveScanTest, TruncatedDeflateReportsAndKeepsTheDecodedPart) {
    std::vector<ZipMember> members = twoMembers();
    ZipParts zip = assembleZip(members);
    // Halving the declared size makes the inflater run out of input midway, although the remaining
    // bytes are still in the archive.
    writeU32At(zip.bytes, zip.localOffsets[0] + 18, uint32_t(zip.compressed[0].size() / 2));
    packOpenArchiveBytes(zip.bytes);
    ScopedChdir cd(dir);
    PackFile f;
    packFileOpen(f, "first.txt");
    EXPECT_EQ(packLastError(), PACK_INFLATE_TRUNCATED);
    std::span<const uint8_t> got = packFileBytes(f);
    ASSERT_EQ(got.size(), members[0].data.size());  // end still reflects the directory's size
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1000, members[0].data.begin()));
    // The part that was never decoded reads as zero.
    EXPECT_EQ(got.back(), 0);
    packFileClose(f);
}

TEST_F(ArchiveScanTest, BadDataAndUnknownMethodAreReported) {
    std::vector<ZipMember> members = twoMembers();
    members[1].method = 12;  // written stored, declared bzip2
    ZipParts zip = assembleZip(members);
    // In 0xFF the first three bits announce a final block of type 3, which deflate reserves, so
    // decoding fails at the first block.
    for (size_t i = 0; i < 64; i++) zip.bytes[zip.dataOffsets[0] + i] = 0xFF;
    packOpenArchiveBytes(zip.bytes);
    ScopedChdir cd(dir);
    PackFile f;
    packFileOpen(f, "FIRST.TXT");
    EXPECT_EQ(packLastError(), PACK_INFLATE_BAD_DATA);
    packFileClose(f);
    packFileOpen(f, "SECOND.BIN");
    EXPECT_EQ(packLastError(), PACK_BAD_METHOD);
    EXPECT_EQ(f.end - f.position, 3000);
    packFileClose(f);
}

TEST_F(ArchiveScanTest, SizesDeferredToADataDescriptorComeFromTheCentralDirectory) {
    std::vector<ZipMember> members = twoMembers();
    // Flag bit 3 says that the sizes come after the data, not in the local header.
    members[0].flags = 8;
    members[1].flags = 8;
    members.push_back({"third.txt", textBytes("after two descriptors")});
    ZipParts zip = assembleZip(members, textBytes("ZIZ"));
    packOpenArchiveBytes(zip.bytes);
    EXPECT_EQ(packLastError(), PACK_OK);
    ScopedChdir cd(dir);
    for (const ZipMember& m : members) EXPECT_EQ(loadWhole(m.name), m.data) << m.name;
}

TEST_F(ArchiveScanTest, CheckpointRecordsAreBoundsChecked) {
    std::vector<ZipMember> members = twoMembers();
    // Assembled once only to learn the compressed size, which the out-of-range record below needs.
    ZipParts probe = assembleZip(members);
    uint32_t csize = uint32_t(probe.compressed[0].size());
    // After ZIZ, each member has its name, a zero byte, its records and 0xFF as the end mark. The
    // name first.TXT differs in case and must still match. An uncompressed offset of 20,000 equals
    // the member's size, so it is already out of range.
    Bytes comment = commentOf({
        textBytes("ZIZ"), textBytes("first.TXT"), {0},
        checkpointRecord(10, 100),            // kept
        checkpointRecord(10, 200),            // same compressed offset: ignored
        checkpointRecord(csize + 5, 300),     // past the compressed data: dropped
        checkpointRecord(20, 20000),          // at the uncompressed end: dropped
        checkpointRecord(30, 400, 17 << 16),  // 17 bits do not fit the bit buffer: dropped
        checkpointRecord(40, 500, 3 << 16 | 5),  // kept
        {0xFF},
        textBytes("nobody"), {0}, checkpointRecord(1, 1), {0xFF},  // no such member: read and dropped
        textBytes("second.bin"), {0}, checkpointRecord(10, 10),   // runs past the end
    });
    // Leaves 13 of the last record's 16 bytes and no end mark.
    comment.resize(comment.size() - 3);
    ZipParts zip = assembleZip(members, comment);
    packOpenArchiveBytes(zip.bytes);
    // A broken record list does not fail the open; it is noted in commentError alone.
    EXPECT_EQ(packLastError(), PACK_OK);
    const PackArchive& archive = *packState().archives[0];
    ASSERT_EQ(archive.directory[0].checkpoints.size(), 2u);
    EXPECT_EQ(archive.directory[0].checkpoints[0].uncompressedOffset, 100u);
    EXPECT_EQ(archive.directory[0].checkpoints[1].bitCount, 3);
    EXPECT_EQ(archive.directory[0].checkpoints[1].bitBuffer, 5);
    EXPECT_TRUE(archive.directory[1].checkpoints.empty());
    EXPECT_FALSE(archive.commentError.empty());
}

TEST_F(ArchiveScanTest, MissingArchiveLeavesTheListEmpty) {
    packOpenArchive(dir + "/343.dat");
    // The last error can hold a system errno value as well as a PACK_ code.
    EXPECT_EQ(packLastError(), ENOENT);
    EXPECT_TRUE(packState().archives.empty());
    packOpenArchive(dir);
    EXPECT_EQ(packLastError(), EISDIR);
    EXPECT_TRUE(packState().archives.empty());
}

TEST_F(ArchiveScanTest, EarlierArchivesAndEarlierEntriesWin) {
    ZipParts a = assembleZip({{"x.txt", textBytes("a1")}, {"X.TXT", textBytes("a2")}});
    ZipParts b = assembleZip({{"x.txt", textBytes("b1")}, {"y.txt", textBytes("b2")}});
    packOpenArchiveBytes(a.bytes);
    packOpenArchiveBytes(b.bytes);
    ScopedChdir cd(dir);
    // Three members match: a1 beats a2 by coming first in its archive, and b1 because its archive
    // was opened later.
    EXPECT_EQ(loadWhole("X.TXT"), textBytes("a1"));
    EXPECT_EQ(loadWhole("Y.TXT"), textBytes("b2"));
}

}  // namespace
