// Inflate checkpoints found in an existing deflate stream at its block boundaries.
#include <zlib.h>  // inflate with Z_BLOCK, inflateGetDictionary

#include "pack/archive_tool.h"

// Decodes the stream once with zlib, which under Z_BLOCK stops at each block boundary, and turns
// suitable boundaries into resume points. The decoded bytes are overwritten on each pass; only
// zlib's running totals, leftover bit count and history go into a record. The boundary after the
// last block is skipped, and damage ends the scan with the checkpoints found so far.
std::vector<InflateCheckpoint> packFindBlockCheckpoints(std::span<const uint8_t> compressed, uint32_t every) {
    std::vector<InflateCheckpoint> checkpoints;
    z_stream zs{};
    if (every == 0 || inflateInit2(&zs, -15) != Z_OK) return checkpoints;
    std::vector<uint8_t> out(65536), window(PACK_WINDOW_SIZE);
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = uInt(compressed.size());
    uint64_t next = every;
    for (;;) {
        zs.next_out = out.data();
        zs.avail_out = uInt(out.size());
        int ret = inflate(&zs, Z_BLOCK);
        if (ret != Z_OK) break;  // the end of the stream, or damage
        bool boundary = (zs.data_type & 128) && !(zs.data_type & 64);
        if (!boundary || zs.total_out < next) continue;
        InflateCheckpoint cp;
        cp.compressedOffset = uint32_t(zs.total_in);
        cp.uncompressedOffset = uint32_t(zs.total_out);
        cp.bitCount = uint8_t(zs.data_type & 7);
        // Deflate uses up a byte from its low bit, so the unused bits are the top ones: with
        // bitCount 3, byte 0xB5 gives 0xB5 >> 5 = 5.
        if (cp.bitCount) cp.bitBuffer = uint16_t(compressed[zs.total_in - 1] >> (8 - cp.bitCount));
        uInt length = 0;
        inflateGetDictionary(&zs, window.data(), &length);
        uint16_t at = uint16_t(PACK_WINDOW_SIZE - length);  // history ends where the window ends
        cp.windowData = {uint8_t(at), uint8_t(at >> 8), uint8_t(length), uint8_t(length >> 8)};
        cp.windowData.insert(cp.windowData.end(), window.begin(), window.begin() + length);
        checkpoints.push_back(std::move(cp));
        while (next <= zs.total_out) next += every;
    }
    inflateEnd(&zs);
    return checkpoints;
}
