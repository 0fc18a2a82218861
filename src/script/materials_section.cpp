// MATERIALS section: filled in by the materials loader.
#include "script/script.h"
void loadMaterials(const std::string&) {}
