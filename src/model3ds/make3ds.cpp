// The scene description compiler: a readable text becomes a 3DS file with meshes (mapping
// coordinates, smoothing groups, local axes), omni lights, cameras and a keyframer whose nodes
// carry the hierarchy and TCB keys.
#include <cmath>    // sin, cos, sqrt
#include <cstdio>   // snprintf
#include <functional>
#include <map>
#include <sstream>

#include "geometry/vecmath.h"
#include "pack/text_reader.h"  // lines, words and numbers of the description
#include "model3ds/writer3ds.h"

namespace {

// Compiles a scene description, one statement to a line, into the bytes of a 3DS file.
// parseDescription fills a Description, checkMeshes tests its sizes and vertex numbers, and a
// ChunkWriter then takes the editor part followed by the keyframer. The steps share one error list
// through Parser::fail and carry on after a mistake, so one run can report several; the result is
// empty if the list holds anything at the end. Nodes are tied to meshes, cameras and lights by
// name.
struct Key {
    int32_t frame = 0;
    float value[4] = {0, 0, 0, 0};
    bool tcb = false;
    float t = 0, c = 0, b = 0;
};

// positions and uvs grow together, and smooth holds one value for each three entries of faces.
// Shapes add origin to their positions as they are made, while vertex lines are stored as written.
// group is the smoothing value for the faces still to come, and line serves the checks made after
// parsing.
struct MeshDesc {
    std::string name;
    int line = 0;
    std::vector<Vector3> positions;
    std::vector<TexCoord2> uvs;
    std::vector<uint16_t> faces;  // a, b, c per face
    std::vector<uint32_t> smooth;
    Vector3 origin;
    uint32_t group = 1;
};

enum class NodeType { Object, Dummy, Camera, Light };

// An empty parent makes the node a root. A track that the text does not mention is absent from the
// map, and writeNode then looks for a resting key.
struct NodeDesc {
    NodeType type = NodeType::Object;
    std::string name;
    int line = 0;
    std::string parent;
    bool hasPivot = false;
    Vector3 pivot;
    std::map<std::string, std::vector<Key>> tracks;  // pos, rot, scale, eye, target, roll, fov
};

struct LightDesc {
    std::string name;
    // Position x, y, z, then the three parts of the colour.
    float v[6];
};

struct CameraDesc {
    std::string name;
    // Eye, target, roll and lens: the 32 bytes of the camera record, in its order.
    float v[8];
};

struct Description {
    int32_t frameStart = 0, frameEnd = 100;
    bool hasAmbient = false;
    float ambient[3] = {0, 0, 0};
    std::vector<MeshDesc> meshes;
    std::vector<LightDesc> lights;
    std::vector<CameraDesc> cameras;
    std::vector<NodeDesc> nodes;
};

// Holds the words of the current line and the place reached in them. errors refers to the caller's
// list. Checks that run after parsing set line themselves, so that fail points at the mesh or node
// concerned.
struct Parser {
    std::string source;
    int line = 0;
    std::vector<std::string>& errors;
    std::vector<std::string> words;
    size_t at = 0;

    void fail(const std::string& what) {
        char buf[64];
        std::snprintf(buf, sizeof buf, ":%d: ", line);
        errors.push_back(source + buf + what);
    }
    bool more() const { return at < words.size(); }
    std::string word() { return more() ? words[at++] : std::string(); }
    // Gives 0 after a missing or bad number, so the rest of the line can still be parsed; the
    // recorded error keeps that 0 out of any result.
    float number() {
        std::string w = word();
        if (w.empty()) { fail("a number is missing"); return 0; }
        float v = 0;
        if (!textDecimal(w, v)) fail("\"" + w + "\" is not a number");
        return v;
    }
    // The value passes through a float, which holds whole numbers exactly up to 16777216; 2.6
    // becomes 3.
    int32_t integer() { return int32_t(std::lround(number())); }
};

// Vertices, mapping and faces of the primitives, centred on the mesh origin.
void addVertex(MeshDesc& m, float x, float y, float z, float u, float v) {
    m.positions.push_back({x + m.origin.x, y + m.origin.y, z + m.origin.z});
    m.uvs.push_back({u, v});
}

// A face with two corners at one position (a grid's cells at a sphere's poles) has no area and
// no neighbour across its collapsed edge: it is left out.
void addFace(MeshDesc& m, uint32_t a, uint32_t b, uint32_t c) {
    const auto same = [&](uint32_t i, uint32_t j) {
        // The bounds come first because a face line may name a vertex that has not been given yet.
        return i < m.positions.size() && j < m.positions.size() && vec3Equal(m.positions[i], m.positions[j]);
    };
    if (same(a, b) || same(b, c) || same(a, c)) return;
    m.faces.insert(m.faces.end(), {uint16_t(a), uint16_t(b), uint16_t(c)});
    // Faces and smoothing values are matched by position, so a face left out above must not leave
    // a value here.
    m.smooth.push_back(m.group);
}

// A grid of (cols + 1) × (rows + 1) vertices from a surface function; faces wind so that the
// cross product of the u and v directions points out.
template <typename F>
void addGrid(MeshDesc& m, int cols, int rows, F surface) {
    // Vertex numbers count from what the mesh already holds, so several shapes can share one mesh.
    uint32_t base = uint32_t(m.positions.size());
    for (int j = 0; j <= rows; j++)
        for (int i = 0; i <= cols; i++) {
            // In the last column and row the division gives exactly 1, which the seam and pole
            // tests of the surface functions rely on.
            float u = float(i) / cols, v = float(j) / rows;
            Vector3 p = surface(u, v);
            addVertex(m, p.x, p.y, p.z, u, v);
        }
    for (int j = 0; j < rows; j++)
        for (int i = 0; i < cols; i++) {
            // With 4 columns, the second cell of the first row has a = 1, b = 2, c = 1 + 4 + 1 = 6
            // and d = 7, counted from base. Both triangles start at a and run the same way round.
            uint32_t a = base + j * (cols + 1) + i, b = a + 1, c = a + cols + 1, d = c + 1;
            addFace(m, a, b, d);
            addFace(m, a, d, c);
        }
}

void addBox(MeshDesc& m, float sx, float sy, float sz) {
    const float h[3] = {sx / 2, sy / 2, sz / 2};
    // Each side: the axis it faces, its sign, and the two axes spanning it (u × v = outward).
    const int sides[6][4] = {{0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0}, {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 1, 0}};
    // Each side is a grid of one cell with four vertices of its own, so a box adds 24 vertices.
    for (const auto& s : sides) {
        uint32_t group = m.group;
        // The sides get the bits 1, 2, 4, 8, 16 and 32; the side facing -y, for example, gets 1 <<
        // (1 * 2 + 1) = 8. No two sides share a bit, so none is smoothed into another.
        m.group = 1u << (s[0] * 2 + (s[1] > 0 ? 0 : 1));  // hard edges between the sides
        addGrid(m, 1, 1, [&](float u, float v) {
            float p[3];
            p[s[0]] = h[s[0]] * s[1];
            // Takes u from 0..1 to the full width of the side: with a half size of 2, u = 0.25
            // lands at -1.
            p[s[2]] = (u * 2 - 1) * h[s[2]];
            p[s[3]] = (v * 2 - 1) * h[s[3]];
            return Vector3{p[0], p[1], p[2]};
        });
        // Faces that follow the box go on with the group set before it.
        m.group = group;
    }
}

// The angle of a closed grid's parameter: the last row or column is the first again, computed the
// same way, so a seam's vertices have exactly the same positions and the mesh is closed (edge lists
// pair its faces, shadows and soft bodies can use it).
float wrappedTurn(float t) { return (t >= 1.0f ? 0.0f : t) * 2 * PI_F; }

void addSphere(MeshDesc& m, float r, int segments, int rings) {
    addGrid(m, segments, rings, [&](float u, float v) {
        // Equal pole positions let addFace drop one triangle of each cell in the first and last
        // rows: 8 segments and 4 rings give 64 - 16 = 48 faces.
        if (v <= 0.0f || v >= 1.0f) return Vector3{0, 0, v <= 0.0f ? -r : r};  // one point at each pole
        // a runs once around the z axis, and b climbs from -90 to 90 degrees as v goes from 0 to
        // 1.
        float a = wrappedTurn(u), b = (v - 0.5f) * PI_F;
        return Vector3{r * std::cos(b) * std::cos(a), r * std::cos(b) * std::sin(a), r * std::sin(b)};
    });
}

void addTorus(MeshDesc& m, float major, float minor, int segments, int sides) {
    addGrid(m, segments, sides, [&](float u, float v) {
        float a = wrappedTurn(u), b = wrappedTurn(v);
        // The distance from the z axis: with major 10 and minor 3 it runs between 7 and 13.
        float d = major + minor * std::cos(b);
        return Vector3{d * std::cos(a), d * std::sin(a), minor * std::sin(b)};
    });
}

// A tube of radius tube around the (p, q) torus knot on a torus of radii major and minor.
void addKnot(MeshDesc& m, int p, int q, float major, float minor, float tube, int segments, int sides) {
    // While t goes from 0 to 1 the curve turns p times around the z axis and q times around the
    // ring of the torus, so with whole p and q it ends where it began.
    auto curve = [&](float t) {
        float a = t * 2 * PI_F;
        float d = major + minor * std::cos(q * a);
        return Vector3{d * std::cos(p * a), d * std::sin(p * a), minor * std::sin(q * a)};
    };
    addGrid(m, segments, sides, [&](float u, float v) {
        const float along = u >= 1.0f ? 0.0f : u;  // the tube's end is its start again
        // The direction of the curve is taken from a second point a thousandth of its length of t
        // further on.
        Vector3 c = curve(along), n = curve(along + 0.001f);
        Vector3 t = vec3Sub(n, c);
        vec3Normalize(t);
        Vector3 side = vec3Cross(t, c);  // c is never parallel to the tangent on a knot
        vec3Normalize(side);
        // t and side have length 1 and stand at right angles, so up has length 1 without being
        // normalized.
        Vector3 up = vec3Cross(side, t);
        float b = wrappedTurn(v);
        // Around the tube from up towards -side, so that u x v (along the curve, around the tube)
        // points out of the tube like the other shapes' faces.
        float cb = std::cos(b) * tube, sb = std::sin(b) * tube;
        return Vector3{c.x + up.x * cb - side.x * sb, c.y + up.y * cb - side.y * sb,
                       c.z + up.z * cb - side.z * sb};
    });
}

// A grid shape of cols x rows cells fits when the mesh then still holds at most 65535 vertices
// and faces; checked before anything is made, since huge counts would take all memory.
bool gridFits(Parser& ps, const MeshDesc& m, const char* shape, int cols, int rows) {
    // The sums are made in 64 bits, since large counts from the text would overflow an int
    // product.
    const int64_t vertices = int64_t(m.positions.size()) + (int64_t(cols) + 1) * (int64_t(rows) + 1);
    // Counts two faces for each cell, before addFace leaves any out. In an empty mesh 181 x 181
    // cells give 65522 faces and fit, while 182 x 182 give 66248 and are refused.
    const int64_t faces = int64_t(m.faces.size() / 3) + 2 * int64_t(cols) * int64_t(rows);
    if (vertices > 65535) {
        ps.fail("mesh " + m.name + ": this " + shape + " would give the mesh " + std::to_string(vertices) +
                " vertices; a mesh holds at most 65535");
        return false;
    }
    if (faces > 65535) {
        ps.fail("mesh " + m.name + ": this " + shape + " would give the mesh " + std::to_string(faces) +
                " faces; a mesh holds at most 65535");
        return false;
    }
    return true;
}

// Returns whether the keyword belongs to a mesh, not whether the line was correct: after a bad
// value it still returns true, so parseDescription does not report the keyword as unknown as well.
bool meshLine(Parser& ps, const std::string& k, MeshDesc& m) {
    if (k == "vertex") {
        float x = ps.number(), y = ps.number(), z = ps.number();
        float u = ps.more() ? ps.number() : 0, v = ps.more() ? ps.number() : 0;
        m.positions.push_back({x, y, z});
        m.uvs.push_back({u, v});
    } else if (k == "face") {
        int32_t a = ps.integer(), b = ps.integer(), c = ps.integer();
        // A fourth number changes the group for this face and stays in force for the faces after
        // it.
        if (ps.more()) m.group = uint32_t(ps.integer());
        // Tested before the conversion to unsigned, which would turn -1 into a huge index.
        if (a < 0 || b < 0 || c < 0) ps.fail("a face index is negative");
        else addFace(m, uint32_t(a), uint32_t(b), uint32_t(c));
    } else if (k == "flip") {  // turns the faces made so far inside out (a room seen from within)
        for (size_t f = 0; f < m.faces.size(); f += 3) std::swap(m.faces[f + 1], m.faces[f + 2]);
    } else if (k == "smooth") {
        m.group = uint32_t(ps.integer());
    } else if (k == "origin") {
        // Values in braces are evaluated from left to right, so the three calls take x, y and z in
        // the order of the text.
        m.origin = {ps.number(), ps.number(), ps.number()};
    } else if (k == "box") {
        float x = ps.number(), y = ps.number(), z = ps.number();
        addBox(m, x, y, z);
    } else if (k == "sphere") {
        float r = ps.number();
        int s = ps.integer(), g = ps.integer();
        // Fewer cells would not enclose a volume, and a count of zero would make addGrid divide by
        // zero.
        if (s < 3 || g < 2) ps.fail("a sphere needs at least 3 segments and 2 rings");
        else if (gridFits(ps, m, "sphere", s, g)) addSphere(m, r, s, g);
    } else if (k == "torus") {
        float a = ps.number(), b = ps.number();
        int s = ps.integer(), d = ps.integer();
        if (s < 3 || d < 3) ps.fail("a torus needs at least 3 segments and 3 sides");
        else if (gridFits(ps, m, "torus", s, d)) addTorus(m, a, b, s, d);
    } else if (k == "knot") {
        int p = ps.integer(), q = ps.integer();
        float a = ps.number(), b = ps.number(), t = ps.number();
        int s = ps.integer(), d = ps.integer();
        if (s < 3 || d < 3) ps.fail("a knot needs at least 3 segments and 3 sides");
        else if (gridFits(ps, m, "knot", s, d)) addKnot(m, p, q, a, b, t, s, d);
    } else {
        return false;
    }
    return true;
}

bool nodeLine(Parser& ps, const std::string& k, NodeDesc& n) {
    // How many numbers a key of each track takes. A rotation is an angle in degrees followed by
    // its axis.
    static const std::map<std::string, int> kValues = {{"pos", 3}, {"rot", 4}, {"scale", 3}, {"eye", 3},
                                                        {"target", 3}, {"roll", 1}, {"fov", 1}};
    auto it = kValues.find(k);
    if (it == kValues.end()) return false;
    bool allowed = n.type == NodeType::Camera ? (k == "eye" || k == "target" || k == "roll" || k == "fov")
                   : n.type == NodeType::Light ? k == "pos"
                                               : (k == "pos" || k == "rot" || k == "scale");
    if (!allowed) {
        ps.fail("\"" + k + "\" keys do not belong to this kind of node");
        // The keyword is known and its error has been recorded, so it counts as handled.
        return true;
    }
    Key key;
    key.frame = ps.integer();
    for (int i = 0; i < it->second; i++) key.value[i] = ps.number();
    if (ps.more()) {
        if (ps.word() != "tcb") ps.fail("expected \"tcb T C B\" after the key values");
        key.tcb = true;
        key.t = ps.number(), key.c = ps.number(), key.b = ps.number();
    }
    std::vector<Key>& track = n.tracks[k == "target" ? "target" : k];
    // Equal frames are refused too: a key at frame 10 cannot follow another at 10. The key is
    // still added, so the next line is compared with it.
    if (!track.empty() && track.back().frame >= key.frame) ps.fail("keys must come in increasing frames");
    track.push_back(key);
    return true;
}

void nodeOptions(Parser& ps, NodeDesc& n) {
    while (ps.more()) {
        std::string w = ps.word();
        if (w == "parent") n.parent = ps.word();
        else if (w == "pivot") n.hasPivot = true, n.pivot = {ps.number(), ps.number(), ps.number()};
        else ps.fail("unknown node option \"" + w + "\"");
    }
}

Description parseDescription(const std::string& text, Parser& ps) {
    Description d;
    // At most one of mesh and node is set, and it names the block that takes the lines below it.
    // They point into vectors of d, which is sound because a vector grows only on a line that also
    // sets its pointer anew.
    MeshDesc* mesh = nullptr;
    NodeDesc* node = nullptr;
    for (const TextLine& textLine : textLines(text)) {
        ps.line = textLine.number;
        // Cuts off a comment. Without a # the search gives npos, and substr then keeps the whole
        // line.
        std::string_view raw = textLine.text.substr(0, textLine.text.find('#'));
        ps.words.clear();
        ps.at = 0;
        for (const TextWord& w : textWords(raw, " \t\r\v\f")) ps.words.emplace_back(w.text);
        if (ps.words.empty()) continue;
        std::string k = ps.word();
        // A line that has already failed may have left words unread, so the test for too many
        // values is skipped for it.
        size_t errorsBefore = ps.errors.size();
        if (k == "frames") {
            d.frameStart = ps.integer(), d.frameEnd = ps.integer();
        } else if (k == "ambient") {
            d.hasAmbient = true;
            for (float& v : d.ambient) v = ps.number();
        } else if (k == "mesh") {
            d.meshes.push_back(MeshDesc{});
            mesh = &d.meshes.back(), node = nullptr;
            mesh->name = ps.word();
            mesh->line = ps.line;
        } else if (k == "light") {
            LightDesc l;
            l.name = ps.word();
            for (float& v : l.v) v = ps.number();
            d.lights.push_back(l);
            mesh = nullptr, node = nullptr;
        } else if (k == "camera") {
            CameraDesc c;
            c.name = ps.word();
            for (int i = 0; i < 6; i++) c.v[i] = ps.number();
            // Roll and lens may be left out and are then 0 and 35.
            c.v[6] = ps.more() ? ps.number() : 0;
            c.v[7] = ps.more() ? ps.number() : 35;
            d.cameras.push_back(c);
            mesh = nullptr, node = nullptr;
        } else if (k == "node" || k == "dummy" || k == "cameranode" || k == "lightnode") {
            d.nodes.push_back(NodeDesc{});
            node = &d.nodes.back(), mesh = nullptr;
            node->type = k == "node" ? NodeType::Object : k == "dummy" ? NodeType::Dummy
                         : k == "cameranode" ? NodeType::Camera : NodeType::Light;
            node->name = ps.word();
            node->line = ps.line;
            nodeOptions(ps, *node);
        } else if (mesh && meshLine(ps, k, *mesh)) {
        } else if (node && nodeLine(ps, k, *node)) {
        } else {
            // Reached when the keyword opens no block and the open one, if there is one, does not
            // take it.
            ps.fail("unknown keyword \"" + k + "\"" + (mesh || node ? "" : " outside a mesh or node"));
        }
        if (ps.errors.size() == errorsBefore && ps.more()) ps.fail("too many values");
        // The entries named here were added by this same line, so back() and the pointers refer to
        // it.
        if ((k == "mesh" || k == "light" || k == "camera" || k == "node" || k == "dummy" ||
             k == "cameranode" || k == "lightnode") &&
            (k == "mesh" ? mesh->name : k == "light" ? d.lights.back().name
             : k == "camera" ? d.cameras.back().name : node->name).empty())
            ps.fail("\"" + k + "\" needs a name");
    }
    return d;
}

void checkMeshes(Parser& ps, const Description& d) {
    for (const MeshDesc& m : d.meshes) {
        // Parsing has left line at the end of the text; this points the messages at the mesh.
        ps.line = m.line;
        if (m.positions.size() > 65535) ps.fail("mesh " + m.name + " has more than 65535 vertices");
        if (m.faces.size() / 3 > 65535) ps.fail("mesh " + m.name + " has more than 65535 faces");
        for (uint16_t i : m.faces)
            if (i >= m.positions.size()) {
                ps.fail("mesh " + m.name + ": a face names vertex " + std::to_string(i) + " of " +
                        std::to_string(m.positions.size()));
                // One bad index is enough to report for a mesh.
                break;
            }
    }
}

void writeMeshChunk(ChunkWriter& w, const MeshDesc& m) {
    std::vector<Triangle> faces;
    for (size_t f = 0; f + 2 < m.faces.size(); f += 3) faces.push_back({m.faces[f], m.faces[f + 1], m.faces[f + 2]});
    // The three axes are unturned, and the last three numbers give the point around which the mesh
    // was built.
    const float axes[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, m.origin.x, m.origin.y, m.origin.z};
    writeMeshChunk(w, m.name, m.positions, faces, m.uvs, m.smooth, axes);
}

void writeTrackChunk(ChunkWriter& w, uint16_t id, const std::vector<Key>& keys, int values) {
    w.begin(id);
    w.u16(0);
    // Eight unused bytes between the track's flags and its key count, which readTrackHeader skips.
    w.u32(0), w.u32(0);
    w.u32(uint32_t(keys.size()));
    for (const Key& k : keys) {
        w.u32(uint32_t(k.frame));
        // Bits 0 to 2 announce three floats before the values, so a position key takes 18 bytes
        // without them and 30 with them.
        w.u16(k.tcb ? 0x0007 : 0);
        if (k.tcb) w.floats({k.t, k.c, k.b});
        for (int i = 0; i < values; i++) w.f32(k.value[i]);
    }
    w.end();
}

void writeNode(ChunkWriter& w, uint16_t chunk, const std::string& name, const std::string& instance,
                uint16_t parent, int16_t id, const NodeDesc* n,
                const std::vector<std::pair<uint16_t, std::string>>& tracks,
                const std::map<std::string, Key>& rest) {
    // Writes one node with its header ahead of its pivot and tracks, because a reader takes the
    // name they belong to from the header. n may be null when the text gives no node; the tracks
    // then come from rest alone.
    w.begin(chunk);
    w.begin(0xB030);
    w.u16(uint16_t(id));
    w.end();
    w.begin(0xB010);
    w.str(name);
    w.u16(0), w.u16(0), w.u16(parent);
    w.end();
    // A dummy passes its own name here, since its header holds the name shared by dummies.
    if (!instance.empty()) {
        w.begin(0xB011);
        w.str(instance);
        w.end();
    }
    if (n && n->hasPivot) {
        w.begin(0xB013);
        w.floats({n->pivot.x, n->pivot.y, n->pivot.z});
        w.end();
    }
    for (const auto& [id2, key] : tracks) {
        static const std::map<std::string, int> kValues = {{"pos", 3}, {"rot", 4}, {"scale", 3},
                                                           {"eye", 3}, {"target", 3}, {"roll", 1},
                                                           {"fov", 1}};
        // A copy, so the resting key and the change to radians below do not reach the description.
        std::vector<Key> keys;
        if (n) {
            auto it = n->tracks.find(key);
            if (it != n->tracks.end()) keys = it->second;
        }
        if (keys.empty()) {
            // Every track gets a key where the text gives none, so the node rests where the
            // editor part of the file puts it.
            auto def = rest.find(key);
            // rest has no fov entry, so a camera without fov keys gets a track with no keys.
            if (def != rest.end()) keys.push_back(def->second);
        }
        // Only the angle is converted; the other three values are the axis. 180 becomes about
        // 3.1416.
        if (key == "rot")
            for (Key& k : keys) k.value[0] *= PI_F / 180;  // degrees in the text, radians in the file
        writeTrackChunk(w, id2, keys, kValues.at(key));
    }
    w.end();
}

// Nodes depth first: each node's children follow it, so parent values index the written list.
std::vector<const NodeDesc*> nodeOrder(Parser& ps, const Description& d) {
    std::vector<const NodeDesc*> order;
    std::map<std::string, int> seen;
    for (const NodeDesc& n : d.nodes) {
        // Cameras and lights stand outside the hierarchy, so they may also share a name with an
        // object.
        if (n.type != NodeType::Object && n.type != NodeType::Dummy) continue;
        ps.line = n.line;
        if (seen.count(n.name)) ps.fail("node " + n.name + " is given twice");
        if (!n.parent.empty() && !seen.count(n.parent))
            ps.fail("node " + n.name + ": its parent " + n.parent + " must be given before it");
        seen[n.name] = 1;
    }
    // Given a, b and then c with parent a, the order becomes a, c, b: children are placed before
    // the next node of their parent's level.
    std::function<void(const std::string&)> visit = [&](const std::string& parent) {
        for (const NodeDesc& n : d.nodes)
            if ((n.type == NodeType::Object || n.type == NodeType::Dummy) && n.parent == parent) {
                order.push_back(&n);
                visit(n.name);
            }
    };
    // Skipped after an error, because the recursion needs unique names: a second node A with
    // parent A would make visit call itself without end.
    if (ps.errors.empty()) visit("");
    return order;
}

Key keyOf(float a, float b = 0, float c = 0, float d = 0) {
    Key k;
    k.value[0] = a, k.value[1] = b, k.value[2] = c, k.value[3] = d;
    return k;
}

const NodeDesc* findNodeDesc(const Description& d, NodeType type, const std::string& name) {
    // The type has to match as well, so a camera and a mesh of one name keep separate keys.
    for (const NodeDesc& n : d.nodes)
        if (n.type == type && n.name == name) return &n;
    return nullptr;
}

void writeKeyframer(ChunkWriter& w, Parser& ps, const Description& d) {
    std::vector<const NodeDesc*> order = nodeOrder(ps, d);
    w.begin(0xB000);
    w.begin(0xB00A);
    w.u16(5), w.str("MAXSCENE"), w.u16(uint16_t(d.frameEnd));
    w.end();
    w.begin(0xB008);
    w.u32(uint32_t(d.frameStart)), w.u32(uint32_t(d.frameEnd));
    w.end();
    const std::vector<std::pair<uint16_t, std::string>> objectTracks = {{0xB020, "pos"}, {0xB021, "rot"},
                                                                         {0xB022, "scale"}};
    std::map<std::string, uint16_t> index;
    int16_t id = 0;
    for (const NodeDesc* n : order) {
        // A parent comes earlier in order, so its number is already in index. Objects are numbered
        // first, from 0, which makes a number equal to the node's place in order. For a, its child
        // c, then b, the parent values are 0xFFFF, 0 and 0xFFFF.
        uint16_t parent = n->parent.empty() ? 0xFFFF : index[n->parent];
        index[n->name] = uint16_t(id);
        bool dummy = n->type == NodeType::Dummy;
        // Without position keys an object stays where its vertices are: at its local origin.
        Vector3 origin;
        // Only a root takes over the mesh's origin; a node with a parent rests at 0, 0, 0 unless
        // it has position keys.
        for (const MeshDesc& m : d.meshes)
            if (m.name == n->name && n->parent.empty()) origin = m.origin;
        // The resting pose: no turn about the z axis and a scale of 1.
        std::map<std::string, Key> rest = {{"pos", keyOf(origin.x, origin.y, origin.z)},
                                           {"rot", keyOf(0, 0, 0, 1)}, {"scale", keyOf(1, 1, 1)}};
        writeNode(w, 0xB002, dummy ? "$$$DUMMY" : n->name, dummy ? n->name : "", parent, id++, n,
                   objectTracks, rest);
    }
    for (const CameraDesc& c : d.cameras) {
        // A camera becomes two nodes of one name that draw on the same description: one holds the
        // eye, fov and roll, the other the target.
        const NodeDesc* n = findNodeDesc(d, NodeType::Camera, c.name);
        std::map<std::string, Key> rest = {{"eye", keyOf(c.v[0], c.v[1], c.v[2])},
                                           {"target", keyOf(c.v[3], c.v[4], c.v[5])}, {"roll", keyOf(c.v[6])}};
        writeNode(w, 0xB003, c.name, "", 0xFFFF, id++, n, {{0xB020, "eye"}, {0xB023, "fov"}, {0xB024, "roll"}},
                   rest);
        writeNode(w, 0xB004, c.name, "", 0xFFFF, id++, n, {{0xB020, "target"}}, rest);
    }
    for (const LightDesc& l : d.lights) {
        const NodeDesc* n = findNodeDesc(d, NodeType::Light, l.name);
        writeNode(w, 0xB005, l.name, "", 0xFFFF, id++, n, {{0xB020, "pos"}},
                   {{"pos", keyOf(l.v[0], l.v[1], l.v[2])}});
    }
    w.end();
    // This can wait until the nodes are written, since any message added here makes
    // compile3dsDescription drop the bytes.
    for (const NodeDesc& n : d.nodes) {
        // A dummy stands for itself and needs no counterpart in the editor part.
        bool known = n.type == NodeType::Dummy ||
                     (n.type == NodeType::Object && [&] { for (auto& m : d.meshes) if (m.name == n.name) return true; return false; }()) ||
                     (n.type == NodeType::Camera && [&] { for (auto& c : d.cameras) if (c.name == n.name) return true; return false; }()) ||
                     (n.type == NodeType::Light && [&] { for (auto& l : d.lights) if (l.name == n.name) return true; return false; }());
        ps.line = n.line;
        if (!known) ps.fail("node " + n.name + " names no mesh, camera or light of the description");
    }
}

}  // namespace

std::vector<uint8_t> compile3dsDescription(const std::string& text, const std::string& sourceName,
                                           std::vector<std::string>& errors) {
    Parser ps{sourceName, 0, errors, {}, 0};
    Description d = parseDescription(text, ps);
    checkMeshes(ps, d);
    for (const MeshDesc& m : d.meshes)  // a mesh without a node of its own gets a plain one
        if (!findNodeDesc(d, NodeType::Object, m.name)) d.nodes.push_back(NodeDesc{NodeType::Object, m.name, m.line, "", false, {}, {}});
    ChunkWriter w;
    w.begin(0x4D4D);
    w.begin(0x0002);
    w.u32(3);
    w.end();
    w.begin(0x3D3D);
    w.begin(0x3D3E);
    w.u32(3);
    w.end();
    w.begin(0x0100);
    w.f32(1);
    w.end();
    if (d.hasAmbient) {
        w.begin(0x2100);
        w.colour(d.ambient[0], d.ambient[1], d.ambient[2]);
        w.end();
    }
    // The meshes, lights and cameras go inside the editor chunk opened above, which stays open
    // until the last of them is written.
    for (const MeshDesc& m : d.meshes) writeMeshChunk(w, m);
    for (const LightDesc& l : d.lights) {
        w.begin(0x4000);
        w.str(l.name);
        w.begin(0x4600);
        w.floats({l.v[0], l.v[1], l.v[2]});
        // The colour is a chunk of its own inside the light, after the 12 bytes of position.
        w.colour(l.v[3], l.v[4], l.v[5]);
        w.end();
        w.end();
    }
    for (const CameraDesc& c : d.cameras) {
        w.begin(0x4000);
        w.str(c.name);
        w.begin(0x4700);
        for (float v : c.v) w.f32(v);
        w.end();
        w.end();
    }
    w.end();
    // The keyframer comes after the editor part because readKeyframer looks its nodes up by name
    // among objects, cameras and lights that are already read.
    writeKeyframer(w, ps, d);
    w.end();
    // The list has to be empty on entry, since a message from an earlier call also gives an empty
    // result.
    if (!errors.empty()) return {};
    return w.bytes;
}
