// The chunk builder of the 3DS writer.
#include <cstring>  // memcpy

#include "model3ds/writer3ds.h"

// Builds nested chunks in one growing byte array. begin notes where a chunk starts and leaves its
// length zero; end fills the length in once the contents are there. The open list works as a
// stack, so the innermost chunk closes first and each begin needs its own end. writeMeshChunk uses
// these calls to write one whole named mesh.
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
    // The length sits after the two-byte id, low byte first, and counts the header: a chunk
    // holding one u32 gets 10.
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

void writeMeshChunk(ChunkWriter& w, const std::string& name, const std::vector<Vector3>& positions,
                    const std::vector<Triangle>& faces, const std::vector<TexCoord2>& mapping,
                    const std::vector<uint32_t>& smoothing, const float* axes) {
    w.begin(0x4000);
    w.str(name);
    w.begin(0x4100);
    w.begin(0x4110);
    // Counts and vertex numbers have 16 bits, so callers must keep a mesh to 65535 vertices and
    // faces.
    w.u16(uint16_t(positions.size()));
    for (const Vector3& p : positions) w.floats({p.x, p.y, p.z});
    w.end();
    if (!mapping.empty()) {
        w.begin(0x4140);
        w.u16(uint16_t(mapping.size()));
        for (const TexCoord2& t : mapping) w.floats({t.u, t.v});
        w.end();
    }
    if (axes) {
        w.begin(0x4160);
        for (int i = 0; i < 12; i++) w.f32(axes[i]);
        w.end();
    }
    w.begin(0x4120);
    w.u16(uint16_t(faces.size()));
    for (const Triangle& t : faces) {
        w.u16(uint16_t(t.a)), w.u16(uint16_t(t.b)), w.u16(uint16_t(t.c));
        w.u16(0x0007);
    }
    if (!smoothing.empty()) {
        w.begin(0x4150);
        for (uint32_t g : smoothing) w.u32(g);
        w.end();
    }
    w.end();
    w.end();
    w.end();
}
