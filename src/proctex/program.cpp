// Program file images: five layer blocks of an op count, 100 codes and 100 parameter records.
#include <algorithm>  // std::min

#include "pack/byte_reader.h"  // ByteReader: a short file reads as zeros past its end
#include "proctex/gen_internal.h"

void genLoadProgram(std::span<const uint8_t> bytes, GenLayer (&layers)[GEN_LAYERS]) {
    ByteReader in(bytes.subspan(0, std::min<size_t>(bytes.size(), GEN_PROGRAM_BYTES)));
    for (GenLayer& layer : layers) {
        int32_t count = in.i32();
        layer.count = count < 0 ? 0 : count > GEN_MAX_OPS ? GEN_MAX_OPS : count;
        for (int32_t& code : layer.codes) code = in.i32();
        for (auto& record : layer.params)
            for (float& value : record) value = in.f32();
    }
}

void genRunLayers() {
    GenState& g = genState();
    for (const GenLayer& layer : g.layers)
        for (int32_t i = 0; i < layer.count; i++) genRunOp(layer.codes[i], layer.params[i]);
}

void genRunProgram(std::span<const uint8_t> bytes) {
    genLoadProgram(bytes, genState().layers);
    genRunLayers();
}
