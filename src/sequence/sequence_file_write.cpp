// Writing a timeline file from its stored form: the inverse of seqFileRead for exact files.
#include "sequence/sequence_file.h"

#include <cstring>

namespace {

struct SeqWriter {
    std::vector<uint8_t> out;

    void u8(uint8_t v) { out.push_back(v); }
    void i32(int32_t v) {
        // The shifts run on an unsigned copy and the lowest byte goes out first, so -2 is stored
        // as FE FF FF FF whatever the machine's byte order.
        uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; i++) out.push_back(uint8_t(u >> (8 * i)));
    }
    void f64(double d) {
        uint64_t u;
        // The bit pattern is copied unchanged, so a negative zero or a NaN comes back from the
        // reader as it went in.
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; i++) out.push_back(uint8_t(u >> (8 * i)));
    }
    void line(const std::string& s) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back('\r');
        out.push_back('\n');
    }
};

void writeParam(SeqWriter& w, const SeqFileParam& p) {
    w.line(p.name);
    w.u8(p.mode);
    w.f64(p.constant);
    w.f64(p.frequency);
    w.f64(p.amplitude);
    w.f64(p.offset);
    w.f64(p.phaseDegrees);
    // The announced count goes out here, not keys.size(). With a count of 5 and keys at 0, 0.5 and
    // 1 the reader stops at the key beyond 0.999, so three keys are stored under a 5.
    w.u8(p.keyCount);
    for (const SeqFileKey& k : p.keys) {
        w.f64(k.position);
        w.f64(k.value);
    }
    w.f64(p.minimum);
    w.f64(p.maximum);
    w.line(p.text);
}

void writeEvent(SeqWriter& w, const SeqFileEvent& e) {
    w.line(e.label);
    w.i32(e.id);
    w.f64(e.start);
    w.f64(e.offset);
    w.f64(e.length);
    w.u8(e.layer);
    w.u8(e.reserved1);
    w.u8(e.reserved2);
    w.f64(e.speed);
    // The cast keeps only the low byte: 256 commands would be stored as 0, hence the caller's
    // limit of 255.
    w.u8(uint8_t(e.commands.size()));
    for (const SeqFileCommand& c : e.commands) {
        w.line(c.kind);
        w.line(c.action);
        w.u8(uint8_t(c.params.size()));
        for (const SeqFileParam& p : c.params) writeParam(w, p);
    }
}

// A stored count that is not positive is kept as it was when no elements follow it.
int32_t storedCount(size_t elements, int32_t stored) {
    // With no elements a stored -1 stays -1, but a stored 5 becomes 0; with three elements the
    // result is 3 whatever was stored.
    return elements == 0 && stored < 0 ? stored : int32_t(elements);
}

}  // namespace

std::vector<uint8_t> seqFileWrite(const SeqFile& f) {
    SeqWriter w;
    w.line(f.header1);
    w.line(f.header2);
    w.f64(f.start);
    w.line(f.note);
    w.f64(f.value1);
    w.f64(f.end);
    w.f64(f.value2);
    w.line(f.name);
    w.i32(storedCount(f.markers.size(), f.markerCount));
    for (double m : f.markers) w.f64(m);
    w.i32(storedCount(f.events.size(), f.eventCount));
    for (const SeqFileEvent& e : f.events) writeEvent(w, e);
    return w.out;
}
