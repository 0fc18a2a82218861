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
// The two implementations behind warpPicture, bit-identical; exposed for tests and benchmarks.
void warpPixelsPlain(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                     int32_t width, int32_t count, int32_t amount);
void warpPixelsSimd(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                    int32_t width, int32_t count, int32_t amount);
bool warpHasSimd();
// The SSSE3 path, bit-identical too; warpPicture takes it when the processor has SSSE3.
void warpPixelsSsse3(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                     int32_t width, int32_t count, int32_t amount);
bool warpHasSsse3();

// Replaces the top-left width x height texels of mip level 0 of texture.
void uploadPicture(const uint32_t* pixels, int32_t width, int32_t height, int32_t texture);

// Painting (RENDER2PIC): the stamp and then circles (style 0) or brush strokes (style 1).
void paintPicture(MoveList& ml, int32_t t, int32_t style, int32_t amount, float speed);
void blitPicture(uint32_t* dst, int32_t x, int32_t y, int32_t pw, int32_t ph, int32_t W, int32_t H,
                 const uint32_t* picture, PictureBlend mode);
void brushPath(uint32_t* picture, const KeyList& path, float frac, uint32_t colour, int32_t W, int32_t H);
void fuzzyCircle(uint32_t* picture, int32_t cx, int32_t cy, int32_t r, uint32_t colour, int32_t W, int32_t H);
void plotDot(uint32_t* picture, int32_t x, int32_t y, uint32_t colour, int32_t W, int32_t H);
void plotAveraged(uint32_t* picture, int32_t x, int32_t y, uint32_t colour, int32_t W, int32_t H);
// The ADD stamp rows, plain and SIMD, bit-identical: per byte min(255, d + s), pairs of pixels.
void addPixelsPlain(uint32_t* dst, const uint32_t* src, int32_t count);
void addPixelsSimd(uint32_t* dst, const uint32_t* src, int32_t count);

// The painter's random numbers: state := state x 22695477, returns state >> 16.
uint32_t paintRandom();
