#pragma once
// Helpers of the timeline tests: timelines written in the text form, and binary files built
// field by field from the file layout (independently of the writer under test).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sequence/sequence.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_text.h"

// The player's sequence for a text timeline; a parse error fails the test.
inline Sequence sequenceFromText(const std::string& text) {
    SeqFile file;
    SeqTextError error;
    Sequence s;
    if (!seqTextParse(text, file, error)) {
        ADD_FAILURE() << "line " << error.line << ":" << error.column << ": " << error.message;
        return s;
    }
    std::vector<uint8_t> bytes = seqFileWrite(file);
    parseSequence(s, bytes);
    return s;
}

// Little-endian fields appended one by one, as the file layout lists them.
struct FileBytes {
    std::vector<uint8_t> b;
    FileBytes& line(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back('\r');
        b.push_back('\n');
        return *this;
    }
    FileBytes& u8(uint8_t v) { b.push_back(v); return *this; }
    FileBytes& i32(int32_t v) {
        for (int i = 0; i < 4; i++) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    FileBytes& f64(double d) {
        uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; i++) b.push_back(uint8_t(u >> (8 * i)));
        return *this;
    }
    // Header with the given start, end and name, no markers, and eventCount events to follow.
    FileBytes& header(double start, double end, const std::string& name, int32_t eventCount) {
        line("H1").line("H2").f64(start).line("N").f64(0).f64(end).f64(0).line(name).i32(0).i32(eventCount);
        return *this;
    }
    // An event's fields up to and including its command count.
    FileBytes& event(double start, double offset, double length, uint8_t layer, double speed, uint8_t commands) {
        line("E").i32(0).f64(start).f64(offset).f64(length).u8(layer).u8(0).u8(0).f64(speed).u8(commands);
        return *this;
    }
    // A constant parameter without keys.
    FileBytes& constParam(const std::string& name, double value, const std::string& text = "") {
        line(name).u8(0).f64(value).f64(0).f64(0).f64(0).f64(0).u8(0).f64(-1e30).f64(1e30).line(text);
        return *this;
    }
};
