#pragma once
// The drawing frame every sprite style shares: depth handling, saved GL state, the texture, the
// orthographic sprite space, the placement and the mirroring.
#include "fx2d/sprite.h"

struct SpriteFrame {
    float fx = 1, fy = 1;  // -1 where the sprite is mirrored
    float alpha = 1;       // alpha of the colour current before the sprite was drawn
};

// Sets up the frame, runs body(frame) and restores the state.
template <class Body>
void spriteDrawFrame(Sprite& sprite, int32_t t, bool depth, Body&& body);

void spriteFrameBegin(Sprite& sprite, int32_t t, bool depth, SpriteFrame& frame);
void spriteFrameEnd(const Sprite& sprite, bool depth);

template <class Body>
void spriteDrawFrame(Sprite& sprite, int32_t t, bool depth, Body&& body) {
    SpriteFrame frame;
    spriteFrameBegin(sprite, t, depth, frame);
    body(frame);
    spriteFrameEnd(sprite, depth);
}

// (r, g, b) of corner colour k (0 .. 3) at time t.
void spriteCornerColour(const Sprite& sprite, int k, int32_t t, float rgb[3]);

// Style 4, the kaleidoscope fan.
void drawSpriteFan(Sprite& sprite, int32_t t, bool depth, int32_t patterns, float speed, float scaling);
