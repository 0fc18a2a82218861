// The stream layer: positional reads of an archive member (stored, or deflated and resumed from
// the nearest checkpoint) or of a loose disk file.
#include <fcntl.h>     // open
#include <sys/stat.h>  // fstat
#include <unistd.h>    // pread, close
#include <zlib.h>      // raw inflate

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "pack/byte_reader.h"
#include "pack/pack_internal.h"

namespace {

// Gives positional reads over two kinds of source: a loose file is read with pread, an archive
// member is copied or inflated. Opening picks the source and fixes a size that later seeks and
// reads are held to. No decoder survives between reads: each read of a deflated member picks a
// checkpoint, restores the decoder there and throws away output until the wanted position. The
// scratch buffers and the last error are shared through packState, so two decodes must not run at
// once.
constexpr size_t INPUT_CHUNK = 256 * 1024;
constexpr size_t DISCARD_CHUNK = 64 * 1024;
// Deflate turns one compressed byte into at most 1,032 output bytes.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

// The compressed bytes of a member that the file really holds.
uint64_t availableCompressed(const PackArchive& archive, const PackEntry& entry) {
    // Keeps the subtraction below from wrapping around when a truncated archive ends before the
    // member's data begins.
    if (entry.dataOffset >= archive.fileSize) return 0;
    return std::min<uint64_t>(entry.compressedSize, archive.fileSize - entry.dataOffset);
}

// The zero-filled 32 KiB window with the checkpoint's runs copied in (runs reaching past the
// window are cut at its end), handed to the decoder oldest byte first.
void rebuildWindow(const InflateCheckpoint& cp, std::vector<uint8_t>& history) {
    uint8_t window[PACK_WINDOW_SIZE] = {};
    ByteReader r(cp.windowData);
    while (!r.atEnd()) {
        uint32_t at = r.u16(), length = r.u16();
        if (r.failed) break;
        length = uint32_t(std::min<size_t>(length, r.remaining()));
        // A run at 32,000 with length 1,000 has 768 bytes copied, yet the reader still skips all
        // 1,000 to reach the next run's header.
        uint32_t fits = at < PACK_WINDOW_SIZE ? std::min(length, PACK_WINDOW_SIZE - at) : 0;
        if (fits) std::memcpy(window + at, r.data.data() + r.pos, fits);
        r.skip(length);
    }
    history.resize(PACK_WINDOW_SIZE);
    // The write position is where the oldest byte sits. With split 100, bytes 100 to 32,767 come
    // first and bytes 0 to 99 last, the order inflateSetDictionary expects.
    uint32_t split = cp.windowPosition % PACK_WINDOW_SIZE;
    std::memcpy(history.data(), window + split, PACK_WINDOW_SIZE - split);
    std::memcpy(history.data() + (PACK_WINDOW_SIZE - split), window, split);
}

int32_t inflateErrorCode(int ret) {
    if (ret == Z_DATA_ERROR) return PACK_INFLATE_BAD_DATA;
    return PACK_INFLATE_FAILED;
}

size_t readDisk(PackStream& stream, void* dest, size_t count) {
    size_t done = 0;
    while (done < count) {
        // The offset is explicit, so the descriptor's own file position plays no part. A short
        // read goes round again for the rest, and stream.position moves only once the loop is
        // over.
        ssize_t got = pread(stream.fd, static_cast<uint8_t*>(dest) + done, count - done, off_t(stream.position + done));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) { packSetError(errno); break; }
        if (got == 0) break;
        done += size_t(got);
    }
    stream.position += uint32_t(done);
    return done;
}

}  // namespace

uint32_t packEntrySize(const PackArchive& archive, const PackEntry& entry) {
    uint64_t limit = availableCompressed(archive, entry);
    // Caps a size claimed by a damaged header: 10 compressed bytes can give at most 10,320,
    // whatever uncompressedSize says. The product fits because limit is 64 bits wide.
    if (entry.method == 8) limit = limit * MAX_INFLATE_RATIO;
    return uint32_t(std::min<uint64_t>({entry.uncompressedSize, limit, PACK_MAX_FILE_SIZE}));
}

const InflateCheckpoint* packChooseCheckpoint(const PackEntry& entry, uint32_t position) {
    // The whole list is scanned, so the checkpoints need not be sorted. Position 0 has nothing
    // below it and starts from the beginning of the stream.
    const InflateCheckpoint* best = nullptr;
    for (const InflateCheckpoint& cp : entry.checkpoints)
        if (cp.uncompressedOffset < position && (!best || cp.uncompressedOffset > best->uncompressedOffset)) best = &cp;
    return best;
}

// A start point must not lie past position: nothing would be discarded, and dest would be filled
// from the wrong offset. On an error the return value still counts the good bytes at the front of
// dest.
size_t packInflateMember(const PackArchive& archive, const PackEntry& entry, const InflateCheckpoint* start,
                         uint32_t position, uint8_t* dest, size_t count, int32_t& error) {
    error = PACK_OK;
    if (count == 0) return 0;
    PackState& state = packState();
    z_stream zs{};
    if (inflateInit2(&zs, -15) != Z_OK) { error = PACK_INFLATE_FAILED; return 0; }
    uint64_t inPos = entry.dataOffset, inEnd = entry.dataOffset + availableCompressed(archive, entry);
    uint64_t produced = 0;  // uncompressed offset of the next byte the decoder gives
    if (start) {
        inPos += start->compressedOffset;
        produced = start->uncompressedOffset;
        // compressedOffset already counts the partly used byte as read, so its leftover bits must
        // be fed in by hand; without them decoding would resume at the wrong bit.
        int ret = start->bitCount ? inflatePrime(&zs, start->bitCount, start->bitBuffer & ((1u << start->bitCount) - 1))
                                  : Z_OK;
        rebuildWindow(*start, state.window);
        if (ret == Z_OK) ret = inflateSetDictionary(&zs, state.window.data(), PACK_WINDOW_SIZE);
        if (ret != Z_OK) { inflateEnd(&zs); error = PACK_INFLATE_FAILED; return 0; }
    }
    state.inputBuffer.resize(INPUT_CHUNK);
    state.discardBuffer.resize(DISCARD_CHUNK);
    size_t copied = 0;
    while (copied < count) {
        if (zs.avail_in == 0) {
            size_t want = size_t(std::min<uint64_t>(INPUT_CHUNK, inEnd > inPos ? inEnd - inPos : 0));
            size_t got = packArchiveReadAt(archive, inPos, state.inputBuffer.data(), want);
            if (got < want) inEnd = inPos + got;  // a failed read ends the input
            inPos += got;
            zs.next_in = state.inputBuffer.data();
            zs.avail_in = uInt(got);
        }
        bool discarding = produced < position;
        uint8_t* out = discarding ? state.discardBuffer.data() : dest + copied;
        // Capping room at the distance left makes the decoder stop exactly at position, so the
        // first wanted byte lands in dest[0]. From a checkpoint at 65,536, a read at 100,000
        // discards 34,464 bytes first.
        size_t room = discarding ? size_t(std::min<uint64_t>(DISCARD_CHUNK, position - produced)) : count - copied;
        // zlib counts output space in a uInt, which is narrower than size_t on 64-bit platforms; a
        // larger request takes several passes.
        room = std::min<size_t>(room, 1u << 30);
        zs.next_out = out;
        zs.avail_out = uInt(room);
        uInt inBefore = zs.avail_in;
        int ret = inflate(&zs, Z_NO_FLUSH);
        size_t made = room - zs.avail_out;
        if (discarding) produced += made;
        else copied += made;
        if (ret == Z_STREAM_END) {
            if (copied < count) error = PACK_INFLATE_TRUNCATED;
            break;
        }
        if (ret == Z_BUF_ERROR || (ret == Z_OK && made == 0 && inBefore == zs.avail_in)) {
            // No progress: the decoder wants input the member does not have.
            if (zs.avail_in == 0 && inPos >= inEnd) { error = PACK_INFLATE_TRUNCATED; break; }
            // Input and output space are both there but the decoder is stuck, so another pass
            // would loop forever. With the input used up and more in the file, the loop goes on to
            // refill.
            if (zs.avail_in != 0) { error = PACK_INFLATE_FAILED; break; }
            continue;
        }
        if (ret != Z_OK) { error = inflateErrorCode(ret); break; }
    }
    inflateEnd(&zs);
    return copied;
}

bool packStreamOpen(PackStream& stream, const std::string& name) {
    packSetError(PACK_OK);
    // Overwrites the record without closing it, so a stream still open on a disk file must be
    // closed first or its descriptor is lost.
    stream = PackStream{};
    std::string hostPath;
    if (packFindLooseFile(name, hostPath)) {
        int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
        // A loose file that exists but cannot be opened fails the call; an archive member of the
        // same name is not tried instead.
        if (fd < 0) { packSetError(errno); return false; }
        struct stat st;
        if (fstat(fd, &st) != 0) { packSetError(errno); close(fd); return false; }
        stream.kind = PackStream::DISK;
        stream.fd = fd;
        stream.size = uint32_t(std::min<uint64_t>(uint64_t(st.st_size), PACK_MAX_FILE_SIZE));
        return true;
    }
    std::string wanted = packNormaliseName(name);
    for (const auto& archive : packState().archives)
        for (const PackEntry& entry : archive->directory)
            if (packNormaliseName(entry.name) == wanted) {
                // The stream keeps pointers to the archive and its entry, so the directory must
                // not change while the stream is open.
                packStreamOpenEntry(stream, *archive, entry);
                return true;
            }
    packSetError(PACK_NOT_FOUND);
    return false;
}

void packStreamOpenEntry(PackStream& stream, const PackArchive& archive, const PackEntry& entry) {
    stream = PackStream{};
    stream.kind = PackStream::MEMBER;
    stream.archive = &archive;
    stream.entry = &entry;
    stream.size = packEntrySize(archive, entry);
}

bool packStreamSeek(PackStream& stream, uint32_t position) {
    packSetError(PACK_OK);
    if (stream.kind == PackStream::CLOSED) { packSetError(PACK_NOT_OPEN); return false; }
    // Seeking to exactly the size is allowed; the next read then returns 0 without an error.
    if (position > stream.size) { packSetError(PACK_SEEK_BEYOND_END); return false; }
    stream.position = position;
    return true;
}

size_t packStreamRead(PackStream& stream, void* dest, size_t count) {
    packSetError(PACK_OK);
    if (stream.kind == PackStream::CLOSED) { packSetError(PACK_NOT_OPEN); return 0; }
    if (stream.position >= stream.size || count == 0) return 0;
    count = std::min<size_t>(count, stream.size - stream.position);
    if (stream.kind == PackStream::DISK) return readDisk(stream, dest, count);
    const PackArchive& archive = *stream.archive;
    const PackEntry& entry = *stream.entry;
    if (entry.method == 0) {
        uint64_t inMember = availableCompressed(archive, entry);
        size_t want = stream.position < inMember ? size_t(std::min<uint64_t>(count, inMember - stream.position)) : 0;
        size_t got = packArchiveReadAt(archive, entry.dataOffset + stream.position, dest, want);
        stream.position += uint32_t(got);
        return got;
    }
    // An unsupported method shows up only here, since opening the member does not check it.
    if (entry.method != 8) { packSetError(PACK_BAD_METHOD); return 0; }
    int32_t error = PACK_OK;
    size_t got = packInflateMember(archive, entry, packChooseCheckpoint(entry, stream.position), stream.position,
                                   static_cast<uint8_t*>(dest), count, error);
    // A failed decode returns the partial count but leaves position where it was. On success got
    // equals count, so position can move by count.
    if (error != PACK_OK) {
        packSetError(error);
        return got;
    }
    stream.position += uint32_t(count);
    return got;
}

void packStreamClose(PackStream& stream) {
    packSetError(PACK_OK);
    if (stream.kind == PackStream::CLOSED) { packSetError(PACK_NOT_OPEN); return; }
    // Only a disk stream owns its descriptor; a member reads through its archive's, which stays
    // open.
    if (stream.kind == PackStream::DISK) close(stream.fd);
    stream = PackStream{};
}
