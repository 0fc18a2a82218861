// SCENE3D commands: filled in by the scene renderer.
#include "sequence/sequence.h"
void runScene3DCommand(const CommandRun&) {}
