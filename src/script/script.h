#pragma once
// The scene script's section loaders, called by the first frame in this order (the SPRITES and
// MOVELISTS sections are read by the 2D effects, between the two).
#include <cstdint>
#include <string>

// What the loaders prepare for, handed in as values by whoever loads (the player from its window
// and the GL's abilities): render targets follow the window size (0 x 0: the smallest targets),
// and bump-mapped refracting objects start their second coordinates for the dot3 form.
struct ScriptLoadTarget {
    int32_t windowWidth = 0, windowHeight = 0;
    bool bumpDot3 = false;
};
ScriptLoadTarget& scriptLoadTarget();

void loadMaterials(const std::string& fileName);
void loadScenes(const std::string& fileName);

// Number of scenes loaded (the statistics overlay shows it).
int sceneCount();
// Sets the active camera index of the first scene, when one is loaded (the camera keys).
void sceneSetFirstCamera(int index);
