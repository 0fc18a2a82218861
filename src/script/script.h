#pragma once
// The scene script's section loaders, called by the first frame in this order (the SPRITES and
// MOVELISTS sections are read by the 2D effects, between the two).
#include <string>

void loadMaterials(const std::string& fileName);
void loadScenes(const std::string& fileName);

// Number of scenes loaded (the statistics overlay shows it).
int sceneCount();
// Sets the active camera index of the first scene, when one is loaded (the camera keys).
void sceneSetFirstCamera(int index);
