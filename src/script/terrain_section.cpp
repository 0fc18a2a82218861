// The LODTERRAIN section (filled in with the terrain).
#include "script/terrain_section.h"

void loadTerrainLine(const ScriptEntry&, const std::string&) {}
