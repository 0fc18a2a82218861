// Reading a timeline file into its stored form. The reading is strictly sequential; counts are
// never trusted beyond the bytes that remain, and the first short read ends the whole read.
#include "sequence/sequence_file.h"

#include "pack/byte_reader.h"  // bounds-checked reads

#include <algorithm>

namespace {

// The reader with what the loader needs on top: exact-form bookkeeping and line reading that
// keeps whole lines (the player's 255-character limit is applied later).
struct SeqReader {
    ByteReader in;
    SeqFileReadResult& result;

    void problem(const char* what, size_t at) {
        if (result.problem.empty()) {
            result.problem = what;
            result.problemAt = at;
        }
        result.exact = false;
    }
    bool failed() const { return in.failed; }

    // Bytes up to a CR; the CR is dropped and the byte after it skipped unseen. The end of the
    // data also ends a line.
    std::string line() {
        std::string s;
        size_t startAt = in.pos;
        while (!in.atEnd()) {
            uint8_t c = in.u8();
            if (c == '\r') {
                if (in.atEnd()) {
                    problem("line ends with CR but no LF", startAt);
                } else if (in.u8() != '\n') {
                    problem("line ends with CR but not CR LF", startAt);
                }
                return s;
            }
            s.push_back(char(c));
        }
        // A line cut by the end of the data: the player takes it, the exact form does not.
        problem("line not ended by CR LF", startAt);
        return s;
    }
    // How many elements of at least minSize bytes can still follow: the bound on any reservation.
    size_t fits(int64_t count, size_t minSize) const {
        if (count <= 0) return 0;
        return size_t(std::min<int64_t>(count, int64_t(in.remaining() / minSize)));
    }
};

// Smallest encodings, used only to bound reservations.
constexpr size_t kParamMinSize = 1 + 1 + 5 * 8 + 1 + 2 * 8 + 0;
constexpr size_t kCommandMinSize = 1;
constexpr size_t kEventMinSize = 4 + 3 * 8 + 3 + 8 + 1;

bool readParam(SeqReader& r, SeqFileParam& p) {
    p.name = r.line();
    p.mode = r.in.u8();
    p.constant = r.in.f64();
    p.frequency = r.in.f64();
    p.amplitude = r.in.f64();
    p.offset = r.in.f64();
    p.phaseDegrees = r.in.f64();
    p.keyCount = r.in.u8();
    p.keys.reserve(r.fits(p.keyCount, 16));
    for (int k = 0; k < p.keyCount && !r.failed(); k++) {
        SeqFileKey key;
        key.position = r.in.f64();
        key.value = r.in.f64();
        if (r.failed()) break;
        p.keys.push_back(key);
        if (key.position > 0.999) break;  // the player reads no keys after this one
    }
    p.minimum = r.in.f64();
    p.maximum = r.in.f64();
    p.text = r.line();
    return !r.failed();
}

bool readCommand(SeqReader& r, SeqFileCommand& c) {
    c.kind = r.line();
    c.action = r.line();
    int count = r.in.u8();
    if (r.failed()) return false;
    c.params.reserve(r.fits(count, kParamMinSize));
    for (int i = 0; i < count; i++) {
        SeqFileParam p;
        if (!readParam(r, p)) return false;
        c.params.push_back(std::move(p));
    }
    return true;
}

// An event whose own fields were read keeps the commands read in full, even when the data ends
// inside a later one.
bool readEvent(SeqReader& r, SeqFileEvent& e) {
    e.label = r.line();
    e.id = r.in.i32();
    e.start = r.in.f64();
    e.offset = r.in.f64();
    e.length = r.in.f64();
    e.layer = r.in.u8();
    e.reserved1 = r.in.u8();
    e.reserved2 = r.in.u8();
    e.speed = r.in.f64();
    int count = r.in.u8();
    if (r.failed()) return false;
    e.commands.reserve(r.fits(count, kCommandMinSize));
    for (int i = 0; i < count; i++) {
        SeqFileCommand c;
        if (!readCommand(r, c)) return true;  // a command cut short is dropped
        e.commands.push_back(std::move(c));
    }
    return true;
}

void readHeader(SeqReader& r, SeqFile& f) {
    f.header1 = r.line();
    f.header2 = r.line();
    f.start = r.in.f64();
    f.note = r.line();
    f.value1 = r.in.f64();
    f.end = r.in.f64();
    f.value2 = r.in.f64();
    f.name = r.line();
}

}  // namespace

SeqFileReadResult seqFileRead(std::span<const uint8_t> bytes, SeqFile& f) {
    f = SeqFile{};
    SeqFileReadResult result;
    SeqReader r{ByteReader(bytes), result};
    readHeader(r, f);
    f.markerCount = r.in.i32();
    f.markers.reserve(r.fits(f.markerCount, 8));
    for (int32_t i = 0; i < f.markerCount && !r.failed(); i++) {
        double m = r.in.f64();
        if (!r.failed()) f.markers.push_back(m);
    }
    f.eventCount = r.in.i32();
    f.events.reserve(r.fits(f.eventCount, kEventMinSize));
    for (int32_t i = 0; i < f.eventCount && !r.failed(); i++) {
        SeqFileEvent e;
        if (readEvent(r, e)) f.events.push_back(std::move(e));
    }
    if (r.failed()) {
        result.truncated = true;
        result.exact = false;
        result.problem = "the data ends inside an element";
        result.problemAt = bytes.size();
    } else if (!r.in.atEnd()) {
        r.problem("bytes follow the last event", r.in.pos);
    }
    return result;
}
