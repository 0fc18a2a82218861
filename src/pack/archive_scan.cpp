// The archive scan: the directory from the local file headers, sizes of members whose headers
// defer them to a data descriptor from the central directory, and the "ZIZ" checkpoint comment.
#include <fcntl.h>     // open
#include <sys/stat.h>  // fstat
#include <unistd.h>    // pread, close

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pack/byte_reader.h"
#include "pack/pack_internal.h"
#include "pack/report.h"
#include "pack/text_reader.h"  // textUpper

namespace {

// Builds the member directory of a ZIP archive, reading a descriptor or a memory copy through
// packArchiveReadAt. scanArchive finds the end record, loads the central directory, walks the
// local headers, recovers members the walk missed and lastly attaches checkpoints from the
// comment. That order matters: the walk takes deferred sizes from the central records, and
// checkpoints are matched to directory entries by name and checked against their sizes. A scan
// failure does not discard what was gathered; it leaves text in scanError, damage or commentError,
// and the archive is still appended to the pack state.
constexpr uint32_t SIG_LOCAL = 0x04034B50;
constexpr uint32_t SIG_CENTRAL = 0x02014B50;
constexpr uint32_t SIG_END = 0x06054B50;
constexpr uint32_t SIG_DESCRIPTOR = 0x08074B50;
constexpr uint32_t FLAG_DESCRIPTOR = 1u << 3;
constexpr size_t END_RECORD_SIZE = 22;
constexpr size_t MAX_COMMENT = 65535;
constexpr size_t CLASSIC_TAIL = 1500;

// Sizes and CRC of one central directory record, keyed by its local header offset.
struct CentralRecord {
    uint64_t localOffset;
    uint32_t crc, compressedSize, uncompressedSize;
    uint16_t flags, method;
    std::string name;
};

// When found is false the other fields hold only their defaults, so scanArchive tests it before
// using them. The comment may be shorter than its stored length if the file ends first.
struct EndRecord {
    bool found = false;
    uint16_t entries = 0;
    uint32_t centralOffset = 0;
    std::vector<uint8_t> comment;
};

// Needs four readable bytes at p. Each byte is widened before its shift, so a top byte of 0x80 or
// more does not shift into the sign bit of an int.
uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The end record lies in the archive's tail. The one whose comment ends exactly at the end of
// the file is taken, so that a long checkpoint comment (up to 65,535 bytes) is found and a
// signature inside the comment is not; otherwise the first whole record in the last 1,500 bytes.
EndRecord findEndRecord(const PackArchive& archive) {
    EndRecord end;
    // The comment length is a 16-bit field, so the record starts at most 65,535 + 22 = 65,557
    // bytes before the end; a smaller file is read whole.
    size_t tailSize = size_t(std::min<uint64_t>(archive.fileSize, MAX_COMMENT + END_RECORD_SIZE));
    std::vector<uint8_t> tail(tailSize);
    tailSize = packArchiveReadAt(archive, archive.fileSize - tailSize, tail.data(), tailSize);
    if (tailSize < END_RECORD_SIZE) return end;
    size_t hit = SIZE_MAX;
    // Runs backwards from the last place a 22-byte record fits. In a 100-byte file without a
    // comment, i starts at 78 and matches at once, since 78 + 22 + 0 = 100.
    for (size_t i = tailSize - END_RECORD_SIZE + 1; i-- > 0;) {
        if (le32(&tail[i]) == SIG_END && i + END_RECORD_SIZE + (tail[i + 20] | tail[i + 21] << 8) == tailSize) {
            hit = i;
            break;
        }
    }
    // Reached when bytes follow the archive or the comment is cut short. With 10 stray bytes after
    // a 100-byte archive, the record at 78 ends at 100, not 110, so only this forward search
    // accepts it.
    if (hit == SIZE_MAX) {
        size_t first = tailSize > CLASSIC_TAIL ? tailSize - CLASSIC_TAIL : 0;
        for (size_t i = first; i + END_RECORD_SIZE <= tailSize; i++) {
            if (le32(&tail[i]) == SIG_END) { hit = i; break; }
        }
    }
    if (hit == SIZE_MAX) return end;
    ByteReader r(std::span<const uint8_t>(tail).subspan(hit + 4));
    r.skip(6);
    end.entries = r.u16();
    r.skip(4);
    end.centralOffset = r.u32();
    size_t commentLength = r.u16();
    size_t available = tailSize - (hit + END_RECORD_SIZE);
    auto from = tail.begin() + long(hit + END_RECORD_SIZE);
    // Clamped because the forward search accepts a record whose stored comment length reaches past
    // the end of the file.
    end.comment.assign(from, from + long(std::min(commentLength, available)));
    end.found = true;
    return end;
}

// Returns the records read before the first short or wrongly signed one, so a damaged directory
// still gives its leading part. The entry count is only an upper limit.
std::vector<CentralRecord> readCentralDirectory(const PackArchive& archive, const EndRecord& end) {
    std::vector<CentralRecord> records;
    uint64_t offset = end.centralOffset;
    for (uint32_t i = 0; i < end.entries; i++) {
        uint8_t header[46];
        if (packArchiveReadAt(archive, offset, header, sizeof header) < sizeof header) break;
        ByteReader r(header);
        if (r.u32() != SIG_CENTRAL) break;
        r.skip(4);
        CentralRecord rec;
        rec.flags = r.u16();
        rec.method = r.u16();
        r.skip(4);
        rec.crc = r.u32();
        rec.compressedSize = r.u32();
        rec.uncompressedSize = r.u32();
        // The three lengths are read in stored order, which holds because declarators in one
        // declaration are evaluated left to right.
        uint32_t nameLength = r.u16(), extraLength = r.u16(), commentLength = r.u16();
        r.skip(8);
        rec.localOffset = r.u32();
        rec.name.resize(nameLength);
        if (packArchiveReadAt(archive, offset + sizeof header, rec.name.data(), nameLength) < nameLength) break;
        records.push_back(std::move(rec));
        // The step covers the name, extra field and comment, though only the name is kept: an
        // 8-byte name with neither of the others advances 46 + 8 = 54 bytes.
        offset += sizeof header + nameLength + extraLength + commentLength;
    }
    return records;
}

// The first of several records with the same offset wins. The pointer refers into records and is
// valid only while that vector is unchanged.
const CentralRecord* findCentral(const std::vector<CentralRecord>& records, uint64_t localOffset) {
    for (const CentralRecord& rec : records)
        if (rec.localOffset == localOffset) return &rec;
    return nullptr;
}

// Whether a local extra field holds a Zip64 record (its data descriptor has 8-byte sizes).
bool hasZip64Extra(const PackArchive& archive, uint64_t offset, uint32_t length) {
    // The caller must have limited length to PACK_MAX_NAME, the size of this buffer;
    // scanLocalHeaders rejects longer extra fields before calling.
    uint8_t extra[PACK_MAX_NAME];
    length = uint32_t(packArchiveReadAt(archive, offset, extra, length));
    ByteReader r(std::span<const uint8_t>(extra, length));
    while (r.remaining() >= 4) {
        uint16_t id = r.u16(), size = r.u16();
        if (id == 0x0001) return true;
        // A size larger than the rest moves the reader to the end, so a damaged field ends the
        // loop.
        r.skip(size);
    }
    return false;
}

// A zero code leaves the last error alone and records only the text. The non-empty scanError is
// what scanArchive later tests to start recovery; entries already in the directory stay.
void stopScan(PackArchive& archive, int32_t code, const char* what, uint64_t offset) {
    if (code) packSetError(code);
    archive.scanError = std::string(what) + " at offset " + std::to_string(offset);
}

// Walks the local headers from the start of the file until the central directory; walked gets
// the offset of every local header taken.
void scanLocalHeaders(PackArchive& archive, const std::vector<CentralRecord>& central, std::vector<uint64_t>& walked) {
    uint64_t offset = 0;
    for (;;) {
        uint8_t header[30];
        size_t got = packArchiveReadAt(archive, offset, header, sizeof header);
        // Ending exactly at the end of the file is not a scan error, even though no central
        // directory was met; a missing end record is reported by scanArchive.
        if (got == 0 && offset == archive.fileSize) return;
        // Tested before the short-read check, because a read past the end also returns 0 bytes and
        // would get the wrong message. The member whose data overran is already in the directory
        // and stays there.
        if (offset > archive.fileSize) return stopScan(archive, 0, "member data runs past the end of the file", offset);
        if (got < 4) return stopScan(archive, 0, "file ends inside a local header", offset);
        uint32_t signature = le32(header);
        // Needs only the four signature bytes, so it comes before the check for a whole 30-byte
        // local header.
        if (signature == SIG_CENTRAL) return;
        if (signature != SIG_LOCAL) return stopScan(archive, PACK_BAD_SIGNATURE, "bad local header signature", offset);
        if (got < sizeof header) return stopScan(archive, 0, "file ends inside a local header", offset);
        ByteReader r(header);
        r.skip(6);
        PackEntry entry;
        entry.flags = r.u16();
        entry.method = r.u16();
        r.skip(4);
        entry.crc = r.u32();
        entry.compressedSize = r.u32();
        entry.uncompressedSize = r.u32();
        uint32_t nameLength = r.u16(), extraLength = r.u16();
        // The temporary string behind c_str() lives until the call returns, and stopScan copies
        // the text.
        if (nameLength > PACK_MAX_NAME) return stopScan(archive, PACK_NAME_TOO_LONG, ("member name longer than " + std::to_string(PACK_MAX_NAME) + " bytes").c_str(), offset);
        entry.name.resize(nameLength);
        if (packArchiveReadAt(archive, offset + sizeof header, entry.name.data(), nameLength) < nameLength)
            return stopScan(archive, 0, "file ends inside a local header", offset);
        if (extraLength > PACK_MAX_NAME) return stopScan(archive, PACK_EXTRA_TOO_LONG, ("extra field longer than " + std::to_string(PACK_MAX_NAME) + " bytes").c_str(), offset);
        entry.dataOffset = offset + sizeof header + nameLength + extraLength;
        if (entry.dataOffset > archive.fileSize) return stopScan(archive, 0, "file ends inside a local header", offset);
        bool descriptor = (entry.flags & FLAG_DESCRIPTOR) != 0;
        if (descriptor) {
            // The local header cannot be relied on for these values when the descriptor flag is
            // set. Without a central record the header's own values stand, and the step to the
            // next header is computed from them.
            if (const CentralRecord* rec = findCentral(central, offset)) {
                entry.crc = rec->crc;
                entry.compressedSize = rec->compressedSize;
                entry.uncompressedSize = rec->uncompressedSize;
            }
        }
        bool zip64 = descriptor && hasZip64Extra(archive, entry.dataOffset - extraLength, extraLength);
        // Stores the header's start, before offset moves on, so that recoverFromCentral can tell
        // this member was taken.
        walked.push_back(offset);
        // compressedSize must be final by now, as a wrong size puts the next signature test at the
        // wrong place.
        offset = entry.dataOffset + entry.compressedSize;
        archive.directory.push_back(std::move(entry));
        if (descriptor) {
            uint8_t sig[4];
            // The descriptor's signature is optional, so it is looked for before the size is
            // chosen. Data ending at 138 is followed by the next header at 154 with a signature
            // and at 150 without one; Zip64 sizes add 8 more.
            bool signed_ = packArchiveReadAt(archive, offset, sig, 4) == 4 && le32(sig) == SIG_DESCRIPTOR;
            offset += (signed_ ? 4 : 0) + (zip64 ? 20 : 12);  // CRC and the two sizes, 4 or 8 bytes each
        }
    }
}

// Expects a name already passed through packNormaliseName. With duplicate member names the first
// in the directory is returned; the pointer lasts only until the directory grows.
PackEntry* findEntry(PackArchive& archive, const std::string& normalisedName) {
    for (PackEntry& e : archive.directory)
        if (packNormaliseName(e.name) == normalisedName) return &e;
    return nullptr;
}

// A checkpoint is kept only when it lies inside its member and its bit state is one the
// decoder can take.
bool checkpointFits(const PackEntry& entry, const InflateCheckpoint& cp) {
    // Both offsets must be strictly below the sizes, so a checkpoint at the very end is dropped
    // and an empty member takes none. The limit of 16 matches the width of bitBuffer.
    return cp.compressedOffset < entry.compressedSize && cp.uncompressedOffset < entry.uncompressedSize &&
           cp.bitCount <= 16 && cp.windowPosition < PACK_WINDOW_SIZE;
}

// Silently drops checkpoints of unknown members, those that do not fit, and a second one at the
// same compressed offset; the first is kept.
void attachCheckpoint(PackEntry* entry, InflateCheckpoint&& cp) {
    if (!entry || !checkpointFits(*entry, cp)) return;
    for (const InflateCheckpoint& have : entry->checkpoints)
        if (have.compressedOffset == cp.compressedOffset) return;
    entry->checkpoints.push_back(std::move(cp));
}

// After the three-byte prefix come records: a zero-terminated name, its checkpoints, then 0xFF. An
// error ends the parse, but checkpoints attached before it remain. A missing or foreign comment
// sets PACK_BAD_COMMENT and leaves the directory as it is.
void parseComment(PackArchive& archive, std::span<const uint8_t> comment) {
    if (comment.size() < 3 || std::memcmp(comment.data(), "ZIZ", 3) != 0) {
        packSetError(PACK_BAD_COMMENT);
        archive.commentError = "comment does not start with \"ZIZ\"";
        return;
    }
    archive.hasComment = true;
    ByteReader r(comment);
    r.skip(3);
    while (!r.atEnd()) {
        std::string name = r.cstring(comment.size());
        if (r.failed) { archive.commentError = "record name runs past the end"; return; }
        // May be null for a name not in the directory; its checkpoints are still parsed, so that
        // the reader reaches the next record.
        PackEntry* entry = findEntry(archive, packNormaliseName(name));
        for (;;) {
            // Guards the direct index below, which bypasses the reader's own bounds checks.
            if (r.atEnd()) { archive.commentError = "checkpoint list runs past the end"; return; }
            // The end mark sits where the low byte of the next compressed offset would be, so
            // offsets such as 511 (0x1FF) cannot be carried by this format.
            if (r.data[r.pos] == 0xFF) { r.skip(1); break; }
            InflateCheckpoint cp;
            cp.compressedOffset = r.u32();
            cp.uncompressedOffset = r.u32();
            uint32_t bits = r.u32();
            cp.bitBuffer = uint16_t(bits & 0xFFFF);
            // Takes bits 16 to 23 and drops the top byte: 0x00050013 gives a buffer of 0x0013 and
            // a count of 5.
            cp.bitCount = uint8_t(bits >> 16);
            cp.windowPosition = r.u16();
            uint16_t length = r.u16();
            // Folds a window that is too long into the sticky flag, so one test covers it and any
            // short field read above. It must precede the copy, which uses raw iterators.
            if (r.remaining() < length) r.failed = true;
            if (r.failed) { archive.commentError = "checkpoint runs past the end"; return; }
            cp.windowData.assign(r.data.begin() + long(r.pos), r.data.begin() + long(r.pos + length));
            r.skip(length);
            attachCheckpoint(entry, std::move(cp));
        }
    }
}

// A member the walk did not reach, from its central record: its local header is still needed
// for the length of the local extra field. It is taken when the header's signature is intact,
// or when the header still holds the member's name (only the signature was hit).
bool memberFromCentral(const PackArchive& archive, const CentralRecord& rec, PackEntry& entry) {
    uint8_t header[30];
    if (rec.name.empty() || rec.name.size() > 255) return false;
    if (packArchiveReadAt(archive, rec.localOffset, header, sizeof header) < sizeof header) return false;
    ByteReader r(header);
    const uint32_t signature = r.u32();
    r.skip(22);
    const uint32_t nameLength = r.u16(), extraLength = r.u16();
    // The name length must agree with the central record, since it helps place the data and is the
    // first sign that this really is the member's header.
    if (nameLength != rec.name.size() || extraLength > 255) return false;
    std::string name(nameLength, '\0');
    if (packArchiveReadAt(archive, rec.localOffset + sizeof header, name.data(), nameLength) < nameLength) return false;
    if (signature != SIG_LOCAL && name != rec.name) return false;
    // Sizes and CRC come from the central record, so a member with a data descriptor needs no
    // special handling here.
    entry.name = rec.name;
    entry.method = rec.method;
    entry.flags = rec.flags;
    entry.crc = rec.crc;
    entry.compressedSize = rec.compressedSize;
    entry.uncompressedSize = rec.uncompressedSize;
    entry.dataOffset = rec.localOffset + sizeof header + nameLength + extraLength;
    // Unlike the walk, recovery refuses a member whose data would run past the end. The entry is
    // already filled in by then, so the caller must discard it on false.
    return entry.dataOffset + entry.compressedSize <= archive.fileSize;
}

// When the walk stopped before the central directory, the members it did not reach are taken
// from the central directory, so one damaged header does not empty the show.
void recoverFromCentral(PackArchive& archive, const std::vector<CentralRecord>& central,
                        std::vector<uint64_t>& walked) {
    const size_t before = archive.directory.size();
    // binary_search needs ascending offsets.
    std::sort(walked.begin(), walked.end());
    for (const CentralRecord& rec : central) {
        // The header at which the walk stopped is not in walked, so it gets a second chance here
        // through its central record.
        if (std::binary_search(walked.begin(), walked.end(), rec.localOffset)) continue;
        PackEntry entry;
        if (memberFromCentral(archive, rec, entry)) archive.directory.push_back(std::move(entry));
    }
    // With 10 central records, 4 members walked and 5 recovered, the text says 5 more of its 10
    // members were found, 9 in all.
    archive.damage = archive.scanError + ": the archive is damaged; " +
                     std::to_string(archive.directory.size() - before) + " more of its " +
                     std::to_string(central.size()) + " members were found through its central directory (" +
                     std::to_string(archive.directory.size()) + " in all)";
}

void scanArchive(PackArchive& archive) {
    EndRecord end = findEndRecord(archive);
    std::vector<CentralRecord> central;
    if (end.found) central = readCentralDirectory(archive, end);
    std::vector<uint64_t> walked;
    scanLocalHeaders(archive, central, walked);
    // A non-empty central list implies that an end record was found. The later branches cover a
    // missing end record, which counts as damage even after a complete walk, and a stopped walk
    // with no central records to recover from.
    if (!archive.scanError.empty() && !central.empty()) {
        recoverFromCentral(archive, central, walked);
    } else if (!end.found) {
        const std::string why = archive.fileSize == 0
                                    ? "the file is empty"
                                    : "no end of central directory record (not a ZIP archive, or cut short)";
        archive.damage = why +
                         (archive.scanError.empty() ? "" : ", " + archive.scanError) + ": the archive is damaged; " +
                         std::to_string(archive.directory.size()) + " members found";
    } else if (!archive.scanError.empty()) {
        archive.damage = archive.scanError + ": the archive is damaged; " +
                         std::to_string(archive.directory.size()) + " members found";
    }
    // Comes last because checkpoints attach only to members present in the directory, recovered
    // ones included, and are checked against their final sizes.
    if (end.found) parseComment(archive, end.comment);
}

}  // namespace

// A return below n means the end of the file or a read error, and callers treat both as a short
// read. For a 100-byte archive, 30 bytes asked at offset 90 give 10. Testing the offset first
// keeps the subtraction from wrapping.
size_t packArchiveReadAt(const PackArchive& archive, uint64_t offset, void* dest, size_t n) {
    if (offset >= archive.fileSize || n == 0) return 0;
    n = size_t(std::min<uint64_t>(n, archive.fileSize - offset));
    if (archive.fd < 0) {
        std::memcpy(dest, archive.memory.data() + offset, n);
        return n;
    }
    size_t done = 0;
    while (done < n) {
        ssize_t got = pread(archive.fd, static_cast<uint8_t*>(dest) + done, n - done, off_t(offset + done));
        // An interrupted read is retried; any other error, or a file that has shrunk, ends the
        // loop with the bytes copied so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    return done;
}

// Works on a copy, so stored member names keep their form: "textures/wood.tex" compares as
// "TEXTURES\WOOD.TEX".
std::string packNormaliseName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        if (c == '/') c = '\\';
        else c = textUpper(c);
    }
    return out;
}

void packOpenArchive(const std::string& fileName) {
    packSetError(PACK_OK);
    int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) { packSetError(errno); return; }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        packSetError(S_ISDIR(st.st_mode) ? EISDIR : errno);
        close(fd);
        return;
    }
    auto archive = std::make_unique<PackArchive>();
    archive->fileName = fileName;
    // From here the archive record holds the descriptor, which stays open because members are read
    // from it later.
    archive->fd = fd;
    archive->fileSize = uint64_t(st.st_size);
    scanArchive(*archive);
    // Must run before the move below, which leaves the local pointer null. A damaged archive is
    // still appended with the members that were found.
    if (!archive->damage.empty() && packState().printDamage) reportWarning(fileName, 0, 0, archive->damage);
    packState().archives.push_back(std::move(archive));
}

void packOpenArchiveBytes(std::span<const uint8_t> bytes, const std::string& label) {
    packSetError(PACK_OK);
    auto archive = std::make_unique<PackArchive>();
    archive->fileName = label;
    // The bytes are copied, so the caller's buffer may go away afterwards. fd keeps its default of
    // -1, which makes packArchiveReadAt read from memory.
    archive->memory.assign(bytes.begin(), bytes.end());
    archive->fileSize = bytes.size();
    scanArchive(*archive);
    packState().archives.push_back(std::move(archive));
}
