#pragma once
// Writing 3DS chunk files: a chunk builder, and the scene description compiler behind
// tovexa-make3ds (meshes with mapping and smoothing groups, hierarchy, TCB keys, lights, cameras).
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/vecmath.h"

// Chunks are opened and closed in nesting order; closing one writes its length.
struct ChunkWriter {
    std::vector<uint8_t> bytes;
    std::vector<size_t> open;

    void begin(uint16_t id);
    void end();
    void u16(uint16_t v);
    void u32(uint32_t v);
    void f32(float v);
    void floats(std::initializer_list<float> v);
    void str(const std::string& s);  // zero-terminated
    // A whole chunk with a float colour child (0x0010).
    void colour(float r, float g, float b);
};

// A named object holding one triangle mesh: vertex list, face list (all edges visible) with its
// smoothing groups when given, mapping coordinates when given, local axes when given (12 floats:
// X, Y, Z axis, origin).
void writeMeshChunk(ChunkWriter& w, const std::string& name, const std::vector<Vector3>& positions,
                    const std::vector<Triangle>& faces, const std::vector<TexCoord2>& mapping,
                    const std::vector<uint32_t>& smoothing, const float* axes);

// Compiles a scene description (see tools/make3ds/README.md) into the bytes of a 3DS file.
// Errors name the source and line; on any error the result is empty.
std::vector<uint8_t> compile3dsDescription(const std::string& text, const std::string& sourceName,
                                           std::vector<std::string>& errors);
