#pragma once
// Which faces the outline stage has to send. The outline draws the back faces as wide lines
// after the object's own front faces have written their depths; a line whose every fragment
// lies behind those depths fails the depth test and changes nothing, so its face can be left
// out of the draw. No GL here: the vertices are projected on the CPU with bounds on how far the
// GL's own arithmetic can land from them, and a face is only left out where that is certain.
#include <cstdint>
#include <vector>

#include "geometry/vecmath.h"

// One object's outline draw as the GL will see it.
struct OutlineCullInput {
    const Vector3* positions = nullptr;
    int32_t vertexCount = 0;
    const Triangle* triangles = nullptr;
    int32_t faceCount = 0;
    const float* modelview = nullptr;    // as loaded into the GL (column order)
    const double* projection = nullptr;  // single-precision values, as loaded into the GL
    int32_t viewport[4] = {0, 0, 0, 0};
    float lineWidth = 1;
    bool smooth = false;   // antialiased lines: a pixel's more coverage round the line
    int32_t depthBits = 0;  // of the depth buffer; 0 leaves nothing out
};

// What one call works in, kept between calls so a frame allocates nothing.
struct OutlineCullScratch {
    struct Corner {
        double x = 0, y = 0, z = 0;  // window coordinates
        double dxy = 0, dz = 0;      // how far the GL's window coordinates can lie from them
        uint8_t w = 0;               // w surely positive (and everything finite)
        uint8_t inside = 0;          // surely inside the view volume: nothing of it is clipped
        uint8_t nearSide = 0;        // surely beyond the near plane
    };
    // A mesh's shape: its vertices of one position as one corner, and the faces across each edge.
    struct Mesh {
        std::vector<Triangle> triangles;  // the mesh's faces, to tell it again
        int32_t vertexCount = 0;
        std::vector<int32_t> corner;  // per vertex
        std::vector<int32_t> first;   // per corner, its first vertex
        std::vector<Triangle> faces;  // over the corners
        std::vector<int32_t> partner;  // per face edge, the one running back, or -1
    };
    std::vector<Corner> corners;
    std::vector<float> height;  // per face: -1 not surely front, 0 front, else its covering height
    std::vector<float> least, edgeTop, spans;  // per cover block
    std::vector<uint8_t> counted;
    std::vector<Mesh> meshes;  // the last few
    std::vector<Triangle> faces;  // the faces to send, in their order
};

struct OutlineCullResult {
    int32_t hidden = 0;  // back faces left out: every fragment of their lines fails the depth test
    int32_t front = 0;   // faces surely facing front, which the outline's culling drops anyway
};

// The faces of in that the outline must still send, into scratch.faces in their original order;
// false (scratch.faces untouched) when nothing can be left out for certain, and the whole mesh
// is sent. Valid only when the depth test is on with GL_LESS or GL_LEQUAL, front faces culled,
// and the object's front faces were drawn filled with depth writes, nothing after them raising
// the depth buffer; the caller checks that.
bool outlineCullFaces(const OutlineCullInput& in, OutlineCullScratch& scratch, OutlineCullResult& result);
