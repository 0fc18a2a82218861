// Object placement and the parent hierarchy, on the CPU.
#include "render/placement.h"

#include <cmath>  // trunc

namespace {

// Parent chains are expected to form a tree; a loop in the names stops here.
constexpr int kMaxParentDepth = 64;

// Recurses up the parents, multiplying onto m. Forward, the outermost ancestor is applied first
// and the object last; the inverse runs the other way round. Parents get own = false, so their
// local matrix and pivot never reach a child.
void placeChain(Matrix4& m, const Scene3D& scene, int32_t index, int32_t time, bool own, bool inverse, int depth) {
    if (index < 0 || size_t(index) >= scene.objects.size()) return;
    const SceneObject& o = scene.objects[size_t(index)];
    if (inverse) objectTransform(m, o, time, own, true);
    if (o.parentIndex >= 0 && depth < kMaxParentDepth) placeChain(m, scene, o.parentIndex, time, false, inverse, depth + 1);
    if (!inverse) objectTransform(m, o, time, own, false);
}

// (t - t0) / (t1 - t0) without int32 overflow: key frames from a file can be far apart.
float keyFraction(int32_t t, int32_t t0, int32_t t1) {
    // From -2000000000 to 2000000000 the span does not fit int32; widened, t = 0 gives 0.5.
    return float(double(int64_t(t) - t0) / double(int64_t(t1) - t0));
}

}  // namespace

void placeObject(Matrix4& m, const Scene3D& scene, int32_t objectIndex, int32_t time, bool own, bool inverse) {
    placeChain(m, scene, objectIndex, time, own, inverse, 0);
}

// An empty position track places at the origin and an empty scale track scales by one.
void objectTransform(Matrix4& m, const SceneObject& o, int32_t time, bool own, bool inverse) {
    float px = 0, py = 0, pz = 0, sx = 1, sy = 1, sz = 1;
    keyListSpline(o.positionTrack, time, px, py, pz);
    keyListSpline(o.scaleTrack, time, sx, sy, sz);
    Quaternion q = rotationAt(o.rotationTrack, time);
    if (!inverse) {
        matTranslate(m, px, py, pz);
        m = matMultiply(m, quatToMatrix(q));
        matScale(m, sx, sy, sz);
        if (own) {
            m = matMultiply(m, o.localMatrix);
            matTranslate(m, o.pivot.x, o.pivot.y, o.pivot.z);
        }
        return;
    }
    // Undoes the forward steps in reverse order, so a step added to one branch needs its opposite
    // in the other.
    if (own) {
        matTranslate(m, -o.pivot.x, -o.pivot.y, -o.pivot.z);
        m = matMultiply(m, o.localMatrixInverse);
    }
    matScale(m, 1 / sx, 1 / sy, 1 / sz);
    m = matMultiply(m, quatToMatrix(quatConjugate(q)));
    matTranslate(m, -px, -py, -pz);
}

Quaternion rotationAt(const RotationTrack& track, int32_t t) {
    // Neither the stated count nor the stored keys are exceeded; with none, the rotation is the
    // identity.
    const int32_t n = track.count < int32_t(track.keys.size()) ? track.count : int32_t(track.keys.size());
    if (n <= 0) return Quaternion{1, 0, 0, 0};
    const std::vector<RotationKey>& k = track.keys;
    if (n == 1 || t <= k[0].time) return k[0].value;
    if (n == 2) {
        if (t > k[1].time) return k[1].value;
        float f = keyFraction(t, k[0].time, k[1].time);
        return quatSlerp(k[0].value, k[1].value, 0, f);
    }
    // Segments include their start but not their end: with keys at 0, 10 and 20, t = 10 takes the
    // second segment with f = 0, and t = 20 finds none and gets the last key.
    int32_t seg = -1;
    for (int32_t i = 0; i + 1 < n; i++) {
        if (k[i].time <= t && t < k[i + 1].time) {
            seg = i;
            break;
        }
    }
    if (seg < 0) return k[n - 1].value;
    const RotationKey &a = k[seg], &b = k[seg + 1];
    float f = keyFraction(t, a.time, b.time);
    // Whole turns between the two w values, cut toward zero: a difference of 7 gives 1, -7 gives
    // -1, and 6 gives 0. Each slerp below shares it.
    float spin = std::trunc((b.value.w - a.value.w) / (2 * PI_F));
    auto slerp = [&](const Quaternion& x, const Quaternion& y) { return quatSlerp(x, y, spin, f); };
    // De Casteljau's scheme for a cubic curve, with slerps in place of straight blends: four
    // control rotations become three, then two, then one, all at the same f.
    Quaternion qa = slerp(a.value, a.outTangent);
    Quaternion qb = slerp(a.outTangent, b.inTangent);
    Quaternion qc = slerp(b.inTangent, b.value);
    Quaternion qd = slerp(qa, qb);
    Quaternion qe = slerp(qb, qc);
    return slerp(qd, qe);
}
