// Silhouette search: the edges of a caster where a lit and an unlit face meet, and its open
// edges, extruded away from the light into strips. No GL call.
#include <algorithm>  // std::min
#include <cstdio>     // fprintf

#include "render/frame_stats.h"
#include "render/front/scene_list.h"  // sceneLightCount
#include "render/shadows.h"

namespace {

// Turns a caster's edge list and its facing bits into the side strips of its shadow volume, four
// vertices per strip. shadowBuildVolumes empties the list, asks shadowCasterReady, then runs
// buildLight for each chosen light whose shadow flag is set. buildLight keeps the edges where
// facing changes, and open edges, and hands their end points to appendStrip. The lightShadowFlags
// and faceFlags must already be filled for the same lights in the same order, because both are
// only read here. Edges that give no strip through bad indices or a full list are counted and
// reported once per call.
struct StripSource {
    const SceneObject& object;
    int32_t faces;     // faces with a triangle, a normal and facing bits
    int32_t vertices;  // positions
};

bool faceUsable(const StripSource& src, int32_t f) {
    if (f >= src.faces) return false;
    const Triangle& t = src.object.triangles[f];
    return t.a >= 0 && t.b >= 0 && t.c >= 0 && t.a < src.vertices && t.b < src.vertices && t.c < src.vertices;
}

// The distance is measured from p, not from the light: with the light at the origin, p = (0, 0, 2)
// ends at z = 2 + SHADOW_EXTRUSION.
Vector3 extruded(const Vector3& p, const Vector3& light) {
    Vector3 d = vec3Sub(p, light);
    vec3Normalize(d);
    return Vector3{p.x + SHADOW_EXTRUSION * d.x, p.y + SHADOW_EXTRUSION * d.y, p.z + SHADOW_EXTRUSION * d.z};
}

// Appends the strip a, a', b, b'; false (and nothing written) when the list is full.
bool appendStrip(ShadowVolumeList& list, const Vector3& a, const Vector3& b, const Vector3& light) {
    // The limit covers the whole list, so with several lights in one call the earlier ones can use
    // up the room of the later ones.
    if (list.strips >= SHADOW_MAX_STRIPS) return false;
    list.vertices.push_back(a);
    list.vertices.push_back(extruded(a, light));
    list.vertices.push_back(b);
    list.vertices.push_back(extruded(b, light));
    list.strips++;
    return true;
}

bool sameAsAnyCorner(const StripSource& src, int32_t vertex, const Triangle& g) {
    const Vector3* p = src.object.positions.data();
    return vertexSame(p, vertex, g.a) || vertexSame(p, vertex, g.b) || vertexSame(p, vertex, g.c);
}

// The corner slots s, t of the lit face F that it shares with G, in F's winding.
void sharedSlots(const StripSource& src, const Triangle& f, const Triangle& g, int& s, int& t) {
    // Of two shared slots the lower is 0 or 1, so slot 2 need not be tried. Without a match s
    // stays 1 and t stays 2, which are still valid corners.
    s = 1;
    for (int k = 0; k < 2; k++)
        if (sameAsAnyCorner(src, f[k], g)) {
            s = k;
            break;
        }
    t = 2;
    for (int k = s + 1; k <= 2; k++)
        if (sameAsAnyCorner(src, f[k], g)) {
            t = k;
            break;
        }
    // The winding runs 0, 1, 2 and back to 0, so an edge on slots 0 and 2 goes from 2 to 0. The
    // pairs 0, 1 and 1, 2 are already in order.
    if (s == 0 && t == 2) s = 2, t = 0;
}

// The strips of one light; returns the strips and entries that could not be written.
int32_t buildLight(const StripSource& src, uint16_t bit, const Vector3& light, ShadowVolumeList& list) {
    int32_t dropped = 0;
    const SceneObject& o = src.object;
    const int32_t edges = std::min(o.edgeCount, int32_t(o.edges.size()));
    for (int32_t e = 0; e < edges; e++) {
        const EdgeEntry& entry = o.edges[e];
        if (!faceUsable(src, entry.faceA)) {
            dropped++;
            continue;
        }
        const Triangle& fa = o.triangles[entry.faceA];
        const bool litA = (o.faceFlags[entry.faceA] & bit) != 0;
        int32_t from, to;
        // An open edge stores its first corner slot in faceB: EDGE_OPEN + 2 gives k = 2 and m = 0,
        // the edge from corner 2 to corner 0. It yields a strip whether its face is lit or not,
        // with the direction reversed for an unlit face.
        if (entry.faceB >= EDGE_OPEN) {
            const int k = entry.faceB - EDGE_OPEN, m = (k + 1) % 3;
            from = litA ? fa[k] : fa[m];
            to = litA ? fa[m] : fa[k];
        } else {
            // This has to follow the open-edge test, since those values are not face indices.
            if (!faceUsable(src, entry.faceB)) {
                dropped++;
                continue;
            }
            const bool litB = (o.faceFlags[entry.faceB] & bit) != 0;
            if (litA == litB) continue;  // not on the silhouette
            // f is the lit face of the pair, so from and to follow the lit winding and the strips
            // of a light are all turned the same way.
            const Triangle& f = litA ? fa : o.triangles[entry.faceB];
            const Triangle& g = litA ? o.triangles[entry.faceB] : fa;
            int s, t;
            sharedSlots(src, f, g, s, t);
            from = f[s];
            to = f[t];
        }
        // The loop goes on when the list is full, so the count includes every strip that found no
        // room.
        if (!appendStrip(list, o.positions[from], o.positions[to], light)) dropped++;
    }
    return dropped;
}

}  // namespace

bool shadowCasterReady(const SceneObject& object) {
    const bool hasEdges = object.edgeCount > 0 && !object.edges.empty();
    // An object without faces counts as ready: it has nothing to extrude and needs no warning.
    const bool ready = hasEdges || object.faceCount == 0;
    EffectsState& state = effectsState();
    // The set only keeps the messages from repeating each frame; readiness itself is worked out
    // anew on every call.
    if (state.shadowChecked.count(&object)) return ready;
    state.shadowChecked.insert(&object);
    if (!ready) {
        std::fprintf(stderr,
                     "object %s: casts a shadow but has no edge list (%d faces; at most %d can have one): "
                     "drawn without a shadow\n",
                     object.name.c_str(), object.faceCount, EDGE_MAX_FACES);
        return false;
    }
    int32_t open = 0;
    for (int32_t e = 0; e < std::min(object.edgeCount, int32_t(object.edges.size())); e++)
        open += object.edges[e].faceB >= EDGE_OPEN;
    if (open > 0)
        std::fprintf(stderr,
                     "object %s: casts a shadow from an open mesh (%d open edges): its volume is not "
                     "closed where the mesh is open\n",
                     object.name.c_str(), open);
    return true;
}

void shadowBuildVolumes(const SceneObject& object, const Scene3D& scene, const Vector3* lightPositions,
                        int32_t light, ShadowVolumeList& list) {
    // Emptied before the early return, so a reused list never keeps the strips of an earlier
    // object.
    list.vertices.clear();
    list.strips = 0;
    if (object.dummy || !object.visible || !lightPositions || !shadowCasterReady(object)) return;
    // The face count is the smallest of the three, so one faceUsable test covers both the triangle
    // and its facing bits.
    const StripSource src{object,
                          std::min({object.faceCount, int32_t(object.triangles.size()),
                                    int32_t(object.faceFlags.size())}),
                          int32_t(object.positions.size())};
    const int32_t lights = sceneLightCount(scene);
    int32_t dropped = 0;
    for (int32_t p = 0; p < lights; p++) {
        // A light of -1 selects all lights, another value only that one.
        if ((light != -1 && p != light) || !object.lightShadowFlags[p]) continue;
        // The bit must match markFacingLights: light 0 uses bit 15 and light 15 uses bit 0.
        dropped += buildLight(src, uint16_t(1u << (15 - p)), lightPositions[p], list);
    }
    renderCapDropped(RenderCap::ShadowStrips, dropped);
}
