// The process-wide state of the 2D effects and the record lists.
#include "fx2d/fx2d_internal.h"
#include "fx2d/fx2d.h"
#include "script/script_sections.h"

#include <cinttypes>
#include <cstdio>

Fx2dState& fx2dState() {
    static Fx2dState state;
    return state;
}

void fx2dRegisterCommands() {
    sequenceRegisterKind("SPRITE", spriteCommandActions());
    sequenceRegisterKind("MOVELIST", moveListCommandActions());
    scriptRegisterSection({"SPRITES", {{"PARAM", 5}}});
    scriptRegisterSection({"MOVELISTS", {{"PARAM", 4}}});
}

// The initial state includes being wired to the sequencer, so a test that resets can run a
// timeline at once.
void fx2dReset() {
    fx2dState() = Fx2dState{};
    fx2dRegisterCommands();
}

std::vector<Sprite>& spriteList() { return fx2dState().sprites; }
std::vector<MoveList>& moveListList() { return fx2dState().moveLists; }

SequenceCheckNames fx2dCheckNamesLoaded() {
    SequenceCheckNames names = sequenceCheckNamesLoaded();
    for (const Sprite& s : spriteList()) names.sprites.push_back(s.name);
    for (const MoveList& m : moveListList()) names.moveLists.push_back({m.name, m.width, m.height});
    return names;
}

uint32_t paintRandom() {
    uint32_t& state = fx2dState().paintRandomState;
    state *= PAINT_RANDOM_FACTOR;
    return state >> 16;
}

int64_t fx2dLimit(Fx2dLimit kind, const char* what, int64_t value, int64_t max) {
    if (value <= max) return value;
    uint32_t& reported = fx2dState().limitsReported;
    if ((reported & kind) == 0) {
        reported |= kind;
        std::fprintf(stderr, "tovexa: %s %" PRId64 " is limited to %" PRId64 "\n", what, value, max);
    }
    return max;
}
