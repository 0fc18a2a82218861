#pragma once
// The LODTERRAIN section of the scene script: terrains with their scenes, heights and textures.
#include <string>

#include "script/script_reader.h"

// Reads one line of the LODTERRAIN section (called by loadScenes); fileName names the script in
// messages.
void loadTerrainLine(const ScriptEntry& entry, const std::string& fileName);
