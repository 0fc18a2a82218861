// Fuzz target: the timeline compiler's text reader on arbitrary text. Whatever it accepts must
// compile to a file that reads back exactly and decompiles to text that compiles the same.
#include "sequence/sequence_file.h"
#include "sequence/sequence_text.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    SeqFile file;
    SeqTextError error;
    if (!seqTextParse(text, file, error)) {
        if (error.line < 1 || error.column < 1 || error.message.empty()) std::abort();
        return 0;
    }
    std::vector<uint8_t> bytes = seqFileWrite(file);
    SeqFile back;
    if (!seqFileRead(bytes, back).exact) std::abort();
    SeqFile again;
    if (!seqTextParse(seqTextWrite(back), again, error)) std::abort();
    if (seqFileWrite(again) != bytes) std::abort();
    return 0;
}
