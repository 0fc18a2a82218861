// The process-wide material list.
#include "script/material.h"

MaterialList& materialList() {
    static MaterialList list;
    return list;
}

// Swapping with an empty temporary also gives back the vector's storage, which clear() would keep.
void materialListReset() { std::vector<Material>().swap(materialList().items); }

int findMaterial(const std::string& name) {
    const auto& items = materialList().items;
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].name == name) return int(i);
    return -1;
}
