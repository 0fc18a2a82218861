// Placeholder timeline until the loader and sequencer land: an empty sequence, nothing drawn.
#include "sequence/sequence.h"

Sequence& rootSequence() {
    static Sequence root;
    return root;
}

void loadSequence(Sequence& sequence, const std::string&) { sequence = Sequence{}; }
void runSequence(Sequence&, int32_t, int32_t, bool, int32_t, int32_t) {}
float evalParam(const SequenceParam& param, int32_t, int32_t) { return param.constant; }
float commandNumber(const CommandRun&, const char*, float fallback) { return fallback; }
std::string commandText(const CommandRun&, const char*) { return ""; }
