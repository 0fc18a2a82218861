// Parses arbitrary text as a texture program; whatever parses must format and parse back to the
// same program file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "proctex/program_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GenProgram program;
    std::vector<GenTextMessage> messages;
    genProgramParse(std::string_view(reinterpret_cast<const char*>(data), size), program, messages);
    std::vector<uint8_t> bytes = genProgramEncode(program);
    GenProgram back;
    messages.clear();
    if (!genProgramParse(genProgramFormat(genProgramDecode(bytes)), back, messages)) std::abort();
    if (genProgramEncode(back) != bytes) std::abort();
    return 0;
}
