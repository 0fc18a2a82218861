// The two-slot load area: whole files loaded into memory, read sequentially, by line, by span.
#include <unistd.h>  // close

#include <algorithm>
#include <cstring>
#include <new>

#include "pack/pack_internal.h"

namespace {

// Loads a whole file through the stream layer into one of two shared slots, then serves reads from
// memory by the offsets in the handle. Slot 1 offsets start at 1,000,000, so a read subtracts the
// slot's base before it indexes the bytes. Handles own nothing: the slots and the last error live
// in the single packState record, and closing frees slot 1 first, so the second file opened must
// be closed before the first.
int32_t slotBase(int32_t slot) { return slot == 1 ? PACK_SLOT1_BASE : 0; }

// The bytes of the file's slot from its base; empty when the slot is not allocated.
std::span<const uint8_t> slotBytes(const PackFile& file) {
    if (file.slot != 0 && file.slot != 1) return {};
    return packState().area.slots[file.slot].bytes;
}

// The part of [position, position + n) that lies inside the file and its slot, as an offset
// into the slot's bytes and a length.
void readableRange(const PackFile& file, int64_t position, int64_t n, int64_t& offset, int64_t& length) {
    int64_t base = slotBase(file.slot);
    // A slot keeps the size an earlier, larger file gave it, so file.end has to bound the range
    // too, or that file's bytes would show.
    int64_t limit = std::min<int64_t>(file.end, base + int64_t(slotBytes(file).size()));
    int64_t from = std::max<int64_t>(position, base), to = std::min<int64_t>(position + n, limit);
    offset = from - base;
    length = std::max<int64_t>(0, to - from);
}

}  // namespace

PackState& packState() {
    static PackState state;
    return state;
}

void packSetError(int32_t code) { packState().lastError = code; }

int32_t packLastError() { return packState().lastError; }

void packFileOpen(PackFile& file, const std::string& name) {
    PackState& state = packState();
    PackStream stream;
    bool opened = packStreamOpen(stream, name);
    // Saved here because the read and the close below each overwrite the last error; the saved
    // code is put back at the end.
    int32_t error = packLastError();
    uint32_t size = opened ? stream.size : 0;
    int32_t slot = state.area.slots[0].taken ? 1 : 0;
    std::vector<uint8_t>& bytes = state.area.slots[slot].bytes;
    try {
        if (bytes.size() < std::max(size, PACK_SLOT_SIZE)) bytes.resize(std::max(size, PACK_SLOT_SIZE));
    } catch (const std::bad_alloc&) {
        // A failed resize leaves the vector as it was, so the load is cut to the bytes the slot
        // already has.
        size = uint32_t(std::min<size_t>(size, bytes.size()));
        error = PACK_NO_MEMORY_ENTRY;
    }
    if (opened) {
        size_t got = packStreamRead(stream, bytes.data(), size);
        if (error == PACK_OK) error = packLastError();
        // What a damaged member could not deliver reads as zero, not as an earlier file's bytes.
        std::memset(bytes.data() + got, 0, size - got);
        packStreamClose(stream);
    }
    file.slot = slot;
    file.position = slotBase(slot);
    file.end = slotBase(slot) + int32_t(size);
    // A missing file takes its slot too, so it needs a packFileClose like any other.
    state.area.slots[slot].taken = true;
    state.area.slots[0].taken = true;
    packSetError(error);
}

void packFileRead(PackFile& file, void* dest, int32_t n) {
    if (n <= 0) return;
    int64_t offset, length;
    readableRange(file, file.position, n, offset, length);
    // Zeros due before the slot's base: position 999,990 in slot 1 with n = 20 gives lead 10, then
    // up to 10 file bytes.
    int64_t lead = length ? std::max<int64_t>(0, slotBase(file.slot) + offset - file.position) : n;
    uint8_t* out = static_cast<uint8_t*>(dest);
    std::memset(out, 0, size_t(n));
    if (length) std::memcpy(out + lead, slotBytes(file).data() + offset, size_t(length));
    file.position = int32_t(std::min<int64_t>(int64_t(file.position) + n, INT32_MAX));
}

void packFileReadLine(PackFile& file, std::string& line) {
    line.clear();
    std::span<const uint8_t> bytes = packFileBytes(file);
    size_t at = 0;
    bool sawCr = false;
    int64_t left = int64_t(file.end) - file.position;
    while (int64_t(at) < left && line.size() < 255) {
        uint8_t c = at < bytes.size() ? bytes[at] : 0;
        at++;
        if (c == '\r') { sawCr = true; break; }
        line.push_back(char(c));
    }
    if (sawCr && int64_t(at) < left) at++;  // the LF of CR LF, unseen
    file.position = int32_t(file.position + int64_t(at));
}

void packFileSeek(PackFile& file, int32_t pos) { file.position = pos; }

void packFileClose(PackFile&) {
    PackLoadArea& area = packState().area;
    if (area.slots[1].taken) area.slots[1].taken = false;
    else area.slots[0].taken = false;
}

void packReleaseLoadArea() {
    for (PackSlot& slot : packState().area.slots) {
        slot.taken = false;
        std::vector<uint8_t>().swap(slot.bytes);
    }
}

std::span<const uint8_t> packFileBytes(const PackFile& file) {
    if (file.position >= file.end) return {};
    int64_t offset, length;
    readableRange(file, file.position, int64_t(file.end) - file.position, offset, length);
    // readableRange moves a position below the slot's base up to the base; a span from there would
    // start at the wrong byte, so none is given.
    if (!length || slotBase(file.slot) + offset != file.position) return {};
    return slotBytes(file).subspan(size_t(offset), size_t(length));
}

void packReset() {
    PackState& state = packState();
    // PackArchive has no destructor that closes its descriptor, so this must come before the state
    // is replaced.
    for (auto& archive : state.archives)
        if (archive->fd >= 0) ::close(archive->fd);
    state = PackState{};
}
