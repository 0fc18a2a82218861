// Fuzz target: the script reader and the MATERIALS line parser over arbitrary text.
#include <cstddef>
#include <cstdint>

#include "script/materials.h"

// The word state lasts for the whole text, while each entry gets a fresh request. A bad number
// thrown by the reader or the line parser ends the run normally.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MaterialWords words;
    try {
        scriptReadText(std::span<const uint8_t>(data, size), [&](const ScriptEntry& entry) {
            MaterialRequest request;
            materialParseLine(entry, words, 800, 600, request);
            for (const auto& v : entry.statement.values) {
                // Caught per value, so one that is no number doesn't stop the rest; scriptInt sees
                // only what scriptFloat accepted.
                try {
                    scriptFloat(v);
                    scriptInt(v);
                } catch (const ScriptNumberError&) {
                }
            }
        });
    } catch (const ScriptNumberError&) {
    }
    return 0;
}
