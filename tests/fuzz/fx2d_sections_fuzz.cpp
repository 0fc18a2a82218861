// Damaged scene scripts through the SPRITES and MOVELISTS loader, then one frame of every
// software effect on what it built: nothing may read or write out of bounds or hang.
#include <cstddef>
#include <cstdint>

#include "fx2d/fx2d.h"
#include "script/script_reader.h"
#include "fx2d/sprites_section.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fx2dReset();
    try {
        loadSpritesAndMoveListsText(std::span<const uint8_t>(data, size), "fuzz.ini");
    } catch (const ScriptNumberError&) {
        // an invalid number ends loading; what was read before stays
    }
    int32_t t = int32_t(size);
    for (Sprite& s : spriteList()) explodeSprite(s, 2, 0.001f, 0.5f, 0.5f, 0.1f, 0, 0.001f, 0.99f, 0.99f);
    for (MoveList& ml : moveListList()) {
        buildWarpMap(ml, ml.width * ml.height / 3 + 1, 1.5f, 0.4f, 1);
        warpPicture(ml, ml.backMap, t * 97);
        paintPicture(ml, t, int32_t(size % 3), int32_t(size % 5), 0.01f);
    }
    return 0;
}
