// Per-frame surface preparation on the CPU: morphing between stored frames, the animated bump
// height with its per-vertex light data, and the toon ramp coordinate.
#include <algorithm>
#include <vector>

#include "geometry/nearest.h"
#include "render/front/surface_prep.h"

// Rewrites an object's per-vertex and picture data on the CPU for the current time and lights.
// morphStep replaces the positions, which prepareBump and prepareToon then measure light
// directions from, so it has to run before them. animateBumpHeight is independent of the vertices
// and builds its picture by three calls of averageShifted. prepareToon overwrites the u that the
// non-dot3 form of prepareBump starts from, so their order matters for an object using both. Light
// positions are subtracted directly from vertex positions and must be in the same space.
void morphStep(SceneObject& o, int32_t time) {
    const int32_t frames = std::min(o.frameCount, MAX_MORPH_FRAMES);
    if (o.dummy || frames < 2 || o.morphPeriod <= 0) return;
    // In 64 bits, as the period times the frame count may exceed 32.
    const int64_t cycle = int64_t(o.morphPeriod) * frames;
    int64_t m = int64_t(time) % cycle;
    // The remainder takes the sign of time, so a negative one is moved into the cycle: with a
    // cycle of 300, -50 becomes 250.
    if (m < 0) m += cycle;
    const int32_t k = int32_t(m / o.morphPeriod);
    // The last frame blends back into the first. With 3 frames of period 100, time 250 gives k =
    // 2, k2 = 0 and f = 0.5.
    const int32_t k2 = k + 1 > frames - 1 ? 0 : k + 1;
    const float f = float(m % o.morphPeriod) / float(o.morphPeriod);
    const std::vector<Vector3>& a = o.frames[size_t(k)];
    const std::vector<Vector3>& b = o.frames[size_t(k2)];
    const size_t n = std::min({size_t(o.vertexCount), o.positions.size(), a.size(), b.size()});
    for (size_t v = 0; v < n; v++)
        o.positions[v] = {a[v].x * (1 - f) + b[v].x * f, a[v].y * (1 - f) + b[v].y * f, a[v].z * (1 - f) + b[v].z * f};
    // Only the face normals are rebuilt, and only for casters, whose facing test reads them; the
    // vertex normals stay as they were.
    if (!o.castsShadow) return;
    const size_t faces = std::min(size_t(o.faceCount), std::min(o.triangles.size(), o.faceNormals.size()));
    for (size_t i = 0; i < faces; i++) {
        const Triangle& t = o.triangles[i];
        const Vector3& p0 = o.positions[size_t(t.a)];
        // Left unnormalised, because markFacingLights uses only the sign of the dot product.
        o.faceNormals[i] = vec3Cross(vec3Sub(o.positions[size_t(t.b)], p0), vec3Sub(o.positions[size_t(t.c)], p0));
    }
}

// The low bit of each colour byte is dropped before adding so the sum of two bytes fits; the
// lowest byte is kept whole (its carry falls off the end).
void averageShifted(const uint32_t* a, const uint32_t* b, uint32_t* out, int32_t width, int32_t height, int32_t ax,
                    int32_t ay, int32_t bx, int32_t by) {
    // The masks wrap coordinates only for power-of-two sizes. A negative shift wraps too: at width
    // 256, column -5 reads column 251.
    const uint32_t wm = uint32_t(width - 1), hm = uint32_t(height - 1);
    for (int32_t i = 0; i < height; i++) {
        const uint32_t* rowA = a + ((uint32_t(ay + i) & hm) * uint32_t(width));
        const uint32_t* rowB = b + ((uint32_t(by + i) & hm) * uint32_t(width));
        uint32_t* o = out + size_t(i) * size_t(width);
        for (int32_t j = 0; j < width; j++) {
            const uint32_t pa = rowA[uint32_t(ax + j) & wm], pb = rowB[uint32_t(bx + j) & wm];
            // In a masked byte the result rounds down: 3 and 5 become 2 + 4 = 6, halved to 3.
            o[j] = ((pa & 0xFEFEFEFFu) + (pb & 0xFEFEFEFFu)) >> 1;
        }
    }
}

Vector3 bumpLightSum(const SceneObject& o, int32_t v, int32_t lightCount, const Vector3* lightPositions) {
    Vector3 sum;
    const Vector3& p = o.positions[size_t(v)];
    const Vector3& n = o.normals[size_t(v)];
    for (int32_t l = 0; l < lightCount; l++) {
        Vector3 d = vec3Sub(lightPositions[l], p);
        // Lights behind the vertex or edge-on add nothing; the others count equally, whatever
        // their distance.
        if (vec3Dot(n, d) <= 0) continue;
        vec3Normalize(d);
        sum = vec3Add(sum, d);
    }
    // A single light's direction is already of unit length, or nothing was added, so only a sum of
    // several needs scaling.
    if (lightCount > 1) vec3Normalize(sum);
    return sum;
}

namespace {

bool powerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

// Two shifted copies of the height averaged twice over: a surface that slowly boils.
void animateBumpHeight(SceneObject& o, int32_t time) {
    // Cleared first, so a picture that fails the checks leaves bumpFrame empty.
    o.bumpFrame.clear();
    const int32_t w = o.bumpImageWidth, h = o.bumpImageHeight;
    if (!powerOfTwo(w) || !powerOfTwo(h) || o.bumpImage.size() < size_t(w) * size_t(h)) return;
    // The shift grows by one pixel every d units of time; at time 100, r(4) is 25.
    auto r = [time](double d) { return nearest(double(time) / d); };
    // Scratch pictures are needed because averageShifted reads shifted pixels after writing
    // others, so its output must not be one of its inputs.
    std::vector<uint32_t> a(size_t(w) * size_t(h)), b(a.size());
    o.bumpFrame.resize(a.size());
    const uint32_t* height = o.bumpImage.data();
    averageShifted(height, height, a.data(), w, h, r(4), r(13.5), -r(5), r(6));
    averageShifted(height, height, b.data(), w, h, r(7.5), -r(4.5), r(16.5), r(5));
    averageShifted(a.data(), b.data(), o.bumpFrame.data(), w, h, -r(5.5), r(9.5), r(8.5), -r(7));
}

void prepareBump(SceneObject& o, int32_t lightCount, const Vector3* lightPositions, bool dot3) {
    if (o.dummy || !o.visible || !o.bumpMapped) return;
    const size_t n = size_t(o.vertexCount);
    if (o.positions.size() < n || o.normals.size() < n) return;
    if (dot3 && o.bumpLightColours.size() < n) return;
    if (!dot3 && (o.tangents.size() < n || o.texCoords2.size() < n || o.binormals.size() < n || o.texCoords.size() < n))
        return;
    for (int32_t v = 0; v < o.vertexCount; v++) {
        const Vector3 l = bumpLightSum(o, v, lightCount, lightPositions);
        if (dot3) {
            // Maps each component from -1..1 to 0..1 to fit a colour: (0, 0, 1) becomes (0.5, 0.5,
            // 1), and an unlit vertex is mid grey.
            o.bumpLightColours[size_t(v)] = {l.x * 0.5f + 0.5f, l.y * 0.5f + 0.5f, l.z * 0.5f + 0.5f};
        } else {
            const TexCoord2& t = o.texCoords[size_t(v)];
            // The shifted copy goes to texCoords2, so the offset does not add up from frame to
            // frame.
            o.texCoords2[size_t(v)] = {t.u + vec3Dot(o.tangents[size_t(v)], l) * 0.006f,
                                       t.v + vec3Dot(o.binormals[size_t(v)], l) * 0.006f};
        }
    }
}

void prepareToon(SceneObject& o, int32_t lightCount, const Vector3* lightPositions) {
    if (o.dummy || !o.visible || !o.toon) return;
    const size_t n = std::min({size_t(o.vertexCount), o.positions.size(), o.normals.size(), o.texCoords.size()});
    for (size_t v = 0; v < n; v++) {
        float u = 0;
        for (int32_t l = 0; l < lightCount; l++) {
            Vector3 d = vec3Sub(lightPositions[l], o.positions[v]);
            if (vec3Dot(o.normals[v], d) <= 0) continue;
            vec3Normalize(d);
            u += vec3Dot(o.normals[v], d);
        }
        // Not clamped here: two lights at cosine 0.8 give 1.6. An unlit vertex gets 0, and v is
        // kept.
        o.texCoords[v].u = u;
    }
}
