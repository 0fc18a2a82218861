#pragma once
// What the 2D effects' files share beyond their public headers: the fast paths of the move-list
// warp and the stamp beside the plain ones they are tested against, and the painter's pieces.
#include <cstdint>

#include "fx2d/movelist.h"
#include "geometry/keylist.h"

// The implementations behind warpPicture, bit-identical.
void warpPixelsPlain(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                     int32_t width, int32_t count, int32_t amount);
void warpPixelsSimd(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                    int32_t width, int32_t count, int32_t amount);
bool warpHasSimd();
// The SSSE3 path, bit-identical too; warpPicture takes it when the processor has SSSE3.
void warpPixelsSsse3(const uint32_t* src, uint32_t* dst, const WarpEntry* mapA, const WarpEntry* mapB,
                     int32_t width, int32_t count, int32_t amount);
bool warpHasSsse3();


// The painter's pieces: the stamp, brush strokes, circles and dots.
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
