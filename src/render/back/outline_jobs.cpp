// The outline's culling worked out on a second thread while the main thread sends the opaque
// objects to the GL (the rasteriser's threads wait for the frame's end meanwhile): one job per
// outlined instance of the draw list, started once the list is made, taken by the instance's
// outline stage, and all finished before the frame goes on to anything that may change an
// object's arrays. A job only reads the object's positions and faces.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "render/back/scene_passes.h"
#include "render/front/surface_prep.h"  // the stages
#include "render/glcaps.h"

namespace {

struct OutlineJob {
    const SceneDraw* draw = nullptr;
    OutlineCullInput in;
    float modelview[16];
    double projection[16];
    OutlineCullResult result;
    bool ok = false;
};

struct OutlineJobs {
    std::vector<OutlineJob> jobs;
    std::vector<OutlineCullScratch> scratch;  // per job, kept between frames (its meshes' shapes)
    std::thread worker;
    std::mutex mutex;
    std::condition_variable progressed;
    size_t done = 0;
};

OutlineJobs& outlineJobs() {
    static OutlineJobs jobs;
    return jobs;
}

bool sameInput(const OutlineCullInput& a, const OutlineCullInput& b) {
    return a.positions == b.positions && a.vertexCount == b.vertexCount && a.triangles == b.triangles &&
           a.faceCount == b.faceCount && std::memcmp(a.modelview, b.modelview, sizeof(float) * 16) == 0 &&
           std::memcmp(a.projection, b.projection, sizeof(double) * 16) == 0 &&
           std::memcmp(a.viewport, b.viewport, sizeof(a.viewport)) == 0 && a.lineWidth == b.lineWidth &&
           a.smooth == b.smooth && a.depthBits == b.depthBits;
}

}  // namespace

OutlineCullInput outlineCullInput(const SceneObject& o, const Matrix4& modelview, const GlStateCache& c) {
    OutlineCullInput in;
    in.positions = o.positions.data();
    in.vertexCount = o.vertexCount;
    in.triangles = o.triangles.data();
    in.faceCount = o.faceCount;
    in.modelview = modelview.m;
    in.projection = c.projection;
    for (int i = 0; i < 4; i++) in.viewport[i] = c.viewport[i];
    in.lineWidth = float(o.silhouetteWidth);
    in.smooth = o.silhouetteSmooth != 0;
    // The culling reasons about pixel centres: with sample points it leaves nothing out.
    in.depthBits = glCaps().multisampled ? 0 : glCaps().depthBits;
    return in;
}

void outlineJobsStart(const Scene3D& scene, const SceneDrawList& list) {
    outlineJobsFinish();
    OutlineJobs& j = outlineJobs();
    j.jobs.clear();
    j.done = 0;
    if (!renderState().outlineCulling || glCaps().depthBits <= 0) return;
    const uint8_t outline = uint8_t(1u << int(MaterialStageId::Outline));
    for (int32_t k = 0; k < list.count; k++) {
        const SceneDraw& d = list.draws[size_t(k)];
        if (!d.visible || d.pass != ScenePass::Opaque || !(d.stages & outline)) continue;
        const SceneObject& o = scene.objects[size_t(d.object)];
        if (o.positions.size() < size_t(o.vertexCount) || o.triangles.size() < size_t(o.faceCount)) continue;
        OutlineJob& job = j.jobs.emplace_back();
        job.draw = &d;
        job.in = outlineCullInput(o, d.modelview, glCache());
        std::memcpy(job.modelview, d.modelview.m, sizeof(job.modelview));
        std::memcpy(job.projection, glCache().projection, sizeof(job.projection));
    }
    if (j.jobs.empty()) return;
    for (OutlineJob& job : j.jobs) job.in.modelview = job.modelview, job.in.projection = job.projection;
    if (j.scratch.size() < j.jobs.size()) j.scratch.resize(j.jobs.size());
    j.worker = std::thread([&j] {
        for (size_t i = 0; i < j.jobs.size(); i++) {
            OutlineJob& job = j.jobs[i];
            job.ok = outlineCullFaces(job.in, j.scratch[i], job.result);
            {
                std::lock_guard<std::mutex> lock(j.mutex);
                j.done = i + 1;
            }
            j.progressed.notify_all();
        }
    });
}

bool outlineJobTake(const SceneDraw* draw, const OutlineCullInput& in, OutlineCullResult& result,
                    const std::vector<Triangle>*& faces) {
    OutlineJobs& j = outlineJobs();
    for (size_t i = 0; i < j.jobs.size(); i++) {
        if (j.jobs[i].draw != draw) continue;
        {
            std::unique_lock<std::mutex> lock(j.mutex);
            j.progressed.wait(lock, [&j, i] { return j.done > i; });
        }
        // The state may have moved on since the job started: it counts only for the same input.
        if (!sameInput(j.jobs[i].in, in)) return false;
        result = j.jobs[i].result;
        faces = j.jobs[i].ok ? &j.scratch[i].faces : nullptr;
        return true;
    }
    return false;
}

void outlineJobsFinish() {
    OutlineJobs& j = outlineJobs();
    if (j.worker.joinable()) j.worker.join();
    j.jobs.clear();
}
