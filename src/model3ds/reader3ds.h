#pragma once
// State of one 3DS read, shared by the scene reader and the keyframer reader.
#include <string>
#include <vector>

#include "model3ds/model3ds.h"
#include "pack/byte_reader.h"

// A chunk header: the chunk runs from start to start + length; end is clamped to the data.
struct Chunk3ds {
    uint16_t id = 0;
    uint32_t length = 0;
    size_t start = 0;
    size_t end = 0;    // where its contents end, never beyond the data
    size_t next = 0;   // where the next chunk would start (may lie beyond the data)
    bool valid = false;  // a whole header with a length of at least the header's size
};

enum class NodeKind { Object, Camera, Target, Light };

struct Reader3ds {
    ByteReader in;
    Scene3D& scene;
    std::string fileName;
    std::string currentName;
    float lastColour[3] = {1, 1, 1};
    bool haveColour = false;
    int32_t mappingCounter = 0;
    // Vertices of the current mesh that were not finite numbers (now at the origin): the faces
    // that use them are dropped.
    std::vector<uint32_t> brokenVertices;
    // keyframer
    NodeKind nodeKind = NodeKind::Object;
    int32_t foundObject = -1;
    uint32_t previousParent = NO_PARENT_NODE;
    std::string previousName;
    bool reportedBadChunk = false;

    Reader3ds(std::span<const uint8_t> bytes, Scene3D& s, const std::string& name)
        : in(bytes), scene(s), fileName(name) {}
};

constexpr size_t CHUNK_HEADER_SIZE = 6;

// Whether all n values are finite numbers: a value that is not (NaN, an infinity) spoils every
// sum it enters, so what holds one is refused where it is read.
bool allFinite(const float* v, int n);

// Reads a header at the current position. An invalid one (cut off, or a length shorter than a
// header) is reported once per file and ends the walk of its level.
Chunk3ds readChunk(Reader3ds& r);

// Moves to the chunk after c; false when the walk of this level is over.
bool nextChunk(Reader3ds& r, const Chunk3ds& c, size_t levelEnd);

// Number of whole records of size bytes that remain before end (at most n).
uint32_t recordsBefore(const Reader3ds& r, size_t end, uint32_t n, size_t size);

void readKeyframer(Reader3ds& r);
