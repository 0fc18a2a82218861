// Scene sections: filled in by the scene loader.
#include "script/script.h"
void loadScenes(const std::string&) {}
int sceneCount() { return 0; }
void sceneSetFirstCamera(int) {}
