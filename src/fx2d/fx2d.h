#pragma once
// The 2D effects: sprites, move lists and the state they share between frames.
#include <cstdint>
#include <random>

#include "fx2d/movelist.h"
#include "fx2d/sprite.h"
#include "sequence/sequence.h"  // CommandRun

constexpr uint32_t PAINT_RANDOM_START = 12783680u;
constexpr uint32_t PAINT_RANDOM_FACTOR = 22695477u;

struct Fx2dState {  // everything the 2D effects remember between calls
    std::vector<Sprite> sprites;
    std::vector<MoveList> moveLists;
    uint32_t paintRandomState = PAINT_RANDOM_START;
    std::mt19937 explodeRandom{343u};  // piece velocities of explosions
};
Fx2dState& fx2dState();
void fx2dReset();  // tests call this between cases

// The SPRITE and MOVELIST commands, and their registration with the sequencer.
void runSpriteCommand(const CommandRun& run);
void runMoveListCommand(const CommandRun& run);
// Their rows of the sequencer's command table.
std::vector<SequenceAction> spriteCommandActions();
std::vector<SequenceAction> moveListCommandActions();
// Registers the two kinds with the sequencer and the SPRITES and MOVELISTS sections with the
// script reader.
void fx2dRegisterCommands();

// Substring selection used by the SPRITE and MOVELIST commands: an empty text matches nothing.
bool fx2dNameMatches(const std::string& name, const std::string& text);
