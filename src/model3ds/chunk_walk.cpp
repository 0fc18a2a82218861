// Chunk headers and the step from one chunk to the next, with every length checked.
#include "pack/report.h"

#include <cmath>
#include <algorithm>  // min

#include "model3ds/reader3ds.h"

// Steps through the chunks of a 3DS file while keeping the read position inside the data.
// readChunk takes the header and works out where the chunk stops: next is the stated end, end the
// same clamped to the file. Callers check valid before nextChunk, because a length of 0 would lead
// back to the same chunk.
Chunk3ds readChunk(Reader3ds& r) {
    Chunk3ds c;
    r.in.failed = false;
    c.start = r.in.pos;
    if (r.in.remaining() < CHUNK_HEADER_SIZE) {
        if (r.in.remaining() > 0 && !r.reportedBadChunk)
            reportWarning(r.fileName, 0, 0,
                          reportText("chunk header at offset %zu is cut off by the end of the file", c.start));
        r.reportedBadChunk = r.reportedBadChunk || r.in.remaining() > 0;
        r.in.seek(r.in.data.size());
        return c;
    }
    c.id = r.in.u16();
    c.length = r.in.u32();
    c.next = c.start + size_t(c.length);
    c.end = std::min(c.next, r.in.data.size());
    c.valid = c.length >= CHUNK_HEADER_SIZE;
    if (!c.valid && !r.reportedBadChunk) {
        reportWarning(r.fileName, 0, 0,
                      reportText("chunk 0x%04X at offset %zu has length %u, shorter than its header; "
                                 "the rest of its level is not read", c.id, c.start, c.length));
        r.reportedBadChunk = true;
    }
    return c;
}

bool nextChunk(Reader3ds& r, const Chunk3ds& c, size_t levelEnd) {
    r.in.failed = false;
    // Seeks from the header's length, so it does not matter how much of the contents was read.
    r.in.pos = std::min(c.next, r.in.data.size());
    return r.in.pos < levelEnd;
}

uint32_t recordsBefore(const Reader3ds& r, size_t end, uint32_t n, size_t size) {
    size_t room = end > r.in.pos ? end - r.in.pos : 0;
    // Counts whole records only, and size must not be 0: 100 bytes of room hold 8 records of 12,
    // so n = 10 gives 8.
    size_t whole = room / size;
    return whole < n ? uint32_t(whole) : n;
}

bool allFinite(const float* v, int n) {
    for (int i = 0; i < n; i++)
        if (!std::isfinite(v[i])) return false;
    return true;
}
