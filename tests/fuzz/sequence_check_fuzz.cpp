// The validator's timeline check on text timelines from the fuzz bytes: parsed as the validator
// parses them, compiled to the player's form and checked against a fixed show (scenes with
// cameras, lights, objects and a terrain, sprites, move lists and materials), with and without
// the text positions.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pack/report.h"
#include "sequence/sequence.h"
#include "sequence/sequence_check.h"
#include "sequence/sequence_file.h"
#include "sequence/sequence_text.h"

namespace {

const SequenceCheckNames& showNames() {
    static const SequenceCheckNames names = [] {
        SequenceCheckNames n;
        n.sprites = {"FXSTAR1", "FXMESH"};
        n.materials = {"STONE", "PIC_FLARE", "GRAB"};
        n.moveLists = {{"WARP", 64, 48}, {"EMPTY", 0, 0}};
        n.scenes.push_back({"JELLY.3DS", {"CAM"}, {"KEY", "FILL"}, {"TABLE", "JELLY"}, {0, 1}, ""});
        n.scenes.push_back({"FLIGHT", {}, {"SUN"}, {"SWELL", "TWIST", "BEND"}, {1, 1}, ""});
        n.scenes.push_back({"HILLS", {"C1", "C2"}, {}, {"HILLS"}, {0}, "HILLS"});
        return n;
    }();
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8000) return -1;
    static bool once = (reportState().toStandardError = false, true);
    (void)once;
    reportReset();
    SeqFile file;
    SeqTextError error;
    SeqTextLines lines;
    if (!seqTextParse(std::string_view(reinterpret_cast<const char*>(data), size), file, error, &lines)) return 0;
    Sequence sequence;
    parseSequence(sequence, seqFileWrite(file));
    sequenceCheck(sequence, "fuzz.txt", showNames(), size % 2 ? &lines : nullptr);
    reportReset();
    return 0;
}
