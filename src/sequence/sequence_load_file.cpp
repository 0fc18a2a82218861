// Reading the timeline file through the pack layer; a missing file reads as empty.
#include "sequence/sequence.h"

#include "pack/pack.h"  // packFileOpen, packFileBytes

void loadSequence(Sequence& sequence, const std::string& fileName) {
    PackFile file;
    packFileOpen(file, fileName);
    parseSequence(sequence, packFileBytes(file));
    packFileClose(file);
}
