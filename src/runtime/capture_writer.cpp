// The capture writer: a queue of frames to encode, a pool of encoders, and an in-order commit
// done by whichever encoder finds the next frame ready. Frames wait in memory until their turn,
// so files are completed in frame order, and a failure stops at the first frame that failed.
#include "runtime/capture_writer.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/exit_chain.h"
#include "texture/png_file.h"

namespace {

struct CaptureJob {
    long sequence = 0;
    std::string path;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> pixels, encoded;
};

struct WriterState {
    std::mutex lock;
    std::condition_variable work, room;
    std::deque<CaptureJob> queue;     // waiting for an encoder
    std::map<long, CaptureJob> ready;  // encoded, waiting for their turn
    std::vector<std::vector<uint8_t>> spare;
    long nextSequence = 0, nextWrite = 0;
    int32_t inFlight = 0, limit = 2;
    bool committing = false, stopping = false;
    std::string error;
    bool reported = false;  // the error was said and the program is ending
    int pipe = -1;
    std::vector<std::thread> threads;
};
// Never destroyed: the exit chain may still finish the writer while statics are torn down.
WriterState& writerState() {
    static WriterState* state = new WriterState;
    return *state;
}

bool writerWriteAll(int fd, const uint8_t* p, size_t left) {
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0) return false;
        p += n;
        left -= size_t(n);
    }
    return true;
}

// Writes one frame; returns the failure's message, or "".
std::string writerCommit(const WriterState& w, const CaptureJob& job) {
    if (w.pipe >= 0)
        return writerWriteAll(w.pipe, job.pixels.data(), job.pixels.size()) ? "" : "ffmpeg stopped taking frames";
    FILE* file = std::fopen(job.path.c_str(), "wb");
    if (!file) return job.path + ": cannot be written";
    const bool ok = std::fwrite(job.encoded.data(), 1, job.encoded.size(), file) == job.encoded.size();
    if (std::fclose(file) != 0 || !ok) return job.path + ": cannot be written";
    return "";
}

// Writes every ready frame whose turn it is; called with the lock held, returns with it held.
void writerCommitReady(WriterState& w, std::unique_lock<std::mutex>& held) {
    if (w.committing) return;  // the thread at it will find this frame too
    w.committing = true;
    for (auto it = w.ready.find(w.nextWrite); it != w.ready.end(); it = w.ready.find(w.nextWrite)) {
        CaptureJob job = std::move(it->second);
        w.ready.erase(it);
        const bool skip = !w.error.empty();  // nothing after a failed frame is written
        held.unlock();
        const std::string failure = skip ? "" : writerCommit(w, job);
        held.lock();
        if (!failure.empty() && w.error.empty()) w.error = failure;
        w.spare.push_back(std::move(job.pixels));
        w.nextWrite++;
        w.inFlight--;
        w.room.notify_all();
    }
    w.committing = false;
}

void writerThread() {
    WriterState& w = writerState();
    std::unique_lock<std::mutex> held(w.lock);
    for (;;) {
        w.work.wait(held, [&] { return w.stopping || !w.queue.empty(); });
        if (w.queue.empty()) return;
        CaptureJob job = std::move(w.queue.front());
        w.queue.pop_front();
        const bool encode = w.pipe < 0 && w.error.empty();
        held.unlock();
        std::string failure;
        if (encode) {
            PngImage image{job.width, job.height, 3, std::move(job.pixels)};
            // The fast setting keeps every pixel and takes a third of the time of the default.
            if (!pngEncode(image, true, true, job.encoded, &failure)) failure = job.path + ": " + failure;
            job.pixels = std::move(image.pixels);
        }
        held.lock();
        if (!failure.empty() && w.error.empty()) w.error = failure;
        w.ready.emplace(job.sequence, std::move(job));
        writerCommitReady(w, held);
    }
}

void writerFailIfFailed(WriterState& w, std::unique_lock<std::mutex>& held) {
    if (w.error.empty()) return;
    const std::string error = w.error;
    w.reported = true;
    held.unlock();
    std::fprintf(stderr, "tovexa: %s\n", error.c_str());
    platformExit(1);
}

}  // namespace

int32_t captureWriterThreadsFor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    int32_t cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
    return std::clamp(cpus - 1, 1, 8);
}

void captureWriterStart(int32_t encoderThreads, int pipeFd) {
    WriterState& w = writerState();
    w.pipe = pipeFd;
    const int32_t threads = pipeFd >= 0 ? 1 : std::max(1, encoderThreads);
    w.limit = threads * 2 + 1;
    for (int32_t i = 0; i < threads; i++) w.threads.emplace_back(writerThread);
}

std::vector<uint8_t> captureWriterBuffer(size_t size) {
    WriterState& w = writerState();
    std::vector<uint8_t> buffer;
    {
        std::lock_guard<std::mutex> held(w.lock);
        if (!w.spare.empty()) {
            buffer = std::move(w.spare.back());
            w.spare.pop_back();
        }
    }
    buffer.resize(size);
    return buffer;
}

namespace {
// Queues the frame; false (nothing queued) once a frame has failed, or the program ends there.
bool writerQueue(const std::string& path, std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                 bool endOnFailure) {
    WriterState& w = writerState();
    std::unique_lock<std::mutex> held(w.lock);
    if (endOnFailure) writerFailIfFailed(w, held);
    w.room.wait(held, [&] { return w.inFlight < w.limit || !w.error.empty(); });
    if (endOnFailure) writerFailIfFailed(w, held);
    if (!w.error.empty()) return false;
    CaptureJob job;
    job.sequence = w.nextSequence++;
    job.path = path;
    job.width = width;
    job.height = height;
    job.pixels = std::move(pixels);
    w.queue.push_back(std::move(job));
    w.inFlight++;
    w.work.notify_one();
    return true;
}
}  // namespace

void captureWriterSubmit(const std::string& path, std::vector<uint8_t> pixels, int32_t width, int32_t height) {
    writerQueue(path, pixels, width, height, true);
}

bool captureWriterOffer(const std::string& path, std::vector<uint8_t> pixels, int32_t width, int32_t height) {
    return writerQueue(path, pixels, width, height, false);
}

bool captureWriterFinish(std::string& error) {
    WriterState& w = writerState();
    {
        std::lock_guard<std::mutex> held(w.lock);
        w.stopping = true;
    }
    w.work.notify_all();
    for (std::thread& t : w.threads) t.join();
    w.threads.clear();
    std::lock_guard<std::mutex> held(w.lock);
    w.stopping = false;
    error = w.reported ? "" : w.error;
    return error.empty();
}
