// The SCENE3D rows of the command table: the actions, the handler of each and the parameters
// each reads. OBJ has no handler: it looks its objects up but changes nothing.
#include "render/commands/commands_internal.h"

namespace {

CommandParamRule number(const char* name) { return {name}; }
CommandParamRule text(const char* name, ParamTarget target) { return {name, ParamUse::Text, target}; }

}  // namespace

std::vector<SequenceAction> scene3DCommandActions() {
    const CommandParamRule scene = text("NAME", ParamTarget::Scene);
    return {
        {"RENDER", sceneRenderCommand, nullptr, {scene}},
        {"CAM", sceneCameraCommand, nullptr, {scene, text("CNAME", ParamTarget::Camera), number("ZSCALE")}},
        {"LIGHT", sceneLightCommand, nullptr,
         {scene, text("LNAME", ParamTarget::Light), number("R"), number("G"), number("B"), number("SIZE")}},
        {"OBJ", nullptr, nullptr, {scene, text("ONAME", ParamTarget::Object)}},
        {"OBJDISTORT", sceneDistortCommand, nullptr,
         {scene, text("ONAME", ParamTarget::Object), {"STYLE", ParamUse::Integer, ParamTarget::None, -1, 2},
          number("AX"), number("AY"), number("AZ"), number("SX"), number("SY"), number("SZ")}},
    };
}
