// Fuzz target: the timeline loader on arbitrary bytes, and the exact form of what it read.
#include "sequence/sequence.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_text.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    Sequence sequence;
    parseSequence(sequence, bytes);
    // Evaluate every parameter at a few local times, as the sequencer would.
    for (const SequenceEvent& e : sequence.events)
        for (const SequenceCommand& c : e.commands)
            for (const SequenceParam& p : c.params)
                for (int32_t t : {0, e.length / 2, e.length})
                    (void)evalParam(p, t < 0 ? 0 : t, e.length);
    // An exactly read file whose numbers the player can use goes through the text form and back
    // to the same bytes (the text form refuses the others at their line).
    SeqFile file;
    if (seqFileRead(bytes, file).exact && [&] {
            SeqFile copy = file;
            return seqFileRefuseUnusable(copy).empty();
        }()) {
        SeqFile again;
        SeqTextError error;
        if (!seqTextParse(seqTextWrite(file), again, error)) std::abort();
        std::vector<uint8_t> out = seqFileWrite(again);
        if (out.size() != size || !std::equal(out.begin(), out.end(), data)) std::abort();
    }
    return 0;
}
