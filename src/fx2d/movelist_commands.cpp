// MOVELIST commands: each applies to every move list whose name contains the NAME text.
#include <cmath>

#include "fx2d/fx2d.h"
#include "geometry/nearest.h"
#include "sequence/sequence.h"
#include "geometry/vecmath.h"  // PI_F
#include "pack/text_reader.h"  // textSelects


namespace {
template <class Apply>
void forMatchingMoveLists(const CommandRun& run, Apply&& apply) {
    const std::string name = commandText(run, "NAME");
    for (MoveList& ml : moveListList())
        if (textSelects(ml.name, name)) apply(ml);
}

// The map another move list offers to the warp: the first one called exactly name, when its
// picture has the same size (a map of another size would address pixels outside the picture).
const MoveList* partnerMoveList(const std::string& name, const MoveList& ml) {
    for (const MoveList& other : moveListList()) {
        if (other.name != name) continue;
        if (other.width != ml.width || other.height != ml.height) return nullptr;
        return &other;
    }
    return nullptr;
}

void moveListRender(const CommandRun& run) {
    const std::string name = commandText(run, "NAME"), name2 = commandText(run, "NAME2");
    const float speed = commandNumber(run, "SPEED", 0);
    const int32_t amount = nearest((std::sin(PI_F * float(run.localTime) * speed) + 1) * 16383.5f);
    forMatchingMoveLists(run, [&](MoveList& ml) {
        if (name2 == name) {
            warpPicture(ml, ml.backMap, amount);
        } else if (const MoveList* partner = partnerMoveList(name, ml)) {
            // The partner may be ml itself, whose front map the warp only reads.
            warpPicture(ml, partner->frontMap, amount);
        }
        uploadPicture(ml.frontImage.data(), ml.width, ml.height, ml.texture);
    });
}

void moveListRefresh(const CommandRun& run) {
    const float amount = commandNumber(run, "AMOUNT", 0), scaling = commandNumber(run, "SCALING", 0);
    const float rot = commandNumber(run, "ROT", 0);
    const uint8_t mode = commandNumber(run, "MODE", 0) != 0;
    forMatchingMoveLists(run, [&](MoveList& ml) {
        buildWarpMap(ml, nearest(double(ml.width) * ml.height * amount), rot, scaling, mode);
    });
}

void moveListPaint(const CommandRun& run) {
    const int32_t amount = nearest(commandNumber(run, "AMOUNT", 0));
    const float speed = commandNumber(run, "SPEED", 0);
    const int32_t style = nearest(commandNumber(run, "STYLE", 0));
    forMatchingMoveLists(run, [&](MoveList& ml) { paintPicture(ml, run.localTime, style, amount, speed); });
}
}  // namespace

std::vector<SequenceAction> moveListCommandActions() {
    const CommandParamRule moveList{"NAME", ParamUse::Text, ParamTarget::MoveList};
    return {
        {"RENDER", moveListRender, nullptr,
         {moveList, {"NAME2", ParamUse::Text, ParamTarget::MoveListMap}, {"SPEED"}}},
        {"REFRESH", moveListRefresh, nullptr,
         {moveList, {"AMOUNT"}, {"SCALING"}, {"ROT"}, {"MODE", ParamUse::Flag}}},
        {"RENDER2PIC", moveListPaint, nullptr,
         {moveList, {"AMOUNT", ParamUse::Integer, ParamTarget::None, 0, 2147483520.0f}, {"SPEED"},
          {"STYLE", ParamUse::Integer, ParamTarget::None, 0, 1}}},
    };
}

void runMoveListCommand(const CommandRun& run) { sequenceRunAction("MOVELIST", run); }
