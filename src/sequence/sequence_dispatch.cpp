// The one table that sends each command kind to its handler. The sequencer's own kinds are
// rows here; the kinds drawn by the 2D effects, which sit above the sequencer, are registered
// into the same table when the player starts.
#include "sequence/sequence_internal.h"

#include <string_view>
#include <vector>

namespace {

void scene3DKind(const CommandRun& run, CommandPass&) { runScene3DCommand(run); }

struct KindHandler {
    std::string kind;
    void (*run)(const CommandRun&, CommandPass&) = nullptr;
    SequenceKindRun registered = nullptr;  // set for the registered kinds
};

std::vector<KindHandler>& kindHandlers() {
    static std::vector<KindHandler> handlers = {
        {"GL", runGlCommand},
        {"SCENE3D", scene3DKind},
    };
    return handlers;
}

const KindHandler* findKind(const std::string& kind) {
    for (const KindHandler& h : kindHandlers())
        if (kind == h.kind) return &h;
    return nullptr;
}

}  // namespace

void sequenceRegisterKind(const std::string& kind, SequenceKindRun run) {
    for (KindHandler& h : kindHandlers())
        if (h.kind == kind) {
            h.registered = run;
            return;
        }
    kindHandlers().push_back({kind, nullptr, run});
}

bool knownCommandKind(const std::string& kind) {
    const KindHandler* h = findKind(kind);
    return h && (h->run || h->registered);
}

void dispatchCommand(const CommandRun& run, CommandPass& pass) {
    const KindHandler* h = findKind(run.command.kind);
    if (!h) return;
    if (h->run) h->run(run, pass);
    else if (h->registered) h->registered(run);
}
