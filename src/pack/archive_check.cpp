// Checking an archive: every member decoded from its start and from each checkpoint.
#include <zlib.h>  // crc32

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "pack/archive_tool.h"

// Decodes a whole member through the stream interface. On failure bytes still holds what was
// decoded, and error says why.
bool packReadMember(const PackArchive& archive, const PackEntry& entry, std::vector<uint8_t>& bytes, int32_t& error) {
    PackStream stream;
    packStreamOpenEntry(stream, archive, entry);
    bytes.assign(stream.size, 0);
    size_t got = packStreamRead(stream, bytes.data(), bytes.size());
    error = packLastError();
    // A shortfall counts as an error even when the decoder reported none: either fewer bytes came
    // than the stream promised, or the stream is shorter than the directory entry says.
    if (error == PACK_OK && (got < bytes.size() || stream.size < entry.uncompressedSize)) error = PACK_INFLATE_TRUNCATED;
    bytes.resize(got);
    return error == PACK_OK;
}

namespace {

std::string hex32(uint32_t v) {
    // Eight digits and the closing zero fit.
    char text[12];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Decodes from one checkpoint up to the next one (or the end) and compares with the whole.
void verifyCheckpoint(const PackArchive& archive, const PackEntry& entry, const InflateCheckpoint& cp,
                      uint32_t stop, const std::vector<uint8_t>& whole, PackVerifyReport& report) {
    std::string where = entry.name + ": checkpoint at uncompressed offset " + std::to_string(cp.uncompressedOffset);
    // stop must not lie below the checkpoint's offset, or the unsigned subtraction would wrap to a
    // huge size; packVerifyArchive sees to that.
    std::vector<uint8_t> part(stop - cp.uncompressedOffset);
    int32_t error = PACK_OK;
    size_t got = packInflateMember(archive, entry, &cp, cp.uncompressedOffset, part.data(), part.size(), error);
    if (error != PACK_OK) {
        report.problems.push_back(where + ": " + packErrorText(error));
        return;
    }
    auto mismatch = std::mismatch(part.begin(), part.begin() + long(got), whole.begin() + cp.uncompressedOffset);
    // The position is given within the member: a checkpoint at 1,000 whose sixth byte differs is
    // reported as byte 1,005.
    if (mismatch.first != part.begin() + long(got))
        report.problems.push_back(where + ": differs from the whole member at byte " +
                                  std::to_string(cp.uncompressedOffset + (mismatch.first - part.begin())));
}

}  // namespace

PackVerifyReport packVerifyArchive(const PackArchive& archive) {
    PackVerifyReport report;
    for (const PackEntry& entry : archive.directory) {
        report.members++;
        std::vector<uint8_t> whole;
        int32_t error = PACK_OK;
        if (!packReadMember(archive, entry, whole, error)) {
            report.problems.push_back(entry.name + ": " + packErrorText(error));
            // Without the whole member there is nothing to compare with, so its checkpoints are
            // neither tried nor counted.
            continue;
        }
        uint32_t crc = uint32_t(crc32(0, whole.data(), uInt(whole.size())));
        // A wrong CRC does not end the work on this member, because the checkpoints are compared
        // with the decoded bytes, not with the header.
        if (crc != entry.crc)
            report.problems.push_back(entry.name + ": CRC-32 " + hex32(crc) + " where the header says " + hex32(entry.crc));
        // The comment may list checkpoints in any order, while each stretch has to end where the
        // next one starts. With 250,000 bytes and checkpoints at 100,000 and 200,000, the
        // stretches are 100,000 to 200,000 and 200,000 to 250,000, so nothing is decoded twice.
        std::vector<const InflateCheckpoint*> order;
        for (const InflateCheckpoint& cp : entry.checkpoints) order.push_back(&cp);
        std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->uncompressedOffset < b->uncompressedOffset; });
        for (size_t i = 0; i < order.size(); i++) {
            uint32_t stop = i + 1 < order.size() ? order[i + 1]->uncompressedOffset : uint32_t(whole.size());
            // Two checkpoints may share an uncompressed offset, which would leave the first an
            // empty stretch. This makes it at least one byte: for 100 and 100, stop becomes 101.
            stop = std::max(stop, std::min(uint32_t(whole.size()), order[i]->uncompressedOffset + 1));
            verifyCheckpoint(archive, entry, *order[i], stop, whole, report);
            report.checkpoints++;
        }
    }
    return report;
}

std::string packErrorText(int32_t code) {
    switch (code) {
    case PACK_OK: return "no error";
    case PACK_NOT_FOUND: return "not found";
    case PACK_NO_MEMORY_ENTRY: return "no memory for a directory entry";
    case PACK_NO_MEMORY_ARCHIVE: return "no memory for the archive";
    case PACK_NOT_OPEN: return "stream not open";
    case PACK_SEEK_BEYOND_END: return "seek beyond the end";
    case PACK_BAD_SIGNATURE: return "bad local header signature";
    case PACK_NAME_TOO_LONG: return "member name longer than " + std::to_string(PACK_MAX_NAME) + " bytes";
    case PACK_EXTRA_TOO_LONG: return "extra field longer than " + std::to_string(PACK_MAX_NAME) + " bytes";
    case PACK_INFLATE_FAILED: return "inflate failed";
    case PACK_INFLATE_TRUNCATED: return "compressed data ends early";
    case PACK_INFLATE_BAD_DATA: return "invalid compressed data";
    case PACK_BAD_METHOD: return "compression method other than stored or deflated";
    case PACK_BAD_COMMENT: return "archive comment does not start with \"ZIZ\"";
    // Other codes are taken as errno values, which packOpenArchive stores unchanged when a file
    // cannot be opened.
    default: return std::strerror(code);
    }
}
