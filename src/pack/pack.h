#pragma once
// The pack layer: the data archive "343.dat", loose files that override its members, and the
// two-slot load area through which every loader reads a whole file.
#include <cstdint>
#include <span>
#include <string>

// Last-error codes of the pack layer (0 = none; other positive values are errno codes).
enum PackErrorCode : int32_t {
    PACK_OK = 0,
    PACK_NOT_FOUND = 2,
    PACK_NO_MEMORY_ENTRY = 301,
    PACK_NO_MEMORY_ARCHIVE = 302,
    PACK_NOT_OPEN = 303,
    PACK_SEEK_BEYOND_END = 304,
    PACK_BAD_SIGNATURE = 306,
    PACK_NAME_TOO_LONG = 307,
    PACK_EXTRA_TOO_LONG = 308,
    PACK_INFLATE_FAILED = 309,
    PACK_INFLATE_TRUNCATED = 310,
    PACK_INFLATE_BAD_DATA = 311,
    PACK_BAD_METHOD = 312,
    PACK_BAD_COMMENT = 313,
};

// The handle loaders keep: offsets into the load area (slot 0 starts at 0, slot 1 at 1,000,000).
// Loaders use end and position only; slot tells the reader which slot holds the bytes, so that
// a file larger than 1,000,000 bytes in slot 0 does not run into slot 1.
struct PackFile {
    int32_t end = 0;
    int32_t position = 0;
    int32_t slot = 0;
};

constexpr int32_t PACK_SLOT1_BASE = 1000000;

void packOpenArchive(const std::string& fileName);
int32_t packLastError();

// Loads the whole named file (a loose file below the working directory, else an archive member)
// into a slot: slot 1 when slot 0 is taken. A missing file loads as empty (position = end).
void packFileOpen(PackFile& file, const std::string& name);
// Copies n bytes from position and advances position by n; bytes past end read as zero.
void packFileRead(PackFile& file, void* dest, int32_t n);
// One line of at most 255 characters up to a CR (the byte after the CR is skipped unseen); a
// longer line comes in pieces of 255.
void packFileReadLine(PackFile& file, std::string& line);
void packFileSeek(PackFile& file, int32_t pos);
// Frees slot 1 when it is taken, else slot 0 (the handle is not consulted).
void packFileClose(PackFile& file);
// Frees the memory of both slots once all content is loaded.
void packReleaseLoadArea();

// The bytes of an open file from its position to its end, for loaders that take a span.
std::span<const uint8_t> packFileBytes(const PackFile& file);

// Forgets every archive and frees the slots, so that a test starts clean.
void packReset();
