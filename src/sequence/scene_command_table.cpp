// The SCENE3D rows of the command table: the actions and the parameters each reads. Every row
// runs runScene3DCommand, which picks the action's work by its name.
#include "sequence/sequence_internal.h"

namespace {

void scene3DRow(const CommandRun& run, CommandPass&) { runScene3DCommand(run); }

CommandParamRule number(const char* name) { return {name}; }
CommandParamRule text(const char* name, ParamTarget target) { return {name, ParamUse::Text, target}; }

}  // namespace

std::vector<SequenceAction> scene3DCommandActions() {
    const CommandParamRule scene = text("NAME", ParamTarget::Scene);
    return {
        {"RENDER", nullptr, scene3DRow, {scene}},
        {"CAM", nullptr, scene3DRow, {scene, text("CNAME", ParamTarget::Camera), number("ZSCALE")}},
        {"LIGHT", nullptr, scene3DRow,
         {scene, text("LNAME", ParamTarget::Light), number("R"), number("G"), number("B"), number("SIZE")}},
        {"OBJ", nullptr, scene3DRow, {scene, text("ONAME", ParamTarget::Object)}},
        {"OBJDISTORT", nullptr, scene3DRow,
         {scene, text("ONAME", ParamTarget::Object), {"STYLE", ParamUse::Integer, ParamTarget::None, -1, 2},
          number("AX"), number("AY"), number("AZ"), number("SX"), number("SY"), number("SZ")}},
    };
}
