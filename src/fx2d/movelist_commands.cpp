// MOVELIST commands: filled in by the move lists.
#include "sequence/sequence.h"
void runMoveListCommand(const CommandRun&) {}
