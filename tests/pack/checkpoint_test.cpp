// Deflated members read from the middle: resuming at checkpoints gives the same bytes as
// decoding from the start.
#include <gtest/gtest.h>

#include "pack/archive_tool.h"
#include "pack/byte_reader.h"
#include "pack_test_util.h"

namespace {

struct CheckpointTest : PackTest {
    Bytes data = sampleBytes(700000, 11);

    // Opens an archive whose one member "big.dat" holds the given deflate stream.
    PackEntry& openMember(const Bytes& compressed, const std::vector<InflateCheckpoint>& checkpoints,
                          bool throughComment) {
        ZipMember m("big.dat", data);
        m.precompressed = compressed;
        PackEntry named;
        named.name = "big.dat";
        named.checkpoints = checkpoints;
        ZipParts zip = assembleZip({m}, throughComment ? packCheckpointComment({named}) : textBytes("ZIZ"));
        packOpenArchiveBytes(zip.bytes);
        PackEntry& entry = packState().archives.back()->directory.at(0);
        if (!throughComment) entry.checkpoints = checkpoints;
        return entry;
    }

    // Reads n bytes at pos through a member stream; the bytes and the error it left.
    Bytes readAt(uint32_t pos, size_t n, int32_t* error = nullptr) {
        PackStream stream;
        EXPECT_TRUE(packStreamOpen(stream, "BIG.DAT"));
        EXPECT_TRUE(packStreamSeek(stream, pos));
        Bytes out(n);
        out.resize(packStreamRead(stream, out.data(), n));
        if (error) *error = packLastError();
        packStreamClose(stream);
        return out;
    }

    Bytes expected(uint32_t pos, size_t n) const {
        size_t end = std::min(data.size(), pos + n);
        return Bytes(data.begin() + pos, data.begin() + long(end));
    }

    // Every position from two before to two after each checkpoint reads like the whole stream.
    void expectReadsAroundCheckpoints(const PackEntry& entry) {
        for (const InflateCheckpoint& cp : entry.checkpoints)
            for (uint32_t pos = cp.uncompressedOffset - 2; pos <= cp.uncompressedOffset + 2; pos++)
                ASSERT_EQ(readAt(pos, 333), expected(pos, 333)) << "position " << pos;
    }
};

// The window of a block checkpoint moved to another write position and split into runs.
void rotateWindow(InflateCheckpoint& cp, uint16_t position) {
    ByteReader r(cp.windowData);
    uint32_t at = r.u16(), length = r.u16();
    Bytes history(PACK_WINDOW_SIZE, 0);
    std::copy(cp.windowData.begin() + 4, cp.windowData.begin() + 4 + length, history.begin() + at);
    Bytes window(PACK_WINDOW_SIZE);
    for (uint32_t i = 0; i < PACK_WINDOW_SIZE; i++) window[(position + i) % PACK_WINDOW_SIZE] = history[i];
    cp.windowData.clear();
    for (uint32_t run = 0; run < PACK_WINDOW_SIZE; run += 4096) {
        putU16(cp.windowData, run);
        putU16(cp.windowData, 4096);
        cp.windowData.insert(cp.windowData.end(), window.begin() + run, window.begin() + run + 4096);
    }
    cp.windowPosition = position;
}

TEST_F(CheckpointTest, FlushedCheckpointsFromTheCommentResumeExactly) {
    std::vector<InflateCheckpoint> cps;
    Bytes compressed = packDeflateWithCheckpoints(data, 65536, cps);
    ASSERT_GE(cps.size(), 9u);
    PackEntry& entry = openMember(compressed, cps, true);
    size_t written = 0;
    for (const InflateCheckpoint& cp : cps) written += (cp.compressedOffset & 0xFF) != 0xFF;
    EXPECT_EQ(entry.checkpoints.size(), written);
    expectReadsAroundCheckpoints(entry);
    EXPECT_EQ(readAt(0, data.size()), data);
    EXPECT_EQ(readAt(uint32_t(data.size()) - 10, 100), expected(uint32_t(data.size()) - 10, 100));
}

// Checkpoints at ordinary block boundaries carry bits of a partly used byte and the window.
TEST_F(CheckpointTest, BlockCheckpointsWithBitStateAndWindowResumeExactly) {
    Bytes compressed = rawDeflate(data, 9, 2);
    std::vector<InflateCheckpoint> cps = packFindBlockCheckpoints(compressed, 40000);
    ASSERT_GE(cps.size(), 5u);
    bool someBits = false;
    for (size_t i = 0; i < cps.size(); i++) {
        someBits |= cps[i].bitCount != 0;
        if (i % 2) rotateWindow(cps[i], uint16_t(1234 * i));
    }
    EXPECT_TRUE(someBits);
    expectReadsAroundCheckpoints(openMember(compressed, cps, false));
}

TEST_F(CheckpointTest, AWindowCheckpointSurvivesTheComment) {
    Bytes compressed = rawDeflate(data);
    std::vector<InflateCheckpoint> cps = packFindBlockCheckpoints(compressed, 300000);
    ASSERT_FALSE(cps.empty());
    cps.resize(1);
    rotateWindow(cps[0], 30000);
    PackEntry& entry = openMember(compressed, cps, true);
    ASSERT_EQ(entry.checkpoints.size(), 1u);
    EXPECT_EQ(entry.checkpoints[0].windowData, cps[0].windowData);
    expectReadsAroundCheckpoints(entry);
}

// A checkpoint at exactly the requested position has not produced that byte: the read resumes
// from the one before it. Spoiling a checkpoint shows which one a read used.
TEST_F(CheckpointTest, ReadAtACheckpointOffsetUsesThePreviousOne) {
    std::vector<InflateCheckpoint> cps;
    Bytes compressed = packDeflateWithCheckpoints(data, 65536, cps);
    PackEntry& entry = openMember(compressed, cps, false);
    EXPECT_EQ(packChooseCheckpoint(entry, 0), nullptr);
    EXPECT_EQ(packChooseCheckpoint(entry, cps[0].uncompressedOffset), nullptr);
    EXPECT_EQ(packChooseCheckpoint(entry, cps[3].uncompressedOffset), &entry.checkpoints[2]);
    EXPECT_EQ(packChooseCheckpoint(entry, cps[3].uncompressedOffset + 1), &entry.checkpoints[3]);

    entry.checkpoints[3].compressedOffset += 3;
    entry.checkpoints[3].bitCount = 5;
    uint32_t at = cps[3].uncompressedOffset;
    EXPECT_EQ(readAt(at, 1000), expected(at, 1000));
    int32_t error = PACK_OK;
    EXPECT_NE(readAt(at + 1, 1000, &error), expected(at + 1, 1000));
    EXPECT_NE(error, PACK_OK);
    for (InflateCheckpoint& cp : entry.checkpoints) cp.compressedOffset += 3;
    EXPECT_EQ(readAt(0, 5000), expected(0, 5000));  // position 0 never uses a checkpoint
}

TEST_F(CheckpointTest, EqualOffsetsPreferTheEarlierCheckpoint) {
    std::vector<InflateCheckpoint> cps;
    Bytes compressed = packDeflateWithCheckpoints(data, 65536, cps);
    InflateCheckpoint bad = cps[1];
    bad.compressedOffset += 7;
    cps.insert(cps.begin() + 2, bad);  // same uncompressed offset as cps[1], listed after it
    PackEntry& entry = openMember(compressed, cps, false);
    uint32_t at = cps[1].uncompressedOffset + 10;
    EXPECT_EQ(packChooseCheckpoint(entry, at), &entry.checkpoints[1]);
    EXPECT_EQ(readAt(at, 100), expected(at, 100));
}

TEST_F(CheckpointTest, SeekAndReadStayInsideTheMember) {
    openMember(rawDeflate(data), {}, false);
    PackStream stream;
    ASSERT_TRUE(packStreamOpen(stream, "big.dat"));
    EXPECT_TRUE(packStreamSeek(stream, uint32_t(data.size())));
    EXPECT_FALSE(packStreamSeek(stream, uint32_t(data.size()) + 1));
    EXPECT_EQ(packLastError(), PACK_SEEK_BEYOND_END);
    EXPECT_EQ(stream.position, data.size());
    uint8_t byte;
    EXPECT_EQ(packStreamRead(stream, &byte, 1), 0u);
    packStreamClose(stream);
    packStreamClose(stream);
    EXPECT_EQ(packLastError(), PACK_NOT_OPEN);
}

}  // namespace
