#pragma once
// What the sequencer's files share: dispatch through the command table and the end of a frame.
#include "sequence/sequence.h"

// Runs one command of a kind the table knows; other kinds do nothing.
void dispatchCommand(const CommandRun& run, CommandPass& pass);
bool knownCommandKind(const std::string& kind);
// The registered end of a main pass (nothing when none is registered).
void sequenceFrameEnd();
