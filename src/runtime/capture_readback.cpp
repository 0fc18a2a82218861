// Captured frames out of the GL: a ring of two pixel buffer objects, or a direct read.
#include "runtime/capture_readback.h"

#include <GL/freeglut.h>  // extension check

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/exit_chain.h"
#include "platform/gl_proc.h"
#include "runtime/capture_writer.h"

namespace {

// Moves each drawn frame from the GL to the capture writer. The start call sets the frame size and
// picks the path: buffered reads if the buffers could be made, otherwise a direct read into
// memory. On the buffered path a frame reaches the writer one call late, so a flush must follow
// the last frame. Both paths share one state object and take their pixel memory from the writer.
constexpr GLenum PIXEL_PACK_BUFFER = 0x88EB, STREAM_READ = 0x88E1, READ_ONLY = 0x88B8;

typedef void (*GenBuffersProc)(GLsizei, GLuint*);
typedef void (*BindBufferProc)(GLenum, GLuint);
typedef void (*BufferDataProc)(GLenum, std::ptrdiff_t, const void*, GLenum);
typedef void* (*MapBufferProc)(GLenum, GLenum);
typedef GLboolean (*UnmapBufferProc)(GLenum);

struct ReadbackState {
    int width = 0, height = 0;
    bool buffered = false;  // through the pixel buffers
    GLuint buffers[2] = {0, 0};
    int next = 0;             // the buffer the next read goes into
    bool waiting = false;     // the other buffer holds a frame not yet handed over
    std::string waitingPath;  // its file
    BindBufferProc bind = nullptr;
    MapBufferProc map = nullptr;
    UnmapBufferProc unmap = nullptr;
};
ReadbackState& readbackState() {
    static ReadbackState state;
    return state;
}

// Tightly packed RGB, widened before multiplying so that large frames don't overflow int: 1920 ×
// 1080 gives 6220800.
size_t readbackBytes() { return size_t(readbackState().width) * size_t(readbackState().height) * 3; }

// The frame waiting in the other buffer to the writer; false when the writer has failed.
bool readbackHandOver(bool endOnFailure) {
    ReadbackState& r = readbackState();
    if (!r.waiting) return true;
    // Cleared before anything can fail, so a later flush doesn't try the same frame again.
    r.waiting = false;
    std::vector<uint8_t> pixels = captureWriterBuffer(readbackBytes());
    // With next at 1, the frame just queued is in buffer 1 and the waiting one in buffer 0.
    r.bind(PIXEL_PACK_BUFFER, r.buffers[1 - r.next]);
    const void* mapped = r.map(PIXEL_PACK_BUFFER, READ_ONLY);
    if (mapped) {
        std::memcpy(pixels.data(), mapped, pixels.size());
        r.unmap(PIXEL_PACK_BUFFER);
    }
    r.bind(PIXEL_PACK_BUFFER, 0);
    if (!mapped) {
        if (!endOnFailure) return false;
        std::fprintf(stderr, "tovexa: %s: the GL did not hand over the frame\n", r.waitingPath.c_str());
        platformExit(1);
    }
    if (!endOnFailure) return captureWriterOffer(r.waitingPath, std::move(pixels), r.width, r.height);
    captureWriterSubmit(r.waitingPath, std::move(pixels), r.width, r.height);
    return true;
}

}  // namespace

void captureReadbackStart(int width, int height, bool buffered) {
    ReadbackState& r = readbackState();
    r = ReadbackState{};
    r.width = width;
    r.height = height;
    if (!buffered || !glutExtensionSupported("GL_ARB_pixel_buffer_object")) return;
    auto gen = reinterpret_cast<GenBuffersProc>(platformProcAddress("glGenBuffers"));
    auto data = reinterpret_cast<BufferDataProc>(platformProcAddress("glBufferData"));
    r.bind = reinterpret_cast<BindBufferProc>(platformProcAddress("glBindBuffer"));
    r.map = reinterpret_cast<MapBufferProc>(platformProcAddress("glMapBuffer"));
    r.unmap = reinterpret_cast<UnmapBufferProc>(platformProcAddress("glUnmapBuffer"));
    if (!gen || !data || !r.bind || !r.map || !r.unmap) return;
    // Drains older errors, so that the check below sees only those raised by creating the buffers.
    while (glGetError() != GL_NO_ERROR) {
    }
    gen(2, r.buffers);
    for (GLuint buffer : r.buffers) {
        r.bind(PIXEL_PACK_BUFFER, buffer);
        data(PIXEL_PACK_BUFFER, std::ptrdiff_t(readbackBytes()), nullptr, STREAM_READ);
    }
    r.bind(PIXEL_PACK_BUFFER, 0);
    r.buffered = glGetError() == GL_NO_ERROR;  // buffers of a whole frame may be refused
}

void captureReadbackFrame(const std::string& path) {
    ReadbackState& r = readbackState();
    // The default alignment of 4 would pad rows: at width 101 a row is 303 bytes but would take
    // 304, overrunning the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!r.buffered) {
        std::vector<uint8_t> pixels = captureWriterBuffer(readbackBytes());
        glReadPixels(0, 0, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        captureWriterSubmit(path, std::move(pixels), r.width, r.height);
        return;
    }
    r.bind(PIXEL_PACK_BUFFER, r.buffers[r.next]);
    // With a pack buffer bound, the null pointer is offset 0 in that buffer. The unbinding
    // afterwards keeps later reads into memory from being taken as offsets.
    glReadPixels(0, 0, r.width, r.height, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    r.bind(PIXEL_PACK_BUFFER, 0);
    readbackHandOver(true);
    // Flipped only after the hand-over, which finds the older frame through next. The first frame
    // goes into buffer 0 and hands over nothing; the second goes into buffer 1 and hands over the
    // first.
    r.next = 1 - r.next;
    r.waiting = true;
    r.waitingPath = path;
}

bool captureReadbackFlush() { return !readbackState().buffered || readbackHandOver(false); }
