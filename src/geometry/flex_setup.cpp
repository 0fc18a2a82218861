// FLEX set-up: the control mesh, the parameters, the surface sizes and texture coordinates, the
// rest lengths and the work records.
#include <algorithm>  // max
#include <cmath>      // sqrt

#include "geometry/flex.h"
#include "geometry/flex_internal.h"
#include "geometry/geometry.h"
#include "pack/report.h"

namespace {

// The surface needs every control edge to join two faces and every face to have three edges;
// anything else would index past the faces or leave a face without its curves.
bool flexControlMeshUsable(const SceneObject& object, std::string& why) {
    // Without an edge list nothing below can be counted, and set-up would have no control edges to
    // turn into curves.
    if (object.edgeCount <= 0 || object.edges.empty()) {
        why = "it has no edge list";
        return false;
    }
    // Tally of edge sides per face: each edge adds one to both faces it joins, so in a closed
    // triangle mesh every face ends at exactly 3.
    std::vector<int32_t> edgesPerFace(size_t(object.faceCount), 0);
    for (int32_t e = 0; e < object.edgeCount && e < int32_t(object.edges.size()); e++) {
        const EdgeEntry& edge = object.edges[size_t(e)];
        if (edge.faceB >= EDGE_OPEN) {
            why = "the mesh is not closed (face " + std::to_string(edge.faceA) + " has an open edge)";
            return false;
        }
        // This test has to come before the tally, which uses both face numbers as indices.
        if (edge.faceA >= object.faceCount || edge.faceB >= object.faceCount) {
            why = "an edge names a face that does not exist";
            return false;
        }
        edgesPerFace[edge.faceA]++;
        edgesPerFace[edge.faceB]++;
    }
    for (int32_t f = 0; f < object.faceCount; f++) {
        if (edgesPerFace[size_t(f)] != 3) {
            why = "face " + std::to_string(f) + " has " + std::to_string(edgesPerFace[size_t(f)]) +
                  " neighbours instead of three";
            return false;
        }
    }
    return true;
}

int32_t flexPointsPerEdge(const SceneObject& object, float value) {
    // Beyond the int range only the sign counts: huge is the most, hugely negative the fewest.
    int32_t q = std::isnan(value) ? FLEX_MIN_POINTS_PER_EDGE
                : std::fabs(value) < 1e6f ? int32_t(value)
                : value > 0             ? int32_t(1e6f)
                                        : FLEX_MIN_POINTS_PER_EDGE;
    if (q % 2 == 0) q++;
    if (q < FLEX_MIN_POINTS_PER_EDGE) q = FLEX_MIN_POINTS_PER_EDGE;
    if (q > FLEX_MAX_POINTS_PER_EDGE) {
        reportWarning("", 0, 0, "FLEX object " + object.name + ": " + reportText("%g", double(value)) +
                                    " points per edge is more than " + std::to_string(FLEX_MAX_POINTS_PER_EDGE) +
                                    "; using " + std::to_string(FLEX_MAX_POINTS_PER_EDGE));
        q = FLEX_MAX_POINTS_PER_EDGE;
    }
    // The product is taken in 64 bits so that a huge edge count cannot overflow it.
    const int64_t edges = std::max(object.flex[0].controlEdgeCount, 1);
    if (edges * q > FLEX_MAX_SURFACE_POINTS && q > FLEX_MIN_POINTS_PER_EDGE) {
        int32_t fit = int32_t(std::max<int64_t>(FLEX_MAX_SURFACE_POINTS / edges, FLEX_MIN_POINTS_PER_EDGE));
        // Rounds down here, not up, to stay within the limit: 20000 edges allow 524288 / 20000 =
        // 26 points, so 25 are used. The minimum of 3 still wins over the limit.
        if (fit % 2 == 0) fit--;
        fit = std::max(fit, FLEX_MIN_POINTS_PER_EDGE);
        reportWarning("", 0, 0, "FLEX object " + object.name + ": " + std::to_string(q) + " points on each of its " +
                                    std::to_string(edges) + " edges is more than " +
                                    std::to_string(FLEX_MAX_SURFACE_POINTS) + " surface points; using " +
                                    std::to_string(fit) + " per edge");
        q = fit;
    }
    return q;
}

}  // namespace

// The edge's face numbers refer to the control faces in record 0, so those must be filled before
// this is called.
std::pair<int32_t, int32_t> flexEdgeEnds(const SceneObject& object, const EdgeEntry& edge,
                                         const Vector3* positions) {
    return flexEdgeEndsOf(object.flex[0].controlFaces.data(), edge, positions);
}

void computeFlexBounds(SceneObject& object) {
    boundsOfPoints(object.flex[0].positions, object.flex[0].radius, object.bounds);
}

void setupFlex(SceneObject& object, const float values[FLEX_VALUE_COUNT]) {
    if (object.dummy) return;
    std::string why;
    if (!flexControlMeshUsable(object, why)) {
        // Nothing in the object has been changed yet, so the rejected mesh stays as it was loaded.
        object.flexible = 0;
        reportWarning("", 0, 0, "FLEX object " + object.name + " is not made flexible: " + why);
        return;
    }
    FlexState& f = object.flex[0];
    // Kept in a local because object.vertexCount is replaced by the surface's count further down,
    // while the control arrays and work records keep this size.
    const int32_t n = object.vertexCount;
    f.controlVertexCount = n;
    f.controlFaceCount = object.faceCount;
    f.controlEdgeCount = object.edgeCount;
    f.motion.assign(size_t(n), FlexMotion{});
    f.restLengths.assign(size_t(object.edgeCount), 0.0f);
    // Copied, not moved: the object's own arrays are resized below and go on to hold the surface.
    f.positions = object.positions;
    f.controlNormals = object.normals;
    f.controlNormals.resize(size_t(n));
    f.controlFaces = object.triangles;
    f.controlFaceNormals = object.faceNormals;
    f.controlFaceNormals.resize(size_t(object.faceCount));
    // The loaded edges number control faces, so they leave with the control mesh. The object's own
    // list is emptied because it would not match the surface triangles.
    f.controlEdges = std::move(object.edges);
    f.controlEdges.resize(size_t(object.edgeCount));
    object.edges.clear();
    object.edgeCount = 0;

    f.springStiffness = values[FLEX_STIFFNESS];
    f.springDamping = values[FLEX_DAMPING];
    f.bounce = values[FLEX_BOUNCE] * 0.3333f;
    // A mass of zero, below zero or NaN fails the comparison and leaves both mass and inverse at
    // 0, which also avoids the division.
    f.mass = values[FLEX_MASS] > 0 ? values[FLEX_MASS] : 0.0f;
    f.inverseMass = values[FLEX_MASS] > 0 ? 1.0f / values[FLEX_MASS] : 0.0f;
    f.drag = values[FLEX_DRAG];
    f.gravity = {values[FLEX_GRAVITY_X], values[FLEX_GRAVITY_Y], values[FLEX_GRAVITY_Z]};
    f.radius = values[FLEX_RADIUS];
    f.curveTension = values[FLEX_TENSION];
    f.pointsPerEdge = flexPointsPerEdge(object, values[FLEX_POINTS]);

    const int32_t q = f.pointsPerEdge;
    object.vertexCount = f.controlEdgeCount * q;
    // q is odd, so q / 2 is exact: 3 points per edge give 4 triangles per control face, and 5 give
    // 10.
    object.faceCount = f.controlFaceCount * (6 * (q / 2) - 2);
    // Padded to one pair per control vertex and copied before the resize below, since the blend
    // further down reads the loaded pairs while overwriting this array.
    object.texCoords.resize(size_t(n));  // a mesh read without mapping has none to spread
    std::vector<TexCoord2> loaded = object.texCoords;
    object.positions.resize(size_t(object.vertexCount));
    object.texCoords.resize(size_t(object.vertexCount));
    object.normals.resize(size_t(object.vertexCount));
    object.triangles.resize(size_t(object.faceCount));
    object.faceNormals.resize(size_t(object.faceCount));
    object.faceFlags.resize(size_t(object.faceCount), 0);

    computeFlexBounds(object);
    rebuildFlexSurface(object);

    // Texture coordinates run along each edge from one end's loaded pair to the other's.
    for (int32_t e = 0; e < f.controlEdgeCount; e++) {
        // Samples of edge e occupy e * q to e * q + q - 1, running from end i to end j. With q = 5
        // the weights are 0, 0.25, 0.5, 0.75 and 1; q is at least 3, so the divisor is never zero.
        auto [i, j] = flexEdgeEnds(object, f.controlEdges[size_t(e)], f.positions.data());
        for (int32_t d = 0; d < q; d++) {
            const float x = float(d) / float(q - 1);
            TexCoord2& t = object.texCoords[size_t(e * q + d)];
            t.u = loaded[size_t(i)].u * (1 - x) + loaded[size_t(j)].u * x;
            t.v = loaded[size_t(i)].v * (1 - x) + loaded[size_t(j)].v * x;
        }
    }
    // Has to follow the surface rebuild, as the new list describes the surface triangles and not
    // the control faces.
    if (object.castsShadow) buildEdgeList(object);

    for (int k = 1; k < 5; k++) {
        object.flex[k].motion.assign(size_t(n), FlexMotion{});
        object.flex[k].positions.assign(size_t(n), Vector3{});
    }
    object.flexBoxMode = 0;
    // Rest lengths come from the control mesh as loaded, so the body starts with every edge at its
    // rest length.
    for (int32_t e = 0; e < f.controlEdgeCount; e++) {
        auto [i, j] = flexEdgeEnds(object, f.controlEdges[size_t(e)], f.positions.data());
        f.restLengths[size_t(e)] = vec3Length(vec3Sub(f.positions[size_t(i)], f.positions[size_t(j)]));
    }
    f.nonFiniteReported = 0;
}
