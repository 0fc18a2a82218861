// The keyframer chunk: node hierarchy, dummies, pivots and the key tracks of objects, cameras,
// camera targets and omni lights.
#include "pack/report.h"

#include "model3ds/reader3ds.h"

namespace {

// Walks the keyframer chunks and attaches hierarchy and animation to the objects, cameras and
// lights already in the scene. readKeyframer picks the node kind, readNode walks that node's
// chunks, and the names and numbers left in Reader3ds carry context from one chunk to the next. A
// node's header must therefore come before its instance name, pivot and tracks, which find their
// owner by the current name. Parents are recorded by name, and the walk limit below ends parent
// chains that loop.
constexpr int kMaxParentWalk = 64;
const char* const kDummyName = "$$$DUMMY";

// The first match wins, so an object with a repeated name is hidden behind the earlier one. An
// index stays good when the objects vector grows; a pointer would not.
int32_t findObject(const Scene3D& s, const std::string& name) {
    for (size_t i = 0; i < s.objects.size(); i++)
        if (s.objects[i].name == name) return int32_t(i);
    return -1;
}

template <typename T>
T* findNamed(std::vector<T>& list, const std::string& name) {
    for (T& item : list)
        if (item.name == name) return &item;
    return nullptr;
}

// The parent of a node that does not follow its parent directly: walk up from the previous node
// until a node with the same parent value is found; this node is its sibling. A name that
// matches no object, or a chain longer than the walk allows, gives no parent.
std::string siblingParent(const Reader3ds& r, uint32_t parent) {
    // With A at the root, B under A (value 0), C under B (value 1) and then D with value 0, the
    // walk starts at C, whose value differs, goes up to B, whose value is 0, and returns B's
    // parent, A.
    std::string t = r.previousName;
    for (int level = 0; level < kMaxParentWalk; level++) {
        int32_t j = findObject(r.scene, t);
        if (j < 0) return "";
        const SceneObject& o = r.scene.objects[j];
        if (uint32_t(o.parentNode) == parent) return o.parentName;
        t = o.parentName;
    }
    return "";
}

void readNodeHeader(Reader3ds& r) {
    r.currentName = r.in.cstring(255);
    r.in.u16();  // flags 1
    r.in.u16();  // flags 2
    uint32_t parent = r.in.u16();
    if (r.currentName == kDummyName) {
        // A dummy's object is made here rather than by the scene part, and before the lookup
        // below, which would otherwise find nothing to attach the node to.
        SceneObject d = meshDefaults(kDummyName);
        d.visible = 0;
        d.dummy = 1;
        r.scene.objects.push_back(std::move(d));
        r.scene.objectCount = int32_t(r.scene.objects.size());
    }
    r.foundObject = findObject(r.scene, r.currentName);
    // A name that matches no object, as for a camera or light, leaves previousParent and
    // previousName alone, so the parent chain is undisturbed; currentName still serves the node's
    // tracks.
    if (r.foundObject < 0) return;
    std::string parentName;
    // A value above the previous node's means one level down, so the previous node is the parent:
    // 1 after 0, for example. After a root the previous value is the no-parent marker, which is no
    // depth to compare with and gets its own test.
    if (parent == NO_PARENT_NODE) parentName = "";
    else if (parent > r.previousParent || r.previousParent == NO_PARENT_NODE) parentName = r.previousName;
    else parentName = siblingParent(r, parent);
    SceneObject& o = r.scene.objects[r.foundObject];
    o.parentNode = int32_t(parent);
    o.parentName = parentName;
    r.previousParent = parent;
    r.previousName = r.currentName;
}

void readInstanceName(Reader3ds& r) {
    r.currentName = r.in.cstring(255);
    if (r.foundObject < 0) return;
    // The old name is gone after this, so currentName and previousName must follow; otherwise this
    // node's tracks and the next node's parent lookup would search for a name no longer there.
    r.scene.objects[r.foundObject].name = r.currentName;
    r.previousName = r.currentName;
}

void readPivot(Reader3ds& r, const Chunk3ds& c) {
    if (recordsBefore(r, c.end, 1, 12) != 1) return;
    float px = r.in.f32(), py = r.in.f32(), pz = r.in.f32();
    int32_t i = findObject(r.scene, r.currentName);
    if (i < 0) return;
    if (const float p[3] = {px, py, pz}; !allFinite(p, 3)) {
        reportWarning(r.fileName, 0, 0,
                      reportText("node %s: its pivot is not made of finite numbers; it is left out", r.currentName.c_str()));
        return;
    }
    SceneObject& o = r.scene.objects[i];
    // Elements 12 to 14 are the translation: from 0, a pivot x of 2 gives -2. The inverse is
    // rebuilt at once so that the two matrices keep matching.
    o.localMatrix[12] -= px;
    o.localMatrix[13] -= py;
    o.localMatrix[14] -= pz;
    o.localMatrixInverse = matInvertOrthogonal(o.localMatrix);
}

// Track header: flags, eight unused bytes, key count. Returns the number of keys that can be
// whole before the chunk's end, given the size of a key's value.
uint32_t readTrackHeader(Reader3ds& r, const Chunk3ds& c, size_t valueSize) {
    r.in.u16();
    r.in.skip(8);
    uint32_t n = r.in.u32();
    if (r.in.failed) return 0;
    // The smallest key is a 4-byte frame and 2 bytes of flags plus its value. A position key takes
    // at least 18 bytes, so 40 bytes left hold 2 keys whatever the count claims, which also bounds
    // the allocation. Optional spline values make keys longer, so the key loops still check the
    // position.
    uint32_t room = recordsBefore(r, c.end, n, 6 + valueSize);
    if (room < n)
        reportWarning(r.fileName, 0, 0,
                      reportText("node %s: track 0x%04X holds %u of %u keys", r.currentName.c_str(), c.id, room, n));
    return room;
}

void reportBrokenKeys(const Reader3ds& r, const Chunk3ds& c, uint32_t broken) {
    if (broken)
        reportWarning(r.fileName, 0, 0,
                      reportText("node %s: track 0x%04X: %u keys hold numbers that are not finite; they are left out",
                                 r.currentName.c_str(), c.id, broken));
}

// Frame, spline flags and the optional spline values; returns the tension (0.5 when absent).
float readKeyHeader(Reader3ds& r, int32_t& frame) {
    frame = int32_t(r.in.u32());
    uint16_t flags = r.in.u16();
    float tension = 0.5f;
    for (int bit = 0; bit < 5; bit++) {
        // Each of the five low bits that is set stands for one float in the file. All of them must
        // be consumed, used or not, to stay aligned: flags 0x05 mean two floats, the first being
        // the tension.
        if (!(flags & (1 << bit))) continue;
        float v = r.in.f32();
        if (bit == 0) tension = v;
    }
    return tension;
}

void readKeyTrack(Reader3ds& r, const Chunk3ds& c, KeyList* target, int values) {
    uint32_t n = readTrackHeader(r, c, size_t(values) * 4);
    if (!target) return;  // read and dropped
    keyListInit(*target, n);
    uint32_t broken = 0;
    for (uint32_t i = 0; i < n && !r.in.failed; i++) {
        int32_t frame;
        float tension = readKeyHeader(r, frame);
        float v[4] = {0, 0, 0, tension};
        // A one-value track leaves v[1] and v[2] at 0. The tension sits in v[3], so the finite
        // test below covers it too.
        for (int k = 0; k < values; k++) v[k] = r.in.f32();
        // A key that ran past the chunk's end took bytes of the next chunk, so it is discarded and
        // the track ends with the keys before it.
        if (r.in.failed || r.in.pos > c.end) break;
        if (!allFinite(v, 4)) {
            broken++;
            continue;
        }
        keyListAppend(*target, frame, tension, v[0], v[1], v[2]);
    }
    // Runs after the loop, when the list holds all its keys.
    keyListTangents(*target);
    reportBrokenKeys(r, c, broken);
}

// 3DS rotation keys are relative to the previous key, so they are accumulated.
void readRotationTrack(Reader3ds& r, const Chunk3ds& c, SceneObject* o) {
    uint32_t n = readTrackHeader(r, c, 16);
    if (!o) return;
    RotationTrack& track = o->rotationTrack;
    track.capacity = int32_t(n);
    track.count = 0;
    track.keys.assign(n, RotationKey{});
    // The identity rotation, so the first key's turn is taken as absolute.
    Quaternion acc{1, 0, 0, 0};
    uint32_t broken = 0;
    for (uint32_t i = 0; i < n && !r.in.failed; i++) {
        int32_t frame;
        readKeyHeader(r, frame);
        float angle = r.in.f32(), ax = r.in.f32(), ay = r.in.f32(), az = r.in.f32();
        if (r.in.failed || r.in.pos > c.end) break;
        if (const float v[4] = {angle, ax, ay, az}; !allFinite(v, 4)) {
            broken++;
            continue;
        }
        // The order of the factors matters, since rotations do not commute. Two quarter turns
        // about one axis store a quarter turn, then a half turn. A key left out above adds
        // nothing, so later keys build on the last good one.
        acc = quatMultiply(acc, quatFromAxisAngle(angle, ax, ay, az));
        if (track.count < track.capacity) {
            RotationKey& k = track.keys[track.count++];
            k.time = frame;
            k.value = acc;
        }
    }
    // Uses track.count, which is below keys.size() when keys were left out or cut off.
    buildRotationTangents(track);
    reportBrokenKeys(r, c, broken);
}

SceneObject* trackObject(Reader3ds& r) {
    // The kind is tested before the name, so a camera or light node cannot animate an object of
    // the same name. The pointer is good only until an object is added, hence a fresh lookup for
    // each track.
    if (r.nodeKind != NodeKind::Object) return nullptr;
    int32_t i = findObject(r.scene, r.currentName);
    return i < 0 ? nullptr : &r.scene.objects[i];
}

SceneCamera* trackCamera(Reader3ds& r, NodeKind kind) {
    return r.nodeKind == kind ? findNamed(r.scene.cameras, r.currentName) : nullptr;
}

void readPositionTrack(Reader3ds& r, const Chunk3ds& c) {
    // Stays null when the node's owner is not found; readKeyTrack then still reads the header and
    // reports a short track.
    KeyList* target = nullptr;
    if (SceneObject* o = trackObject(r)) target = &o->positionTrack;
    else if (SceneCamera* cam = trackCamera(r, NodeKind::Camera)) target = &cam->eyeTrack;
    else if (SceneCamera* tgt = trackCamera(r, NodeKind::Target)) target = &tgt->targetTrack;
    else if (r.nodeKind == NodeKind::Light)
        if (SceneLight* l = findNamed(r.scene.lights, r.currentName)) target = &l->positionTrack;
    readKeyTrack(r, c, target, 3);
}

void readNode(Reader3ds& r, const Chunk3ds& node, NodeKind kind) {
    r.nodeKind = kind;
    r.foundObject = -1;  // an instance name before any header of this node renames nothing
    while (r.in.pos < node.end) {
        Chunk3ds c = readChunk(r);
        if (!c.valid) break;
        switch (c.id) {
        case 0xB010: readNodeHeader(r); break;
        case 0xB011: readInstanceName(r); break;
        case 0xB013: readPivot(r, c); break;
        case 0xB020: readPositionTrack(r, c); break;
        case 0xB021: readRotationTrack(r, c, trackObject(r)); break;
        case 0xB022: {
            SceneObject* o = trackObject(r);
            readKeyTrack(r, c, o ? &o->scaleTrack : nullptr, 3);
            break;
        }
        case 0xB023: {
            SceneCamera* cam = trackCamera(r, NodeKind::Camera);
            readKeyTrack(r, c, cam ? &cam->fovTrack : nullptr, 1);
            break;
        }
        case 0xB024: {
            SceneCamera* cam = trackCamera(r, NodeKind::Camera);
            readKeyTrack(r, c, cam ? &cam->rollTrack : nullptr, 1);
            break;
        }
        default: break;
        }
        // Moves by the chunk's own length, not by what its reader consumed, so readers may return
        // early.
        if (!nextChunk(r, c, node.end)) break;
    }
}

}  // namespace

// Reads to the end of the file, like the editor loop it is called from.
void readKeyframer(Reader3ds& r) {
    const size_t fileEnd = r.in.data.size();
    while (r.in.pos < fileEnd) {
        Chunk3ds c = readChunk(r);
        if (!c.valid) break;
        switch (c.id) {
        case 0xB002: readNode(r, c, NodeKind::Object); break;
        case 0xB003: readNode(r, c, NodeKind::Camera); break;
        case 0xB004: readNode(r, c, NodeKind::Target); break;
        case 0xB005: readNode(r, c, NodeKind::Light); break;
        case 0xB008:
            if (recordsBefore(r, c.end, 1, 8) == 1) {
                r.scene.keyframeStart = int32_t(r.in.u32());
                r.scene.keyframeEnd = int32_t(r.in.u32());
            }
            break;
        default: break;
        }
        if (!nextChunk(r, c, fileEnd)) break;
    }
}

void buildRotationTangents(RotationTrack& track) {
    const int32_t n = track.count;
    // Both neighbours of an inner key must exist, and the end tangents read k[1] and k[n - 2].
    if (n <= 2) return;
    std::vector<RotationKey>& k = track.keys;
    for (int32_t i = 1; i <= n - 2; i++) {
        const Quaternion& q = k[i].value;
        // For keys at 0, 30 and 90 degrees about one axis, the middle key gets a = 40 (a third of
        // the last step carried on), b = 50 (a third of the way to the next key), c = 45 halfway
        // between, and d = 15, the mirror of c about 30. In and out tangents thus lie opposite
        // each other and the motion passes the key smoothly.
        Quaternion a = quatSlerp(q, k[i - 1].value, 0, -1.0f / 3);
        Quaternion b = quatSlerp(q, k[i + 1].value, 0, 1.0f / 3);
        Quaternion c = quatSlerp(a, b, 0, 0.5f);
        Quaternion d = quatSlerp(q, c, 0, -1);
        k[i].inTangent = d;
        k[i].outTangent = c;
    }
    // The ends have one neighbour each and lean a third of the way towards it: 10 and 70 degrees
    // in the example above. The first key's in tangent and the last key's out tangent are left as
    // they were.
    k[0].outTangent = quatSlerp(k[0].value, k[1].value, 0, 1.0f / 3);
    k[n - 1].inTangent = quatSlerp(k[n - 1].value, k[n - 2].value, 0, 1.0f / 3);
}
