// Runs arbitrary program file images at 64x64: no operation may crash, read out of bounds or
// hang, whatever its parameters.
#include <cstddef>
#include <cstdint>
#include <span>

#include "proctex/proctex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    genInit(64, 64);
    genRunProgram(std::span<const uint8_t>(data, size));
    return 0;
}
