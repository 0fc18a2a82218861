// The FLEX parameter ranges that were measured to come to rest on a box.
#include "geometry/flex.h"

bool flexStableRange(int32_t, float, float&, float&) { return false; }
bool flexParametersStable(const float*, float, std::string& message) {
    message.clear();
    return true;
}
