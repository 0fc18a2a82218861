// The one table that sends each command kind to its handler. Handlers of the drawing kinds live
// with the subsystems that draw them.
#include "sequence/sequence_internal.h"

#include <string_view>

namespace {

void spriteKind(const CommandRun& run, CommandPass&) { runSpriteCommand(run); }
void moveListKind(const CommandRun& run, CommandPass&) { runMoveListCommand(run); }
void scene3DKind(const CommandRun& run, CommandPass&) { runScene3DCommand(run); }

struct KindHandler {
    std::string_view kind;
    void (*run)(const CommandRun&, CommandPass&);
};

const KindHandler kKindHandlers[] = {
    {"SPRITE", spriteKind},
    {"MOVELIST", moveListKind},
    {"GL", runGlCommand},
    {"SCENE3D", scene3DKind},
};

const KindHandler* findKind(const std::string& kind) {
    for (const KindHandler& h : kKindHandlers)
        if (std::string_view(kind) == h.kind) return &h;
    return nullptr;
}

}  // namespace

bool knownCommandKind(const std::string& kind) { return findKind(kind) != nullptr; }

void dispatchCommand(const CommandRun& run, CommandPass& pass) {
    if (const KindHandler* h = findKind(run.command.kind)) h->run(run, pass);
}
