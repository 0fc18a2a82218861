#pragma once
// Sprites: textured rectangles in the 2D sprite space (x 0 .. 1.3333, y 0 .. 1), optionally a grid
// of vertices with their own colours and texture coordinates, which can fly apart in pieces.
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/keylist.h"

struct PieceVector {  // an explosion piece: x, y offsets (sprite widths, heights) and angle
    float x = 0, y = 0, angle = 0;
};

struct Sprite {
    float width = 0, height = 0;
    KeyList placementKeys;         // one key: x, y of the centre and rotation in degrees
    KeyList cornerColourKeys[4];   // one key each: r, g, b of corners 1 to 4
    int32_t texture = 0;
    int32_t envMode = 0;           // GL_MODULATE or GL_REPLACE
    std::vector<float> gridColours;     // 4 per grid vertex (RGBA)
    std::vector<float> gridTexCoords;   // 2 per grid vertex (u, v)
    std::vector<PieceVector> piecePlacement;
    std::vector<PieceVector> pieceMotion;
    int32_t gridColumns = 0, gridRows = 0;  // grid vertices across and down; 0 without grid
    uint8_t flipX = 0, flipY = 0, exploded = 0;
    std::string name;
};

// The sprite list, in script order.
std::vector<Sprite>& spriteList();

// A sprite with its default keys (centre of the screen, white corners) and, when columns and rows
// are both positive, a grid of white vertices with zero texture coordinates.
void spriteInit(Sprite& sprite, float width, float height, int32_t columns, int32_t rows);

// ANIMATE: size dx x dy, centre at (x screen widths, y screen heights), rotated rot turns.
void animateSprite(Sprite& sprite, float x, float y, float dx, float dy, float rot);

// The drawing styles of SPRITE RENDER, by the number its STYLE takes: the plain quad, the vertex
// grid (or its exploded pieces), mirrored tiles of either, and the fan of the kaleidoscope.
enum class SpriteStyle : int32_t { Quad = 0, Grid = 1, QuadTiles = 2, GridTiles = 3, Fan = 4 };

// One drawing of a sprite: at local time, over the scene's depth or over everything, in a style;
// patterns, speed and scaling are the tiles' and the fan's settings.
struct SpriteDraw {
    int32_t time = 0;
    bool depth = false;
    SpriteStyle style = SpriteStyle::Quad;
    int32_t patterns = 1;
    float speed = 0, scaling = 0;
};

// Draws the sprite; other style numbers draw nothing.
void drawSprite(Sprite& sprite, const SpriteDraw& draw);

// Starts (on the first call) and steps the explosion of a grid sprite by dt ticks.
void explodeSprite(Sprite& sprite, int32_t dt, float strength, float cx, float cy, float spin, float gx,
                   float gy, float spinDamp, float moveDamp);

// Rewrites a grid sprite's texture coordinates and colours: 0 plasma, 1 screen grab, 2 rescale.
void animateSpriteGrid(Sprite& sprite, int32_t t, int32_t style, float x, float y, float r, float g, float b,
                       float a, float speed);

// The texture environment named by a script or command word: GL_REPLACE for "REPLACE", else
// GL_MODULATE.
int32_t spriteEnvMode(const std::string& word);

// The smallest power of two at least floor and not below size, limited to the maximum texture
// size: the size of the texture that holds a grab of the window.
int32_t grabTextureSize(int32_t size, int32_t floor);
