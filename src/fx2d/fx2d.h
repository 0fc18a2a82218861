#pragma once
// The 2D effects: sprites, move lists and the state they share between frames.
#include <cstdint>
#include <random>

#include "fx2d/movelist.h"
#include "fx2d/sprite.h"
#include "sequence/sequence.h"  // CommandRun
#include "sequence/sequence_check.h"

constexpr uint32_t PAINT_RANDOM_START = 12783680u;
constexpr uint32_t PAINT_RANDOM_FACTOR = 22695477u;

struct Fx2dState {  // everything the 2D effects remember between calls
    std::vector<Sprite> sprites;
    std::vector<MoveList> moveLists;
    uint32_t paintRandomState = PAINT_RANDOM_START;
    std::mt19937 explodeRandom{343u};  // piece velocities of explosions
    uint32_t limitsReported = 0;       // Fx2dLimit bits already said on standard error
};
Fx2dState& fx2dState();
void fx2dReset();  // tests call this between cases

// Timeline values that set how much work a frame does are limited, so that no value can stall
// the show; the first time each kind is limited it is said once on standard error.
enum Fx2dLimit : uint32_t {
    FX2D_LIMIT_TILES = 1,
    FX2D_LIMIT_FAN = 2,
    FX2D_LIMIT_CIRCLES = 4,
    FX2D_LIMIT_STROKES = 8,
    FX2D_LIMIT_EXPLODE = 16,
};
constexpr int32_t SPRITE_MAX_TILES = 64;             // tiles a side of styles 2 and 3
constexpr int64_t SPRITE_MAX_TILE_VERTICES = 1 << 22;  // vertices of all tiles of one draw
constexpr int32_t SPRITE_MAX_FAN_PATTERNS = 1024;    // 12288 disc segments
constexpr int32_t PAINT_MAX_CIRCLES_HALF = 32;       // n of the circles: 65 x 65 circles
constexpr int32_t PAINT_MAX_STROKES_HALF = 8;        // n of the strokes: 17 x 17 paths of 32 keys
constexpr int32_t EXPLODE_MAX_STEPS = 600;           // integration steps in one frame (10 s)
// value, or max when it is larger (saying so the first time for this kind).
int64_t fx2dLimit(Fx2dLimit kind, const char* what, int64_t value, int64_t max);

// The SPRITE and MOVELIST commands, and their registration with the sequencer.
void runSpriteCommand(const CommandRun& run);
void runMoveListCommand(const CommandRun& run);
// Their rows of the sequencer's command table.
std::vector<SequenceAction> spriteCommandActions();
std::vector<SequenceAction> moveListCommandActions();
// Registers the two kinds with the sequencer and the SPRITES and MOVELISTS sections with the
// script reader.
void fx2dRegisterCommands();
// The names the timeline check matches commands against: the loaded materials and scenes with
// the sprites and move lists.
SequenceCheckNames fx2dCheckNamesLoaded();
