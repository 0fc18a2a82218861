// SPRITE commands: filled in by the sprite layers.
#include "sequence/sequence.h"
void runSpriteCommand(const CommandRun&) {}
