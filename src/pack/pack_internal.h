#pragma once
// The records behind the pack interface: opened archives with their directories and inflate
// checkpoints, the positional member/disk stream, the two load-area slots, and the one state
// record of the pack layer. The archive tool and the tests use them; loaders use pack.h only.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pack/pack.h"

// Member names and extra fields are held in 255-byte fields.
constexpr uint32_t PACK_MAX_NAME = 255;
constexpr uint32_t PACK_WINDOW_SIZE = 32768;
constexpr uint32_t PACK_SLOT_SIZE = 1000000;
// The largest file a slot holds: slot 1's end (1,000,000 + size) must stay a valid int32.
constexpr uint32_t PACK_MAX_FILE_SIZE = uint32_t(INT32_MAX) - PACK_SLOT_SIZE;

// A deflate block boundary at which decoding can resume.
struct InflateCheckpoint {
    uint32_t compressedOffset = 0;    // next unread compressed byte, from the member's data offset
    uint32_t uncompressedOffset = 0;  // bytes produced before this point
    uint16_t bitBuffer = 0;           // bits taken but not consumed, least significant first
    uint8_t bitCount = 0;
    uint16_t windowPosition = 0;      // write position in the 32 KiB sliding window
    std::vector<uint8_t> windowData;  // runs: u16 window offset, u16 length, bytes
};

struct PackEntry {
    std::string name;  // as stored (case and separators untouched)
    int32_t method = 0;
    uint32_t flags = 0;
    uint32_t crc = 0;
    uint64_t dataOffset = 0;  // absolute offset of the first data byte
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    std::vector<InflateCheckpoint> checkpoints;
};

// One opened archive: a file kept open for the program's life, or bytes held in memory.
struct PackArchive {
    std::string fileName;
    int fd = -1;
    std::vector<uint8_t> memory;
    uint64_t fileSize = 0;
    std::vector<PackEntry> directory;
    std::string scanError;     // where and why the scan of the local headers stopped early
    // What is wrong with the archive as a whole, in one sentence (empty when nothing is): the
    // walk stopped early, members were taken from the central directory, or the end record is
    // missing. Opening the archive reports it as a warning on the archive.
    std::string damage;
    bool hasComment = false;
    std::string commentError;  // why the checkpoint comment was ignored, for the archive tool
};

// A positional reader over one archive member or one loose disk file.
struct PackStream {
    enum Kind { CLOSED, DISK, MEMBER } kind = CLOSED;
    int fd = -1;
    const PackArchive* archive = nullptr;
    const PackEntry* entry = nullptr;
    uint32_t size = 0;
    uint32_t position = 0;
};

struct PackSlot {
    std::vector<uint8_t> bytes;  // at least 1,000,000 bytes once allocated; grows for big files
    bool taken = false;
};

struct PackLoadArea {
    PackSlot slots[2];
};

// Everything the pack layer remembers between calls.
struct PackState {
    std::vector<std::unique_ptr<PackArchive>> archives;  // in the order they were opened
    PackLoadArea area;
    int32_t lastError = PACK_OK;
    std::vector<uint8_t> inputBuffer;    // compressed bytes of the member being decoded
    std::vector<uint8_t> discardBuffer;  // output below the requested position
    std::vector<uint8_t> window;         // the rebuilt history of a checkpoint
    bool printDamage = true;             // packOpenArchive says on standard error what is damaged
};
PackState& packState();
void packSetError(int32_t code);

// Archive layer. Scans an archive held in memory (tests, fuzzing); the archive is appended to
// the list like one opened from disk.
void packOpenArchiveBytes(std::span<const uint8_t> bytes, const std::string& label = "<memory>");
// Reads up to n bytes at an absolute offset of the archive file; returns the count read.
size_t packArchiveReadAt(const PackArchive& archive, uint64_t offset, void* dest, size_t n);
// The normalised form names are compared in: "/" becomes "\", a-z become upper case.
std::string packNormaliseName(const std::string& name);
// The bytes a member can deliver at most: its uncompressed size, bounded by what its
// compressed bytes in the file could decode to.
uint32_t packEntrySize(const PackArchive& archive, const PackEntry& entry);

// Stream layer.
bool packStreamOpen(PackStream& stream, const std::string& name);
void packStreamOpenEntry(PackStream& stream, const PackArchive& archive, const PackEntry& entry);
bool packStreamSeek(PackStream& stream, uint32_t position);
size_t packStreamRead(PackStream& stream, void* dest, size_t count);
void packStreamClose(PackStream& stream);

// Decodes a deflated member from a start point (nullptr: the stream start), discarding output
// below position, until count bytes are in dest. Returns the bytes delivered; sets error (309,
// 310, 311) when fewer were.
size_t packInflateMember(const PackArchive& archive, const PackEntry& entry, const InflateCheckpoint* start,
                         uint32_t position, uint8_t* dest, size_t count, int32_t& error);
// The checkpoint a read at position resumes from: the largest uncompressed offset strictly
// below position, the earlier on ties; nullptr for the stream start.
const InflateCheckpoint* packChooseCheckpoint(const PackEntry& entry, uint32_t position);

// Loose files: maps a script name ("TEXTURES\WOOD.TEX") onto a plain file below the working
// directory, each component matched ignoring ASCII case (exact match preferred). Absolute names
// and names with a ".." component are not looked up.
bool packFindLooseFile(const std::string& name, std::string& hostPath);
