// The process-wide state of the 2D effects and the record lists.
#include "fx2d/fx2d.h"
#include "script/script_sections.h"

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

bool fx2dNameMatches(const std::string& name, const std::string& text) {
    return !text.empty() && name.find(text) != std::string::npos;
}

uint32_t paintRandom() {
    uint32_t& state = fx2dState().paintRandomState;
    state *= PAINT_RANDOM_FACTOR;
    return state >> 16;
}
