// The chunk builder of the 3DS writer.
#include <cstring>  // memcpy

#include "model3ds/writer3ds.h"

void ChunkWriter::begin(uint16_t id) {
    open.push_back(bytes.size());
    u16(id);
    u32(0);
}

void ChunkWriter::end() {
    if (open.empty()) return;
    size_t start = open.back();
    open.pop_back();
    uint32_t len = uint32_t(bytes.size() - start);
    for (int i = 0; i < 4; i++) bytes[start + 2 + i] = uint8_t(len >> (8 * i));
}

void ChunkWriter::u16(uint16_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
}

void ChunkWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(v >> (8 * i)));
}

void ChunkWriter::f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(u);
}

void ChunkWriter::floats(std::initializer_list<float> v) {
    for (float f : v) f32(f);
}

void ChunkWriter::str(const std::string& s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.push_back(0);
}

void ChunkWriter::colour(float r, float g, float b) {
    begin(0x0010);
    floats({r, g, b});
    end();
}
