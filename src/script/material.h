#pragma once
// Named textures from the MATERIALS section, looked up by exact name, first match.
#include <cstdint>
#include <string>
#include <vector>

struct Material {
    std::string name;  // upper case, at most 100 characters
    uint8_t translucent = 0;
    int32_t texture = 0;  // GL texture name
    int32_t width = 0, height = 0;  // texture size (render targets and grabs use it)
};

struct MaterialList {
    std::vector<Material> items;
};

MaterialList& materialList();
// Empties the list (the textures are the texture layer's to delete).
void materialListReset();
// Index of the first material called exactly name, or -1.
int findMaterial(const std::string& name);
