// The generator state, its set-up and the dispatch of operation codes.
#include <cstdio>  // fprintf: refused sizes are reported on standard error

#include "proctex/gen_internal.h"
#include "proctex/op_table.h"  // the operations by code

namespace {
GenState g_gen;

bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }
}  // namespace

GenState& genState() { return g_gen; }

void genReset() { g_gen = GenState{}; }

// (Re)allocates the buffers; buffer 5 keeps what it held when the size stays, as the scratch
// buffer's contents are never defined for a program anyway.
void genInit(int32_t width, int32_t height) {
    bool accepted = isPowerOfTwo(width) && isPowerOfTwo(height) && width <= GEN_MAX_SIZE && height <= GEN_MAX_SIZE;
    if (!accepted) {
        std::fprintf(stderr, "texture generator: size %dx%d refused (each edge must be a power of two from 1 to %d)\n",
                     width, height, GEN_MAX_SIZE);
        bool storable = width > 0 && height > 0 && width <= GEN_MAX_SIZE && height <= GEN_MAX_SIZE;
        if (!storable) width = height = 0;
    }
    size_t bytes = size_t(width) * size_t(height) * 3;
    for (int i = 0; i < GEN_BUFFERS; i++) {
        if (i < GEN_SCRATCH)
            g_gen.buffers[i].assign(bytes, 0);
        else
            g_gen.buffers[i].resize(bytes);
    }
    for (GenLayer& layer : g_gen.layers) layer.count = 0;
    g_gen.width = width;
    g_gen.height = height;
    g_gen.widthMask = width > 0 ? width - 1 : 0;
    g_gen.heightMask = height > 0 ? height - 1 : 0;
    g_gen.runnable = accepted;
}

void genRelease() {
    for (auto& buffer : g_gen.buffers) std::vector<uint8_t>().swap(buffer);
    g_gen.width = g_gen.height = g_gen.widthMask = g_gen.heightMask = 0;
    g_gen.runnable = false;
}

// Codes outside the table do nothing.
void genRunOp(int32_t code, const float params[GEN_PARAMS]) {
    if (!g_gen.runnable) return;
    if (const GenOpInfo* op = genOpByCode(code)) op->run(params);
}
