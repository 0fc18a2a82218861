#pragma once
// A bounds-checked little-endian reader over bytes in memory. Every binary loader reads through
// it: a read past the end yields zero values and sets the sticky `failed` flag, so a damaged file
// gives what could be read and never a read outside the data.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

struct ByteReader {
    std::span<const uint8_t> data;
    size_t pos = 0;
    bool failed = false;

    explicit ByteReader(std::span<const uint8_t> bytes) : data(bytes) {}

    size_t remaining() const { return pos < data.size() ? data.size() - pos : 0; }
    bool atEnd() const { return pos >= data.size(); }

    // Copies n bytes to dest; on a short read copies what is left, zero-fills the rest and fails.
    bool bytes(void* dest, size_t n) {
        size_t take = n <= remaining() ? n : remaining();
        if (take) std::memcpy(dest, data.data() + pos, take);
        if (take < n) {
            std::memset(static_cast<uint8_t*>(dest) + take, 0, n - take);
            failed = true;
        }
        pos += take;
        return take == n;
    }
    bool skip(size_t n) {
        if (n > remaining()) { pos = data.size(); failed = true; return false; }
        pos += n;
        return true;
    }
    bool seek(size_t p) {
        if (p > data.size()) { pos = data.size(); failed = true; return false; }
        pos = p;
        return true;
    }

    uint8_t u8() { uint8_t v; bytes(&v, 1); return v; }
    uint16_t u16() { uint8_t b[2]; bytes(b, 2); return uint16_t(b[0] | (b[1] << 8)); }
    int16_t i16() { return int16_t(u16()); }
    uint32_t u32() {
        uint8_t b[4]; bytes(b, 4);
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }
    int32_t i32() { return int32_t(u32()); }
    uint64_t u64() { uint64_t lo = u32(); uint64_t hi = u32(); return lo | (hi << 32); }
    float f32() { uint32_t u = u32(); float f; std::memcpy(&f, &u, 4); return f; }
    double f64() { uint64_t u = u64(); double d; std::memcpy(&d, &u, 8); return d; }

    // A zero-terminated string (the terminator is consumed); fails when the data ends first.
    std::string cstring(size_t maxLen = 255) {
        std::string s;
        while (!atEnd()) {
            char c = char(data[pos++]);
            if (c == 0) return s;
            if (s.size() < maxLen) s.push_back(c);
        }
        failed = true;
        return s;
    }

    // Bytes up to a CR; the CR is dropped and the byte after it skipped unseen (the LF of CR LF).
    // At most maxLen characters are kept; the end of the data also ends the line.
    std::string line(size_t maxLen = 255) {
        std::string s;
        while (!atEnd()) {
            char c = char(data[pos++]);
            if (c == '\r') { if (!atEnd()) pos++; return s; }
            if (s.size() < maxLen) s.push_back(c);
        }
        return s;
    }
};
