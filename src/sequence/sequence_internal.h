#pragma once
// What the sequencer hands its own command handlers beyond a CommandRun: the pass being run and
// the command itself, which a time grab changes.
#include "sequence/sequence.h"

struct CommandPass {
    Sequence& sequence;
    SequenceCommand& command;
    bool finish;  // the frame's main pass, not a nested one run by GRAB
};

// Runs one command of a kind the sequencer knows; other kinds do nothing.
void dispatchCommand(const CommandRun& run, CommandPass& pass);
bool knownCommandKind(const std::string& kind);

// The rows of the sequencer's own kinds in the command table.
std::vector<SequenceAction> screenCommandActions();
std::vector<SequenceAction> scene3DCommandActions();

// GL commands: FULLSCREENPOLY, CLEARCOLOR, STATE, VIEWPORT, GRAB (through the table).
void runGlCommand(const CommandRun& run, CommandPass& pass);
void screenStateCommand(const CommandRun& run);
void screenViewportCommand(const CommandRun& run, const CommandPass& pass);
void screenGrabCommand(const CommandRun& run, CommandPass& pass);

// The size of the show's window, and the largest texture side.
int32_t maxTextureSide();
void restoreSavedViewport();
