// The generator state, its set-up and the dispatch of operation codes.

#include "pack/report.h"
#include "proctex/gen_internal.h"
#include "proctex/op_table.h"  // the operations by code

namespace {

bool isPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }
}  // namespace

GenState& genState() {
    static GenState state;
    return state;
}

void genReset() { genState() = GenState{}; }

// (Re)allocates the buffers; buffer 5 keeps what it held when the size stays, as the scratch
// buffer's contents are never defined for a program anyway.
void genInit(int32_t width, int32_t height) {
    GenState& gen = genState();
    bool accepted = isPowerOfTwo(width) && isPowerOfTwo(height) && width <= GEN_MAX_SIZE && height <= GEN_MAX_SIZE;
    if (!accepted) {
        reportWarning("", 0, 0,
                      reportText("texture generator: size %dx%d refused (each edge must be a power of two from 1 to %d)",
                                 width, height, GEN_MAX_SIZE));
        bool storable = width > 0 && height > 0 && width <= GEN_MAX_SIZE && height <= GEN_MAX_SIZE;
        if (!storable) width = height = 0;
    }
    size_t bytes = size_t(width) * size_t(height) * 3;
    for (int i = 0; i < GEN_BUFFERS; i++) {
        if (i < GEN_SCRATCH)
            gen.buffers[i].assign(bytes, 0);
        else
            gen.buffers[i].resize(bytes);
    }
    for (GenLayer& layer : gen.layers) layer.count = 0;
    gen.width = width;
    gen.height = height;
    gen.widthMask = width > 0 ? width - 1 : 0;
    gen.heightMask = height > 0 ? height - 1 : 0;
    gen.runnable = accepted;
}

void genRelease() {
    GenState& gen = genState();
    for (auto& buffer : gen.buffers) std::vector<uint8_t>().swap(buffer);
    gen.width = gen.height = gen.widthMask = gen.heightMask = 0;
    gen.runnable = false;
}

// Codes outside the table do nothing.
void genRunOp(int32_t code, const float params[GEN_PARAMS]) {
    GenState& gen = genState();
    if (!gen.runnable) return;
    if (const GenOpInfo* op = genOpByCode(code)) op->run(params);
}
