// The three object distortions with arbitrary parameters, source frames and objects whose arrays
// disagree with their counts (as a damaged 3DS file or a morph can leave them).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "geometry/distort.h"

namespace {

// Reads the fuzz input as a stream of small choices, builds one object from it and runs up to four
// distortions on that object in turn. Flag bits decide whether the counts match the array sizes or
// are drawn separately. The reader's position is shared by all steps, so adding or removing a read
// shifts the meaning of every later byte. Reads past the end give 0, so short inputs still build a
// complete object.
struct Bytes {
    const uint8_t* data;
    size_t size, at = 0;
    uint8_t next() { return at < size ? data[at++] : 0; }
    float value() {
        const uint8_t sel = next();
        switch (sel) {
        case 248: return std::numeric_limits<float>::quiet_NaN();
        case 249: return std::numeric_limits<float>::infinity();
        case 250: return -std::numeric_limits<float>::infinity();
        case 251: return 3e38f;
        case 252: return -3e38f;
        case 253: return 1e-7f;
        case 254: return 1e-40f;  // subnormal
        case 255: {
            float f;
            uint32_t bits = uint32_t(next()) | uint32_t(next()) << 8 | uint32_t(next()) << 16 | uint32_t(next()) << 24;
            std::memcpy(&f, &bits, 4);
            return f;
        }
        // Selectors 0 to 247 give steps of 1/16 from -7.75 to 7.6875; 124 is exactly 0, and
        // exhausted input yields -7.75.
        default: return float(int32_t(sel) - 124) / 16.0f;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bytes in{data, size};
    SceneObject o;
    const uint8_t shape = in.next();
    const int32_t n = shape % 40;
    // With bit 0x40 the count ranges from -20 to 235 whatever n is: shape 0x45 makes 29 positions,
    // and a next byte of 0 claims -20.
    o.vertexCount = (shape & 0x40) ? int32_t(in.next()) - 20 : n;
    o.positions.resize(size_t(n));
    o.normals.resize((shape & 0x80) ? size_t(in.next() % 40) : size_t(n));
    for (Vector3& p : o.positions) p = {in.value(), in.value(), in.value()};
    for (Vector3& v : o.normals) v = {in.value(), in.value(), in.value()};
    o.pivot = {in.value(), in.value(), in.value()};
    const uint8_t frames = in.next();
    o.frameCount = int32_t(int8_t(frames)) % 60;
    // At most three frames are filled, though frameCount runs from -59 to 59; a negative count
    // fills none.
    for (int32_t f = 0; f < std::min(std::max(o.frameCount, 0), 3); f++) {
        o.frames[size_t(f)] = o.positions;
        if (frames & 1) o.frames[size_t(f)].resize(size_t(in.next() % 40));
        o.frameNormals[size_t(f)] = o.normals;
        if (frames & 2) o.frameNormals[size_t(f)].resize(size_t(in.next() % 40));
    }
    const uint8_t flags = in.next();
    o.dummy = flags & 1;
    o.visible = !(flags & 2);
    o.castsShadow = (flags & 4) != 0;
    const int32_t faces = in.next() % 16;
    for (int32_t f = 0; f < faces; f++)
        o.triangles.push_back({int32_t(int8_t(in.next())), int32_t(int8_t(in.next())), int32_t(int8_t(in.next()))});
    // Bit 8 lets the count disagree with the 0 to 15 triangles, from -10 to 245.
    o.faceCount = (flags & 8) ? int32_t(in.next()) - 10 : faces;
    o.faceNormals.resize((flags & 16) ? size_t(in.next() % 16) : size_t(faces));

    for (int k = 0; k < 4 && in.at < size; k++) {
        // The remainder keeps its sign, so source covers -7 to 7, including frames that were not
        // filled.
        const int32_t source = int32_t(int8_t(in.next())) % 8;
        float a[3], b[3];
        for (float& x : a) x = in.value();
        for (float& x : b) x = in.value();
        switch (in.next() % 3) {
        case 0: distortRadialWave(o, source, a, b, in.value()); break;
        case 1: distortTwist(o, source, a, b); break;
        default: distortBend(o, source, a); break;
        }
    }
    return 0;
}
