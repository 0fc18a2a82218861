#pragma once
// Making and checking data archives: the work behind the tovexa-pack tool.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pack/pack_internal.h"

struct PackBuildOptions {
    std::vector<std::string> storeGlobs;  // members matching one of these are stored, not deflated
    uint32_t checkpointEvery = 65536;     // uncompressed bytes between inflate checkpoints; 0: none
};

// What building an archive made, for the tool's summary.
struct PackBuildReport {
    size_t members = 0;
    size_t checkpoints = 0;
    uint64_t inputBytes = 0;
    uint64_t archiveBytes = 0;
    std::vector<std::string> warnings;
};

// Raw deflate at level 9 with a checkpoint roughly every `every` bytes of output: at each one the
// compressor ends its history (a full flush), so decoding resumes there with the bit state the
// record holds and needs none of the window before it.
std::vector<uint8_t> packDeflateWithCheckpoints(std::span<const uint8_t> data, uint32_t every,
                                                std::vector<InflateCheckpoint>& checkpoints);

// Packs every regular file below dir into a ZIP archive at outPath (written whole, then renamed
// into place). Member names are the paths below dir with "\" separators. Returns false with a
// message naming the file and what went wrong.
bool packBuildArchive(const std::string& outPath, const std::string& dir, const PackBuildOptions& options,
                      PackBuildReport& report, std::string& error);

// The ZIP comment that carries the checkpoints of the given members (name, records, 0xFF each).
std::vector<uint8_t> packCheckpointComment(const std::vector<PackEntry>& entries);

// Decodes every member of an opened archive from its start and from each of its checkpoints and
// compares the bytes (and the CRC-32 of the whole). Each problem is one line naming the member.
struct PackVerifyReport {
    size_t members = 0;
    size_t checkpoints = 0;
    std::vector<std::string> problems;
};
PackVerifyReport packVerifyArchive(const PackArchive& archive);

// A member's whole content through the reader; false with the error when it could not be read.
bool packReadMember(const PackArchive& archive, const PackEntry& entry, std::vector<uint8_t>& bytes,
                    int32_t& error);

// A short English text for a pack error code ("bad local header signature").
std::string packErrorText(int32_t code);

// Checkpoints of any raw deflate stream: decodes it with zlib's Z_BLOCK mode and, at the first
// block boundary past every `every` bytes of output, records the compressed offset, the bits
// left over from the last byte taken and the 32 KiB window (one run, window position 0). Each
// record carries up to 32 KiB, so only a few fit an archive comment; the builder's flushed
// checkpoints need no window.
std::vector<InflateCheckpoint> packFindBlockCheckpoints(std::span<const uint8_t> compressed, uint32_t every);
