// load3dsScene: the file is read whole through the pack layer, then parsed from memory.
#include "model3ds/model3ds.h"
#include "pack/pack.h"
#include "pack/report.h"  // packFileOpen, packFileBytes, packFileClose

void load3dsScene(const std::string& fileName, Scene3D& scene) {
    PackFile file;
    packFileOpen(file, fileName);
    if (packFileBytes(file).empty())
        reportError(fileName, 0, 0, "3DS file " + fileName + ": missing or empty file; the scene is empty");
    load3dsSceneFromBytes(packFileBytes(file), fileName, scene);
    packFileClose(file);
}
