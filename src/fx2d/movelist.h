#pragma once
// Move lists: small software pictures fed back through a displacement map every frame and shown
// through a texture, and the painting of strokes, circles and stamps into them.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geometry/keylist.h"

// The largest and smallest picture side a move list can have: map coordinates have 8 integer bits
// and every sample needs a 2 x 2 neighbourhood.
constexpr int32_t MOVELIST_MAX_SIZE = 256;
constexpr int32_t MOVELIST_MIN_SIZE = 2;

struct WarpEntry {  // source position of one pixel, in 1/128 pixel
    uint16_t row = 0, col = 0;
};

// How a move list's stamp is laid over its picture (the script's SOLID, CHROMA, TRANS, ADD).
enum class PictureBlend : int32_t { Solid = 0, Chroma = 1, Trans = 2, Add = 3 };

// Pixels are 32-bit words whose bytes are red, green, blue, alpha (red the lowest byte).
struct MoveList {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> frontImage, backImage;
    std::vector<WarpEntry> frontMap, backMap;
    int32_t buildProgress = 0;
    float buildRotation = 0, buildScale = 0;
    uint8_t buildMode = 0;
    int32_t texture = 0;
    std::vector<uint32_t> picture;  // the stamp, bytes red, green, blue, 0; empty when none
    int32_t pictureWidth = 0, pictureHeight = 0;
    PictureBlend pictureBlend = PictureBlend::Solid;
    std::string name;
};

// The move-list list, in script order.
std::vector<MoveList>& moveListList();

// Sizes the pictures and maps (the caller checks the size) and fills both pictures with colour.
void moveListInit(MoveList& ml, int32_t width, int32_t height, uint32_t colour);

// Continues (or starts) building backMap by up to count entries; swaps the maps when complete.
void buildWarpMap(MoveList& ml, int32_t count, float rotation, float scale, uint8_t mode);

// Warps frontImage into backImage through a blend of frontMap and otherMap (amount 0 .. 32767
// towards otherMap), then swaps the images. otherMap has one entry per pixel.
void warpPicture(MoveList& ml, std::span<const WarpEntry> otherMap, int32_t amount);
// Replaces the top-left width x height texels of mip level 0 of texture.
void uploadPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t texture);

// Painting (RENDER2PIC): the stamp and then circles (style 0) or brush strokes (style 1).
void paintPicture(MoveList& ml, int32_t t, int32_t style, int32_t amount, float speed);
