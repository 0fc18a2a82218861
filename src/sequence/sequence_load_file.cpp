// Reading the timeline file through the pack layer; a missing file reads as empty, and a missing
// or damaged one is reported.
#include "sequence/sequence.h"
#include "sequence/sequence_file.h"

#include "pack/pack.h"  // packFileOpen, packFileBytes
#include "pack/report.h"

void loadSequence(Sequence& sequence, const std::string& fileName) {
    PackFile file;
    packFileOpen(file, fileName);
    std::span<const uint8_t> bytes = packFileBytes(file);
    if (bytes.empty()) {
        reportError(fileName, 0, 0, "the timeline is missing or empty: the show ends at once");
    } else {
        SeqFile stored;
        SeqFileReadResult read = seqFileRead(bytes, stored);
        if (read.truncated)
            reportError(fileName, 0, 0,
                        "byte " + std::to_string(read.problemAt) + ": " + read.problem + "; the events after it are lost");
    }
    parseSequence(sequence, bytes, fileName);
    packFileClose(file);
}
